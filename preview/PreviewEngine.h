#pragma once

// The standalone build's engine: loops the published line through the bass voice, optionally
// over the drum groove, on the host's transport or on its own 126 BPM clock, and fades the
// output for the mute switch.

#include "preview/BassSample.h"
#include "preview/BassVoice.h"
#include "preview/DrumGroove.h"
#include "preview/PreviewSequencer.h"
#include "processor/NoteEvent.h"
#include "processor/PlaybackEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace zabo
{

class PreviewEngine final : public PlaybackEngine
{
public:
    /** Decodes the embedded bass sounds and drum samples. */
    PreviewEngine();

    void prepare (double sampleRate, int maximumBlockSize, const PlaybackControls&) override;
    void process (const EngineBlock&, juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override;

    // Audio thread (and prepare); open for tests.
    float muteGain = 1.0f;
    bool lastHostPlaying = false;
    PreviewSequencer previewSequencer;
    BassVoice bassVoice;
    std::vector<BassSample> bassSamples;
    int currentSoundIndex = -1;
    DrumGroove drumGroove;
    std::vector<NoteEvent> noteEvents;
    std::vector<DrumStepEvent> drumEvents;

private:
    void loadBassSounds();
    void loadDrumSamples();
    void updateSoundParameters (const EngineBlock&) noexcept;

    juce::AudioFormatManager formatManager;
    double sampleRate = 0.0;            // as the host gave it (0 before prepare)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewEngine)
};

} // namespace zabo
