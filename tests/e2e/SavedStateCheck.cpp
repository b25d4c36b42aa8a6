// What the standalone program saved of its processor when it quit:
//
//   zabo_saved_state_check <settings file>
//
// restores the state that the standalone wrapper stored in its settings file (the "filterState"
// value) into a processor of this build and prints one line per parameter that differs from its
// default ("changed: density 0.62"). Exits 1 when the file holds no state it can read, so a quit
// that saved nothing of the processor is told from one that saved its defaults.

#include "processor/ZaboAudioProcessor.h"
#include "SavedStandaloneState.h"

#include <cmath>
#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <settings file>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File settingsFile { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    zabo::ZaboAudioProcessor processor;

    if (! restoreSavedStandaloneState (settingsFile, processor))
        return 1;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (std::abs (parameter->getValue() - parameter->getDefaultValue()) > 1.0e-6f)
                std::printf ("changed: %s %.3f\n", withId->getParameterID().toRawUTF8(), (double) parameter->getValue());

    return 0;
}
