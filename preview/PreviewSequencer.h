#pragma once

// The standalone preview's transport: loops the published line at the tempo, follows and locks
// to a host's transport, and turns each audio block into timed note events for the bass voice
// and sixteenth-step events for the drum groove.

#include "generator/GeneratorTypes.h"
#include "processor/HostTempo.h"
#include "processor/NoteEvent.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zabo
{

/** One sixteenth step of the drum groove inside one audio block. */
struct DrumStepEvent
{
    int32_t sampleOffset = 0;
    int32_t step = 0;           // 0..15, the step within its bar
};

/** The sequencer appends into lists whose room was reserved up front and never grows them:
    an event that finds a full list is dropped. processBlock keeps every call short enough
    (see maxSamplesPerCall) that a list sized for one pass of the loop never fills. */
class PreviewSequencer
{
public:
    using NoteEvents = std::vector<NoteEvent>;
    using DrumEvents = std::vector<DrumStepEvent>;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    void start() noexcept;
    void stop (NoteEvents& noteEvents) noexcept;
    void setTempo (double bpm) noexcept;
    void setFollowedTempo (double bpm) noexcept;
    void setSwingTicks (int32_t ticks) noexcept;

    /** Moves to a tick of the loop, ending the held note at offset 0 first. */
    void relocate (double tick, NoteEvents& noteEvents) noexcept;

    /** Ends the held note at the given offset (a new line replaced the one it belonged to). */
    void endHeldNote (NoteEvents& noteEvents, int32_t sampleOffset) noexcept;

    /** Takes the identity of the line published for this block (a number that changes only when
        a line with other notes is published). When the line's notes changed since the held note
        started, that note ends at offset 0 instead of ringing on under the new line; an
        identical line, published again, leaves it sounding. */
    void followLine (uint32_t lineIdentity, NoteEvents& noteEvents) noexcept;

    /** Appends the block's events to both lists and advances the position. */
    void process (const Pattern& line, int numSamples, NoteEvents& noteEvents, DrumEvents& drumEvents) noexcept;

    /** Sequences a block of any length in runs of at most maxSamplesPerCall samples: for each run,
        empties the lists (after the first run, so events written before the call stay in it),
        appends the run's events and calls onRun (first sample of the run, run length) while
        they are in the lists. A followed host is taken to run on through the block. */
    template <typename RunCallback>
    void processInRuns (const Pattern& line, int numSamples, NoteEvents& noteEvents, DrumEvents& drumEvents,
                        RunCallback&& onRun)
    {
        const auto maxRun = maxSamplesPerCall (line);

        for (int runStart = 0; runStart < numSamples;)
        {
            const auto runLength = std::min (numSamples - runStart, maxRun);

            if (runStart > 0)
            {
                noteEvents.clear();
                drumEvents.clear();
            }

            process (line, runLength, noteEvents, drumEvents);
            onRun (runStart, runLength);
            runStart += runLength;
            hostPpq += runLength * tempo / 60.0 / sampleRate;
        }
    }

    /** Appends the events whose ticks fall in one segment's window and moves the position to its end. */
    void collectEvents (const Pattern& line, int firstSample, int numSamples, double ticksPerSample,
                        NoteEvents& noteEvents, DrumEvents& drumEvents) noexcept;

    /** The longest run of samples one process call may cover so that it passes every tick of the
        line at most once (never less than 1). */
    int maxSamplesPerCall (const Pattern& line) const noexcept;

    double sampleRate = 44100.0;
    double tempo = defaultTempo;
    double position = 0.0;          // tick of the loop at which the next sample starts
    int32_t swingTicks = 0;         // delay of the odd drum steps, 0..239
    bool atLoopStart = false;       // the next window starts at tick 0 rather than at position
    bool running = false;
    bool noteHeld = false;
    int32_t heldPitch = -1;
    bool sync = false;              // follow the host's transport in this block
    bool hostPlaying = false;
    double hostPpq = 0.0;
    bool locked = false;            // the previous block followed the host's position
    float playheadFraction = 0.0f;  // position / the line's length after the last block
    uint32_t currentLine = 0;       // identity of the previous block's line
};

} // namespace zabo
