#pragma once

// The plug-in build's live MIDI output: turns the published line into note-on and note-off events
// for each audio block, looped and locked to the host's transport. Runs on the audio thread: no
// allocation, no lock, no logging.

#include "generator/GeneratorTypes.h"
#include "processor/HostTempo.h"
#include "processor/NoteEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace zabo::LiveMidiOutput
{

/** Room reserved for the event list. A block is rendered in pieces of at most half a loop of the
    line; such a window holds each note start and end at most once, so one piece needs at most
    128 flush events plus 2 * 64 scan events for the longest line (64 notes). The rest is headroom,
    and the renderer never appends past the reserved room. */
constexpr int eventCapacity = 512;

/** Audio-thread state of the live output. */
struct LiveMidiState
{
    double sampleRate = 44100.0;
    double previousEndTick = 0.0;
    int32_t lastLineCounter = 0;
    bool lineCounterSeen = false;
    bool flushPending = false;
    bool wasPlaying = false;
    bool heldNotes[128] = {};
    int32_t heldCount = 0;
    float playheadFraction = 0.0f;

    /** Back to stopped; notes still held are ended by the next block. */
    void prepare (double newSampleRate) noexcept;
};

/** The host's state for one block, as the renderer takes it. */
struct LiveTransport
{
    bool playing = false;
    double ppqPosition = 0.0;
    double bpm = defaultTempo;
    int32_t lineCounter = 0;
};

/** Appends the events of one block to the list. */
void renderLiveBlock (LiveMidiState& state, const Pattern& line, const LiveTransport& transport,
                      int numSamples, std::vector<NoteEvent>& events) noexcept;

/** Appends a note-off at offset 0 for every held pitch, in ascending order, and clears them. */
void flushHeldNotes (LiveMidiState& state, std::vector<NoteEvent>& events) noexcept;

/** Writes the events into the host's buffer on channel 1, shifted by firstSample (for a block
    rendered in pieces); the host's own events stay as they are. */
void writeMidiEvents (const std::vector<NoteEvent>& events, juce::MidiBuffer& buffer,
                      int numSamples, int firstSample = 0) noexcept;

/** Renders a whole host block, in pieces no longer than one loop of the line so that the event
    list never outgrows its reserved room, and writes the events into the host's buffer. */
void renderAndWriteBlock (LiveMidiState& state, const Pattern& line, const LiveTransport& transport,
                          int numSamples, std::vector<NoteEvent>& events, juce::MidiBuffer& buffer) noexcept;

} // namespace zabo::LiveMidiOutput
