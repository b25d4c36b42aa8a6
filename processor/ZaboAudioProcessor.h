#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/NoteEvent.h"

#if ZABO_STANDALONE_BUILD
 #include "preview/BassVoice.h"
 #include "preview/DrumGroove.h"
 #include "preview/PreviewSequencer.h"
#else
 #include "livemidi/LiveMidiOutput.h"
#endif

namespace zabo
{

class ZaboAudioProcessor : public juce::AudioProcessor
{
public:
    ZaboAudioProcessor();

    const juce::String getName() const override;
    // Audio thread: defined in preview/PreviewProcessing.cpp (standalone build) or
    // livemidi/LiveMidiProcessing.cpp (plug-in build).
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
   #if ZABO_STANDALONE_BUILD
    void loadBassSounds();
    void loadDrumSamples();
    void updateSoundParameters();
   #else
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
   #endif

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return ! ZABO_STANDALONE_BUILD; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZaboAudioProcessor)
};

} // namespace zabo
