#include "LiveMidiOutput.h"

#include <cmath>

namespace zabo::LiveMidiOutput
{

namespace
{
    constexpr double ticksPerQuarterD = (double) ticksPerQuarter;

    // The block's positions come from the host as quarter notes, so a tick that lies exactly on a
    // sample can arrive a rounding error short of it; a millionth of a sample of slack keeps such
    // an event on its own sample instead of the one before.
    constexpr double boundarySlack = 1.0e-6;

    inline int32_t offsetForTick (double tick, double startTick, double ticksPerSample, int numSamples) noexcept
    {
        const double raw = std::floor ((tick - startTick) / ticksPerSample + boundarySlack);

        if (! (raw > 0.0))
            return 0;

        return (int32_t) std::min (raw, (double) (numSamples - 1));
    }

    // Note-offs before note-ons at equal offsets; ties keep their scan order.
    inline bool comesBefore (const NoteEvent& a, const NoteEvent& b) noexcept
    {
        return a.sampleOffset < b.sampleOffset
            || (a.sampleOffset == b.sampleOffset && ! a.noteOn && b.noteOn);
    }

    void insertionSort (NoteEvent* first, NoteEvent* last) noexcept
    {
        for (auto* i = first + 1; i < last; ++i)
        {
            const NoteEvent e = *i;
            auto* j = i;

            while (j > first && comesBefore (e, *(j - 1)))
            {
                *j = *(j - 1);
                --j;
            }

            *j = e;
        }
    }
}

void LiveMidiState::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    previousEndTick = 0.0;
    wasPlaying = false;
    playheadFraction = 0.0f;

    if (heldCount > 0)
        flushPending = true;
}

void flushHeldNotes (LiveMidiState& state, std::vector<NoteEvent>& events) noexcept
{
    if (state.heldCount > 0)
    {
        for (int pitch = 0; pitch < 128; ++pitch)
        {
            if (state.heldNotes[pitch])
            {
                appendBounded (events, { 0, false, pitch, 1.0f, false });
                state.heldNotes[pitch] = false;
            }
        }
    }

    state.heldCount = 0;
}

void renderLiveBlock (LiveMidiState& state, const Pattern& line, const LiveTransport& transport,
                      int numSamples, std::vector<NoteEvent>& events) noexcept
{
    if (numSamples < 1)
        return;

    if (state.flushPending)
    {
        flushHeldNotes (state, events);
        state.flushPending = false;
    }

    if (! state.lineCounterSeen || transport.lineCounter != state.lastLineCounter)
    {
        state.lineCounterSeen = true;
        state.lastLineCounter = transport.lineCounter;
        flushHeldNotes (state, events);
    }

    const double bpm = followedHostTempo (transport.bpm);
    const double ticksPerSample = ticksPerSampleFor (bpm, state.sampleRate);

    // At a tempo so fast that a whole loop passes within two samples (millions of BPM) the line
    // cannot be played: every sample would carry all of its notes. Nothing is sent then, as when
    // the host stops, which also keeps the events of a block within bounds.
    const bool playable = ticksPerSample * 2.0 <= (double) line.lengthTicks;   // false for infinity too

    if (! transport.playing || line.notes.empty() || line.lengthTicks < 1 || ! playable)
    {
        if (state.wasPlaying || state.heldCount > 0)
        {
            flushHeldNotes (state, events);
            state.wasPlaying = false;
        }

        return;
    }

    const double startTick = transport.ppqPosition * ticksPerQuarterD;
    // The window ends the slack short of the next block's first sample, so an event right on the
    // boundary goes to the block whose first sample it is rather than to this block's last one.
    const double endTick = startTick + ((double) numSamples - boundarySlack) * ticksPerSample;

    double windowStart = startTick;
    bool continuing = false;

    if (! state.wasPlaying)
    {
        state.wasPlaying = true;
    }
    else
    {
        const double tolerance = std::max (2.0 * ticksPerSample, 1.0);

        if (std::abs (startTick - state.previousEndTick) > tolerance)
        {
            flushHeldNotes (state, events);
        }
        else
        {
            windowStart = state.previousEndTick;
            continuing = true;
        }
    }

    windowStart = std::min (windowStart, endTick);

    // Scan every repetition the window touches. Only at a tempo so fast that one sample spans
    // more than a loop (millions of BPM) does a window hold more than a few; nothing finer than a
    // sample can be heard there, so only the repetitions around its end are scanned, which keeps
    // the work per block bounded whatever tempo and position the host reports. (The limits also
    // keep positions too large for a 64-bit repetition count out of the conversion.)
    const auto firstScanEvent = events.size();
    const double len = (double) line.lengthTicks;
    constexpr double maxRepetition = 1.0e15;
    const double lastRepD  = juce::jlimit (-maxRepetition, maxRepetition, std::floor (endTick / len));
    const double firstRepD = juce::jlimit (lastRepD - 3.0, lastRepD, std::floor (windowStart / len) - 1.0);
    const auto firstRep = (int64_t) firstRepD;
    const auto lastRep  = (int64_t) lastRepD;

    for (int64_t k = firstRep; k <= lastRep; ++k)
    {
        for (const auto& note : line.notes)
        {
            const double on = (double) note.startTick + (double) k * len;
            const double off = on + (double) note.lengthTicks;

            if (windowStart <= on && on < endTick)
                appendBounded (events, { offsetForTick (on, startTick, ticksPerSample, numSamples), true,
                                  note.pitch, (float) note.velocity / 127.0f, note.slide });

            if (windowStart <= off && off < endTick && (continuing || windowStart <= on))
                appendBounded (events, { offsetForTick (off, startTick, ticksPerSample, numSamples), false,
                                  note.pitch, 1.0f, false });
        }
    }

    insertionSort (events.data() + firstScanEvent, events.data() + events.size());

    for (auto i = firstScanEvent; i < events.size(); ++i)
    {
        const auto& e = events[i];

        if (e.pitch < 0 || e.pitch > 127)
            continue;

        if (state.heldNotes[e.pitch] != e.noteOn)
        {
            state.heldNotes[e.pitch] = e.noteOn;
            state.heldCount += e.noteOn ? 1 : -1;
        }
    }

    state.previousEndTick = continuing ? std::max (state.previousEndTick, endTick) : endTick;

    double r = std::fmod (endTick, len);

    if (r < 0.0)
        r += len;

    state.playheadFraction = std::isfinite (r) ? (float) (r / len) : 0.0f;
}

void writeMidiEvents (const std::vector<NoteEvent>& events, juce::MidiBuffer& buffer,
                      int numSamples, int firstSample) noexcept
{
    const int lastPosition = std::max (numSamples - 1, 0);

    for (const auto& e : events)
    {
        if (e.pitch < 0 || e.pitch > 127)
            continue;

        const int position = firstSample + juce::jlimit (0, lastPosition, (int) e.sampleOffset);

        if (e.noteOn)
        {
            const auto velocity = (juce::uint8) juce::jlimit (1, 127, juce::roundToInt (e.velocity * 127.0f));
            buffer.addEvent (juce::MidiMessage::noteOn (1, e.pitch, velocity), position);
        }
        else
        {
            buffer.addEvent (juce::MidiMessage::noteOff (1, e.pitch, (juce::uint8) 0), position);
        }
    }
}

void renderAndWriteBlock (LiveMidiState& state, const Pattern& line, const LiveTransport& transport,
                          int numSamples, std::vector<NoteEvent>& events, juce::MidiBuffer& buffer) noexcept
{
    if (numSamples < 1)
        return;

    // Pieces of at most half a loop: each piece's window then holds every note start and end
    // at most once, which bounds the events one piece can produce.
    const double ticksPerSample = ticksPerSampleFor (followedHostTempo (transport.bpm),
                                                     state.sampleRate > 0.0 ? state.sampleRate : 44100.0);
    int pieceSamples = numSamples;

    if (transport.playing && ! line.notes.empty() && line.lengthTicks >= 1)
    {
        const double maxSamples = std::floor (0.5 * (double) line.lengthTicks / ticksPerSample);
        pieceSamples = (int) juce::jlimit (1.0, (double) numSamples, maxSamples);
    }

    for (int first = 0; first < numSamples; first += pieceSamples)
    {
        const int n = std::min (pieceSamples, numSamples - first);
        auto pieceTransport = transport;

        if (first > 0)
            pieceTransport.ppqPosition = transport.ppqPosition + (double) first * ticksPerSample / ticksPerQuarterD;

        events.clear();
        renderLiveBlock (state, line, pieceTransport, n, events);
        writeMidiEvents (events, buffer, n, first);
    }
}

} // namespace zabo::LiveMidiOutput
