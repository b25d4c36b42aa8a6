// Kept notes and step timing: how a note's tick maps back to its sixteenth step under swing,
// how a clicked note toggles in the pin list, how pins are merged into every new line, and the
// text form the saved state stores them under.
//
// Pins come back from saved state, so their steps may be anything: the tick arithmetic is done
// in 64 bits and saturated, which gives the same results as plain int32 arithmetic for every
// value that fits.

#include "BasslineGenerator.h"
#include "IntegerText.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <string>

namespace zabo
{

namespace
{
    int64_t wideStepToTick (int64_t step, int64_t swingTicks) noexcept
    {
        // Negative steps leave remainder -1, so they never get swing.
        return step * ticksPerStep + ((step % 2 == 1) ? swingTicks : 0);
    }

    int64_t distance (int64_t a, int64_t b) noexcept
    {
        return a > b ? a - b : b - a;
    }

    // Base and cap of a note's length from the gap to what follows it (double precision, the
    // factor being the float 0.9 or 0.62 widened).
    int64_t mergedLength (const GeneratedNote& note, int64_t gap, float factor) noexcept
    {
        const auto base = (int64_t) std::lround (std::min (228.0, (double) factor * (double) gap));
        const auto cap  = (int64_t) std::lround ((double) gap * 0.98);

        // A pin kept without a length gets the writers' shortest length for this gap.
        if (note.pinned && note.lengthTicks == 0)
            return base;

        return std::min<int64_t> (note.lengthTicks, cap);
    }

    bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // The longest line: four bars of sixteenths.
    constexpr int maxPinsKept = 4 * stepsPerBar;

    std::vector<std::string> split (const std::string& text, char separator)
    {
        std::vector<std::string> pieces;
        size_t begin = 0;

        for (;;)
        {
            const auto end = text.find (separator, begin);

            if (end == std::string::npos)
            {
                pieces.push_back (text.substr (begin));
                return pieces;
            }

            pieces.push_back (text.substr (begin, end - begin));
            begin = end + 1;
        }
    }

    /** Reads a number the way atoi does (leading white space, an optional sign, then digits; anything
        else ends the number, and no digits read as 0), but saturates at the int32 limits where atoi
        would overflow. */
    int32_t readSaturatedInt (const std::string& text) noexcept
    {
        auto p = text.c_str();

        while (isSpace (*p))
            ++p;

        return saturateToInt32 (readSignedDigits (p));
    }
}

int32_t stepToTick (int32_t step, int32_t swingTicks) noexcept
{
    return saturateToInt32 (wideStepToTick (step, swingTicks));
}

int32_t BasslineGenerator::stepForTick (int32_t tick, int32_t swingTicks) noexcept
{
    const int64_t k = std::max<int64_t> (0, ((int64_t) tick + 120) / ticksPerStep);

    int64_t best = k;
    int64_t bestDistance = distance (tick, wideStepToTick (k, swingTicks));

    // Ties keep k, then the earlier neighbour.
    for (const int64_t candidate : { k - 1, k + 1 })
    {
        if (candidate < 0)
            continue;

        const auto d = distance (tick, wideStepToTick (candidate, swingTicks));

        if (d < bestDistance)
        {
            best = candidate;
            bestDistance = d;
        }
    }

    return (int32_t) best;
}

PinnedNote makePinnedNote (const GeneratedNote& note, int32_t swingTicks) noexcept
{
    PinnedNote pin;
    pin.step = BasslineGenerator::stepForTick (note.startTick, swingTicks);
    pin.pitch = note.pitch;
    pin.velocity = note.velocity;
    pin.lengthTicks = note.lengthTicks;
    return pin;
}

bool comparePinsByStep (const PinnedNote& a, const PinnedNote& b) noexcept
{
    return a.step < b.step;
}

bool togglePinnedNote (std::vector<PinnedNote>& pins, const PinnedNote& pin)
{
    const auto found = std::find_if (pins.begin(), pins.end(),
                                     [&] (const PinnedNote& p) { return p.step == pin.step; });

    if (found != pins.end())
    {
        // Clicking the kept note again lets it go; another note on its step takes its place.
        if (found->pitch == pin.pitch)
        {
            pins.erase (found);
            return false;
        }

        *found = pin;
        return true;
    }

    pins.push_back (pin);
    std::stable_sort (pins.begin(), pins.end(), comparePinsByStep);
    return true;
}

Pattern BasslineGenerator::applyPins (const Pattern& pattern, const std::vector<PinnedNote>& pins, int32_t swingTicks)
{
    Pattern result = pattern;

    for (auto& n : result.notes)
        n.pinned = false;

    if (pins.empty() || result.lengthTicks < 1)
        return result;

    auto& notes = result.notes;
    const int64_t stepCount = std::max<int64_t> (1, (int64_t) result.bars * stepsPerBar);

    // A pin outside the current bars stays in the list and applies again when the bars grow back.
    for (const auto& pin : pins)
    {
        if (pin.step < 0 || pin.step >= stepCount)
            continue;

        GeneratedNote kept;
        kept.startTick = stepToTick (pin.step, swingTicks);
        kept.lengthTicks = std::max (pin.lengthTicks, 0);
        kept.pitch = std::clamp (pin.pitch, 0, 127);
        kept.velocity = std::clamp (pin.velocity, 1, 127);
        kept.slide = false;
        kept.pinned = true;

        const auto onStep = std::find_if (notes.begin(), notes.end(), [&] (const GeneratedNote& n)
                                          { return stepForTick (n.startTick, swingTicks) == pin.step; });

        if (onStep != notes.end())
            *onStep = kept;
        else
            notes.push_back (kept);
    }

    sortByStart (notes);

    std::vector<int64_t> steps;
    steps.reserve (notes.size());

    for (const auto& n : notes)
        steps.push_back (stepForTick (n.startTick, swingTicks));

    // A glide survives only between neighbouring sixteenths of different pitch; none is added.
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (! notes[i].slide)
            continue;

        notes[i].slide = i > 0
                      && steps[i] == steps[i - 1] + 1
                      && notes[i].pitch != notes[i - 1].pitch;
    }

    const int64_t lineLength = result.lengthTicks;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        auto& note = notes[i];
        const int64_t start = note.startTick;
        int64_t length = 0;

        if (i + 1 < notes.size())
        {
            const auto& next = notes[i + 1];
            const int64_t gap = std::max<int64_t> (1, next.startTick - start);

            if (next.slide)
                length = gap + 24;
            else
                length = mergedLength (note, gap, steps[i + 1] == steps[i] + 1 ? 0.9f : 0.62f);
        }
        else
        {
            length = mergedLength (note, std::max<int64_t> (1, lineLength - start), 0.62f);
        }

        length = std::max<int64_t> (length, 30);
        length = std::min (length, lineLength - start);
        length = std::max<int64_t> (length, 15);
        note.lengthTicks = saturateToInt32 (length);
    }

    return result;
}

juce::String pinsToStateText (const std::vector<PinnedNote>& pins)
{
    // Built in a stream: appending to a juce::String grows it a little at a time, which is
    // quadratic in JUCE 7.0.5 and takes seconds on a large restored list.
    juce::MemoryOutputStream text;

    for (size_t i = 0; i < pins.size(); ++i)
    {
        const auto& p = pins[i];

        if (i > 0)
            text << ",";

        text << (int) p.step << ":" << (int) p.pitch << ":" << (int) p.velocity << ":" << (int) p.lengthTicks;
    }

    return text.toUTF8();
}

std::vector<PinnedNote> pinsFromStateText (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    // The text's own bytes: invalid UTF-8 would make the framework's conversion step past the
    // end of it.
    const auto* raw = text.toRawUTF8();
    const std::string bytes (raw, std::strlen (raw));

    std::vector<PinnedNote> pins;

    // Any damaged piece drops every pin: a half-loaded list would keep the wrong notes. A line
    // holds at most one note per step, so no more pins than the longest line has steps are
    // kept; the pieces after them are still checked.
    for (const auto& piece : split (bytes, ','))
    {
        if (piece.empty())
            return {};

        const auto fields = split (piece, ':');

        if (fields.size() < 3 || fields.size() > 4)
            return {};

        PinnedNote pin;
        pin.step = readSaturatedInt (fields[0]);

        if (pin.step < 0)
            return {};

        pin.pitch = std::clamp (readSaturatedInt (fields[1]), 0, 127);
        pin.velocity = std::clamp (readSaturatedInt (fields[2]), 1, 127);
        pin.lengthTicks = fields.size() == 4 ? std::max (readSaturatedInt (fields[3]), 0) : 0;

        if ((int) pins.size() < maxPinsKept)
            pins.push_back (pin);
    }

    std::stable_sort (pins.begin(), pins.end(), comparePinsByStep);
    return pins;
}

} // namespace zabo
