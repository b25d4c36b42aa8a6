#include "preview/PreviewSequencer.h"

#include "generator/BasslineGenerator.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zabo
{

namespace
{
    NoteEvent noteOff (int32_t sampleOffset, int32_t pitch) noexcept
    {
        return { sampleOffset, false, pitch, 1.0f, false };
    }
}

void PreviewSequencer::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    reset();
}

void PreviewSequencer::reset() noexcept
{
    position = 0.0;
    atLoopStart = false;
    noteHeld = false;
    locked = false;
    heldPitch = -1;
    playheadFraction = 0.0f;
}

void PreviewSequencer::start() noexcept
{
    reset();
    running = true;
}

void PreviewSequencer::stop (NoteEvents& noteEvents) noexcept
{
    running = false;
    endHeldNote (noteEvents, 0);
    reset();
}

void PreviewSequencer::setTempo (double bpm) noexcept            { tempo = boundedHostTempo (bpm); }
void PreviewSequencer::setFollowedTempo (double bpm) noexcept    { tempo = followedHostTempo (bpm); }
void PreviewSequencer::setSwingTicks (int32_t ticks) noexcept    { swingTicks = juce::jlimit (0, 239, ticks); }

void PreviewSequencer::relocate (double tick, NoteEvents& noteEvents) noexcept
{
    endHeldNote (noteEvents, 0);
    position = tick;
    atLoopStart = tick <= 0.0;
}

void PreviewSequencer::endHeldNote (NoteEvents& noteEvents, int32_t sampleOffset) noexcept
{
    if (! noteHeld)
        return;

    if (appendBounded (noteEvents, noteOff (sampleOffset, heldPitch)))
    {
        noteHeld = false;
        heldPitch = -1;
    }
}

void PreviewSequencer::followLine (uint32_t lineIdentity, NoteEvents& noteEvents) noexcept
{
    if (lineIdentity != currentLine)
    {
        endHeldNote (noteEvents, 0);
        currentLine = lineIdentity;
    }
}

int PreviewSequencer::maxSamplesPerCall (const Pattern& line) const noexcept
{
    const auto tps = ticksPerSampleFor (tempo, sampleRate);

    if (line.lengthTicks < 1 || ! (tps > 0.0))
        return INT_MAX;

    // Half a loop pass: every note and step then falls into one call at most once, so a call
    // yields at most two events per note, one per step and a couple of note-offs.
    const auto samples = std::floor ((double) line.lengthTicks / tps * 0.5);
    return (int) juce::jlimit (1.0, (double) INT_MAX, samples);
}

void PreviewSequencer::process (const Pattern& line, int numSamples, NoteEvents& noteEvents, DrumEvents& drumEvents) noexcept
{
    if (! running || numSamples < 1)
        return;

    const auto len = (double) line.lengthTicks;

    if (line.notes.empty() || line.lengthTicks < 1)
    {
        // The line went empty under a sounding note: end it rather than let the sample run out.
        endHeldNote (noteEvents, 0);
        return;
    }

    const auto tps = ticksPerSampleFor (tempo, sampleRate);

    if (! (tps > 0.0) || ! std::isfinite (tps))
        return;

    if (position >= len)
    {
        // A shorter line arrived while the position lay beyond its end: start it again from its
        // first tick. Wrapping into the middle of it would fire every note and drum hit between
        // tick 0 and the wrapped position on one sample.
        relocate (0.0, noteEvents);
        locked = false;
    }

    if (sync && hostPlaying)
    {
        auto target = std::fmod (hostPpq * (double) ticksPerQuarter, len);

        if (target < 0.0)
            target += len;
        else if (! std::isfinite (target))
            target = 0.0;       // a host position beyond what ticks can hold

        const auto tolerance = std::max (0.5, 4.0 * tps);

        if (target <= tolerance || target >= len - tolerance)
            target = 0.0;

        auto diff = target - position;

        if (diff > len / 2.0)
            diff -= len;
        else if (diff < -len / 2.0)
            diff += len;

        // Once locked, small drift between the host and the preview's own clock is left alone.
        if (! (locked && std::abs (diff) <= tolerance))
            relocate (target, noteEvents);

        locked = true;
    }
    else
    {
        locked = false;
    }

    int offset = 0;
    int remaining = numSamples;

    while (remaining > 0)
    {
        // A segment never runs past the loop end by more than one sample.
        const auto samplesToEnd = std::ceil ((len - position) / tps);
        const auto seg = (int) juce::jlimit (1.0, (double) remaining, samplesToEnd);

        collectEvents (line, offset, seg, tps, noteEvents, drumEvents);
        offset += seg;
        remaining -= seg;

        if (position >= len)
        {
            position -= len;

            if (position < 0.0 || position >= len)
                position = 0.0;

            atLoopStart = true;
            endHeldNote (noteEvents, offset);
        }
    }

    playheadFraction = (float) (position / len);
}

void PreviewSequencer::collectEvents (const Pattern& line, int firstSample, int numSamples, double ticksPerSample,
                                      NoteEvents& noteEvents, DrumEvents& drumEvents) noexcept
{
    const auto pos = position;
    const auto end = pos + numSamples * ticksPerSample;
    const auto windowStart = atLoopStart ? 0.0 : pos;
    atLoopStart = false;

    const auto inWindow = [&] (double tick) { return windowStart <= tick && tick < end; };

    // Ticks between 0 and pos after a wrap land on the segment's first sample.
    const auto offsetOf = [&] (double tick)
    {
        return firstSample + (int32_t) std::max (0.0, std::floor ((tick - pos) / ticksPerSample));
    };

    const auto steps = std::max (0, line.bars) * stepsPerBar;

    for (int i = 0; i < steps; ++i)
    {
        const auto tick = (double) stepToTick (i, swingTicks);

        if (tick < (double) line.lengthTicks && inWindow (tick))
            appendBounded (drumEvents, DrumStepEvent { offsetOf (tick), i % stepsPerBar });
    }

    const auto& notes = line.notes;

    for (size_t k = 0; k < notes.size(); ++k)
    {
        const auto& note = notes[k];
        const auto start = (double) note.startTick;

        if (inWindow (start))
        {
            // A slide after a rest has nothing to glide from: it plays as a new note.
            const NoteEvent on { offsetOf (start), true, note.pitch, (float) note.velocity / 127.0f,
                                 note.slide && noteHeld };

            if (appendBounded (noteEvents, on))
            {
                noteHeld = true;
                heldPitch = note.pitch;
            }
        }

        // A note that runs into the next one is played legato: the next note-on takes over.
        const auto noteEnd = (double) note.startTick + (double) note.lengthTicks;
        const bool getsNoteOff = k + 1 == notes.size() || noteEnd <= (double) notes[k + 1].startTick;

        if (getsNoteOff && inWindow (noteEnd)
            && appendBounded (noteEvents, noteOff (offsetOf (noteEnd), note.pitch))
            && heldPitch == note.pitch)
        {
            noteHeld = false;
            heldPitch = -1;
        }
    }

    position = end;
}

} // namespace zabo
