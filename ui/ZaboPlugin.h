#pragma once

// The processor as the two programs assemble it: with this build's engine (the preview in the
// standalone build, the live MIDI output in the plug-in build) and with the editor.

#include "processor/ZaboAudioProcessor.h"

#include <functional>

namespace zabo
{

class ZaboPlugin final : public ZaboAudioProcessor
{
public:
    ZaboPlugin();

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** The standalone program's check for an open sound device (see setSoundOutputCheck), handed
        to every processor made after this call: JUCE's standalone window makes a new one when the
        user resets it to the default state. Message thread only. */
    static void setSoundOutputCheckForNewInstances (std::function<bool()> check);
};

} // namespace zabo
