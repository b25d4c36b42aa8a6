#pragma once

// Stands in for the audio thread where a test or benchmark needs the editor to show a playing
// state: an engine that reports what it is told (the preview runs, where the line plays), and a
// host transport, both delivered through one real block of the processor, so the values reach
// the editor by the same path the audio thread's do.

#include "processor/PlaybackEngine.h"
#include "processor/ZaboAudioProcessor.h"
#include "support/FakePlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zabo::test
{

/** An engine that plays nothing and reports the state it is given. */
struct ReportingEngine final : PlaybackEngine
{
    void prepare (double, int, const PlaybackControls&) override {}

    void process (const EngineBlock& block, juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override
    {
        block.controls.running.store (running, std::memory_order_relaxed);
        block.controls.playheadFraction.store (playheadFraction, std::memory_order_relaxed);
    }

    bool running = false;
    float playheadFraction = 0.0f;
};

/** One short block through the processor (on the calling thread), with the host playing or not
    and the engine reporting the preview running or not at the given play head. */
inline void reportPlayback (ZaboAudioProcessor& processor, ReportingEngine& engine,
                            bool hostPlaying, bool previewRunning, float playheadFraction)
{
    FakePlayHead head;     // at the start of the song
    head.playing = hostPlaying;
    engine.running = previewRunning;
    engine.playheadFraction = playheadFraction;

    juce::AudioBuffer<float> audio (2, 16);
    juce::MidiBuffer midi;
    processor.setPlayHead (&head);
    processor.processBlock (audio, midi);
    processor.setPlayHead (nullptr);
}

} // namespace zabo::test
