#pragma once

// The standalone preview's four-on-the-floor 909 groove: kick on every beat, clap on beats 2
// and 4, hat on the off-beat eighths. The sequencer reports sixteenth steps; the processor
// restarts the voices whose pattern has a hit there and renders the groove between steps.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace zabo
{

/** One drum voice: a peak-normalised one-shot and where it plays. */
struct SampleSlot
{
    juce::AudioBuffer<float> samples;
    double sourceRate = 44100.0;
    double position = -1.0;     // read position in source samples; below 0 means stopped
    float gain = 1.0f;          // the voice's fixed share of the mix
};

class DrumGroove
{
public:
    enum Voice : int32_t { kick = 0, clap = 1, hat = 2, numVoices = 3 };

    DrumGroove() noexcept
    {
        voices[kick].gain = 0.9f;
        voices[clap].gain = 0.55f;
        voices[hat].gain  = 0.38f;
    }

    /** Whether the voice's one-bar pattern hits on the step (0..15). */
    static bool hasHit (int voice, int step) noexcept;

    /** Restarts the voice's one-shot from its beginning, when it holds one. */
    void trigger (int voice) noexcept;

    /** Silences every voice at once, without a tail. */
    void stopAll() noexcept;

    void prepare (double newSampleRate) noexcept;

    /** Adds the sounding voices into every channel of the buffer for the given run of samples. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    static juce::String voiceName (int voice);

    /** The embedded file name of the voice's one-shot ("KRVKICK909.wav" for the kick), matched
        once per process; empty for an unknown voice or a missing file. */
    static juce::String resourceNameFor (int voice);

    /** Decodes one embedded one-shot into the voice and peak-normalises it. Returns whether it did. */
    bool loadSample (int voice, const void* data, int size, juce::AudioFormatManager& formatManager);

    bool isPlaying (int voice) const noexcept;

    SampleSlot voices[numVoices];
    double sampleRate = 44100.0;
    float level = 0.7f;         // overall level 0..1, set by the processor every block
};

} // namespace zabo
