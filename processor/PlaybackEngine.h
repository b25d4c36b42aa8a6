#pragma once

// What the processor asks of the engine that plays its line: the standalone build's preview
// (bass voice and drum groove) or the plug-in build's live MIDI output. The processor owns the
// line's hand-off, the parameters and the user's switches; each block it claims the published
// line, reads the host's transport and hands both to its engine, which owns everything else the
// audio thread keeps from block to block.

#include "generator/GeneratorTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace zabo
{

/** The switches the user sets for the preview and what the engine reports back, shared by the
    editor (message thread) and the engine (audio thread). */
struct PlaybackControls
{
    std::atomic<bool> playRequest { false };        // the editor flips it; the preview follows the host too
    std::atomic<bool> muted { false };
    std::atomic<bool> followProject { true };
    std::atomic<bool> drumsEnabled { false };

    std::atomic<bool> running { false };            // the preview plays
    std::atomic<float> playheadFraction { 0.0f };   // where the line plays, 0..1 of the loop
};

/** The host's transport for one block. A host that reports playing without a position in
    quarter notes counts as stopped. */
struct HostPosition
{
    bool playing = false;
    double ppq = 0.0;
};

/** Everything the engine gets with one block. */
struct EngineBlock
{
    const Pattern& line;            // the published line, claimed for this block
    uint32_t lineIdentity = 0;      // changes only when a publication brings other notes
    int32_t lineCounter = 0;        // one more after every publication, read before the line
    HostPosition host;
    double hostBpm = 0.0;           // the last tempo the host reported

    // The parameters the engines read (0 where the build has none).
    float swing = 0.0f;
    float sound = 0.0f;
    float volume = 0.0f;
    float drumLevel = 0.0f;

    PlaybackControls& controls;
};

class PlaybackEngine
{
public:
    virtual ~PlaybackEngine() = default;

    /** Before playback starts, and whenever the rate or the block size changes. */
    virtual void prepare (double sampleRate, int maximumBlockSize, const PlaybackControls&) = 0;

    /** Audio thread: renders one block of at least one sample into a cleared buffer. Never
        allocates, locks or blocks. */
    virtual void process (const EngineBlock&, juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept = 0;

    /** Audio thread: a block the host bypasses. False leaves it to the framework's default. */
    virtual bool processBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept { return false; }
};

} // namespace zabo
