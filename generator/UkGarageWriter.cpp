// The UK GARAGE writer: syncopated, phrase-like lines. The rhythm walks through the bar in gaps of
// one to eight sixteenths, each bar draws a small palette from a root-heavy pitch pool, the second
// bar usually answers the first, and four bar lines are arranged so that no line repeats the one
// before it. Every draw comes from the line's one Pcg32 in a fixed order, so a seed and its
// settings always give the same notes.

#include "BasslineGenerator.h"
#include "SharedDraws.h"
#include "Vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace zabo
{

namespace
{

using BarLine = std::vector<BarNote>;

//==============================================================================
// Fixed tables.

float ukgPoolWeight (int32_t v) noexcept
{
    switch (v)
    {
        case -17: return 0.9f;
        case -12: return 2.3f;
        case -7:  return 0.8f;
        case -6:  return 1.0f;
        case -5:  return 4.9f;
        case -4:  return 4.4f;
        case -2:  return 3.8f;
        case -1:  return 1.5f;
        case 0:   return 39.1f;
        case 1:   return 4.2f;
        case 2:   return 2.6f;
        case 3:   return 4.1f;
        case 4:   return 0.5f;
        case 5:   return 5.8f;
        case 6:   return 1.4f;
        case 7:   return 5.9f;
        case 8:   return 6.1f;
        case 9:   return 0.4f;
        case 10:  return 0.9f;
        case 11:  return 0.4f;
        case 12:  return 4.5f;
        case 13:  return 1.5f;
        case 17:  return 0.7f;
        default:  return 0.3f;
    }
}

float ukgStepStrength (int32_t step) noexcept
{
    static constexpr float strengths[16] = { 0.78f, 0.04f, 0.25f, 0.15f, 0.41f, 0.06f, 0.43f, 0.11f,
                                             0.53f, 0.14f, 0.3f,  0.18f, 0.45f, 0.11f, 0.53f, 0.08f };
    return step >= 0 && step < 16 ? strengths[step] : 0.0f;
}

float ukgLeapWeight (int32_t size) noexcept
{
    if (size == 12)
        return 13.1f;

    if (size >= 1 && size <= 5)
        return 6.16f;

    return 1.5875f;
}

bool barLinesEqual (const BarLine& a, const BarLine& b) noexcept
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].step != b[i].step || a[i].offset != b[i].offset)
            return false;

    return true;
}

template <typename List>
bool contains (const List& list, int32_t value) noexcept
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

void sortUnique (std::vector<int32_t>& list)
{
    std::sort (list.begin(), list.end());
    list.erase (std::unique (list.begin(), list.end()), list.end());
}

/** One weighted pick over the entries of a list that a filter lets through, walked in list order:
    returns the picked entry's index in the list, or -1 when the total is not above zero (no draw)
    or when rounding lets the walk end without a pick. */
template <typename Accept>
int pickFromFiltered (Pcg32& rng, const std::vector<int32_t>& list, Accept accept, bool& drew)
{
    float total = 0.0f;

    for (auto v : list)
        if (accept (v))
            total += ukgPoolWeight (v);

    drew = total > 0.0f;

    if (! drew)
        return -1;

    float r = rng.nextFloat() * total;

    for (size_t i = 0; i < list.size(); ++i)
    {
        if (! accept (list[i]))
            continue;

        r -= ukgPoolWeight (list[i]);

        if (r <= 0.0f)
            return (int) i;
    }

    return -1;
}

//==============================================================================
// The pitch pool: the root plus a handful of scale notes around it, the root and the fifth-ish
// degrees weighted heavily; offsets lie in -12..24.

std::vector<int32_t> ukgBuildPitchPool (Pcg32& rng, const std::vector<int32_t>& intervals, float density, int32_t octaves)
{
    std::vector<int32_t> candidates;
    const int32_t lowestK  = octaves >= 2 ? -1 : 0;
    const int32_t highestK = std::clamp (octaves - 1, 1, 2);

    for (int32_t k = lowestK; k <= highestK; ++k)
        for (auto v : intervals)
        {
            const int32_t c = v + 12 * k;

            if (c != 0 && c >= -17 && c <= 24)
                candidates.push_back (c);
        }

    if (octaves < 2)
        candidates.push_back (-5);   // a low fifth below the root even without the octave below

    std::vector<int32_t> pool { 0 };

    if (octaves >= 2)
    {
        if (rng.nextFloat() < 0.62f)
            pool.push_back (12);

        if (rng.nextFloat() < 0.3f)
            pool.push_back (-12);
    }

    const int passes = (int) std::lroundf (std::clamp (density, 0.0f, 1.0f) * 2.2f) + 4;

    for (int pass = 0; pass < passes; ++pass)
    {
        bool drew = false;
        const int picked = pickFromFiltered (rng, candidates,
                                             [&pool] (int32_t v) { return ! contains (pool, v); },
                                             drew);
        if (! drew)
            break;

        if (picked >= 0)
            pool.push_back (candidates[(size_t) picked]);
    }

    sortUnique (pool);
    return pool;
}

//==============================================================================
// One bar's rhythm: a walk in gaps of 1..8 sixteenths that leaves odd steps back onto even ones,
// avoids two dotted gaps in a row, pushes landings off weak steps and may stop early; then
// sometimes a pickup on step 14.

std::vector<int32_t> ukgPickOnsets (Pcg32& rng, float amount)
{
    const float d = std::clamp (amount, 0.0f, 1.0f);

    const float w1 = (d * 2.4f + 0.1f) * 0.1f;
    const float w2 = (d * 0.95f + 0.55f) * 0.33f;
    const float w3 = (1.1f - d * 0.2f) * 0.28f;
    const float w4 = (2.1f - d * 1.5f) * 0.2f;
    const float w6 = (2.6f - d * 2.4f) * 0.05f;
    const float w8 = (2.6f - d * 2.5f) * 0.03f;

    std::vector<int32_t> onsets;
    const int32_t first = rng.nextFloat() < 0.78f ? 0 : 3 + (int32_t) rng.bounded (2);
    onsets.push_back (first);

    int32_t s = first;
    int32_t previousGap = 0;
    const size_t minimumBeforeStop = d > 0.5f ? 3 : 2;

    for (int appended = 0; appended < 20; ++appended)
    {
        const bool odd = (s % 2) != 0;
        const float a = odd ? 3.2f : 1.0f;
        const float b = odd ? 0.4f : 1.0f;

        float g1, g2, g3, g4, g6, g8;

        if (onsets.size() == 1)
        {
            g1 = a * 0.05f; g2 = b * 0.22f; g3 = a * 0.31f;
            g4 = b * 0.26f; g6 = b * 0.09f; g8 = b * 0.06f;
        }
        else
        {
            g1 = a * w1; g2 = b * w2; g3 = a * w3;
            g4 = b * w4; g6 = b * w6; g8 = b * w8;
        }

        const float total = g2 + g1 + g3 + g4 + g6 + g8;
        float x = rng.nextFloat() * total;
        x = x - g1;
        int32_t gap;

        if (x <= 0.0f)                   gap = 1;
        else if ((x -= g2) <= 0.0f)      gap = 2;
        else if ((x -= g3) <= 0.0f)      gap = 3;
        else if ((x -= g4) <= 0.0f)      gap = 4;
        else if ((x -= g6) <= 0.0f)      gap = 6;
        else                             gap = 8;

        if (gap == 3 && previousGap == 3 && rng.nextFloat() < 0.62f)
            gap = rng.nextFloat() < 0.55f ? 2 : 4;

        if (s + gap < 16 && ukgStepStrength (s + gap) < 0.12f && rng.nextFloat() < 0.6f)
            gap += 1;

        if (s >= 6 && onsets.size() >= minimumBeforeStop)
        {
            const float p = (1.6f - d * 1.5f) * 0.2f;

            if (p > 0.0f && (p >= 1.0f || rng.nextFloat() < p))
                break;
        }

        s += gap;

        if (s >= 16)
            break;

        onsets.push_back (s);
        previousGap = gap;
    }

    const bool pickup = rng.nextFloat() < 0.18f;

    if (pickup && onsets.size() <= 5 && ! contains (onsets, 14) && onsets.back() <= 12)
        onsets.push_back (14);

    sortUnique (onsets);
    return onsets;
}

//==============================================================================
// Pitches.

int32_t ukgNextOffset (Pcg32& rng, const std::vector<int32_t>& palette, int32_t prev)
{
    std::vector<float> weights;
    weights.reserve (palette.size());

    for (auto e : palette)
    {
        float w = e == prev ? 0.0f : ukgLeapWeight (std::abs (e - prev));

        if (e == -24 || e == -12 || e == 12 || e == 24)
            w *= 0.26f;   // octave jumps are a colour, not the rule

        weights.push_back (w);
    }

    const int picked = pickWeightedIndex (rng, weights);

    if (picked >= 0)
        return palette[(size_t) picked];

    return palette.empty() ? 0 : palette.front();
}

BarLine ukgWriteBar (Pcg32& rng, const std::vector<int32_t>& onsets, const std::vector<int32_t>& pool, int32_t& prev)
{
    const float sizeDraw = rng.nextFloat();
    const size_t m = sizeDraw < 0.06f ? 1 : sizeDraw < 0.52f ? 2 : sizeDraw < 0.92f ? 3 : 4;

    std::vector<int32_t> palette;

    if (rng.chance (0.46f))
        palette.push_back (0);

    // The octaves are left to the octave step below, so a palette holds at most one of them.
    const auto fillable = [&palette] (int32_t v) { return v != 12 && v != -12 && ! contains (palette, v); };

    while (palette.size() < m)
    {
        bool drew = false;
        const int picked = pickFromFiltered (rng, pool, fillable, drew);

        if (picked < 0)
            break;

        palette.push_back (pool[(size_t) picked]);
    }

    if (palette.size() >= 2 && rng.nextFloat() < 0.7f)
    {
        const int32_t o = rng.nextFloat() < 0.67f ? 12 : -12;

        if (contains (pool, o))
            palette.push_back (o);
        else if (contains (pool, -o))
            palette.push_back (-o);
    }

    if (palette.empty())
        palette.push_back (0);

    BarLine line;
    line.reserve (onsets.size());

    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const int32_t s = onsets[i];
        int32_t offset;

        if (i == 0)
        {
            if (s == 0 && rng.nextFloat() < 0.55f)
                offset = 0;   // the downbeat lands on the root whether or not the palette holds it
            else
                offset = ukgNextOffset (rng, palette, prev);
        }
        else if (prev != 12 && prev != -12)
        {
            if (rng.nextFloat() < 0.54f && contains (palette, prev))
                offset = prev;
            else
                offset = ukgNextOffset (rng, palette, prev);
        }
        else
        {
            offset = ukgNextOffset (rng, palette, prev);   // an octave jump never repeats
        }

        prev = offset;
        line.push_back ({ s, offset });
    }

    return line;
}

/** Keeps the first half of the line and writes a fresh second half. */
BarLine ukgAnswerBar (Pcg32& rng, const BarLine& line, const std::vector<int32_t>& pool, float amount, int32_t& prev)
{
    BarLine result;

    for (const auto& n : line)
        if (n.step <= 7)
            result.push_back (n);

    if (! result.empty())
        prev = result.back().offset;

    std::vector<int32_t> secondHalf;

    for (auto s : ukgPickOnsets (rng, amount))
        if (s >= 8 && s <= 15)
            secondHalf.push_back (s);

    if (secondHalf.empty())
        secondHalf.push_back (rng.nextFloat() < 0.6f ? 14 : 12);

    const auto written = ukgWriteBar (rng, secondHalf, pool, prev);
    result.insert (result.end(), written.begin(), written.end());
    return result;
}

/** The line with one note (never the downbeat, unless it is the only note) moved to another pitch. */
BarLine ukgChangeOneNote (Pcg32& rng, const BarLine& line, const std::vector<int32_t>& pool)
{
    BarLine copy = line;

    if (copy.empty())
        return copy;

    std::vector<int32_t> used;

    for (const auto& n : copy)
        if (! contains (used, n.offset))
            used.push_back (n.offset);

    std::vector<size_t> candidates;

    if (copy.size() == 1)
        candidates.push_back (0);
    else
        for (size_t i = 0; i < copy.size(); ++i)
            if (copy[i].step != 0)
                candidates.push_back (i);

    if (candidates.empty())
        return copy;

    const size_t i = candidates[rng.bounded ((uint32_t) candidates.size())];
    const int32_t old = copy[i].offset;

    std::vector<int32_t> alternatives;

    for (auto u : used)
        if (u != old)
            alternatives.push_back (u);

    if (alternatives.empty())
        for (auto p : pool)
            if (p != old)
                alternatives.push_back (p);

    if (alternatives.empty())
        return copy;

    copy[i].offset = alternatives[rng.bounded ((uint32_t) alternatives.size())];
    return copy;
}

//==============================================================================
// Lengths: legato through the gap, or a length from a menu that depends on the gap.

int32_t ukgNoteLength (Pcg32& rng, int32_t gap, float lengthParameter)
{
    const float l = std::clamp (lengthParameter, 0.0f, 1.0f);
    const int32_t k = std::max (1, (int32_t) std::lround ((double) gap / 240.0));

    static constexpr float legatoBase[9] = { 0.0f, 0.82f, 0.81f, 0.43f, 0.65f, 0.3f, 0.61f, 0.57f, 0.4f };
    const float base = legatoBase[std::min (k, 8)];
    const float p = std::clamp ((l * 1.57f + 0.45f) * base, 0.03f, 0.97f);

    if (rng.chance (p))
        return std::max (gap, 120);

    const float r = rng.nextFloat();
    float sixteenths;

    switch (std::min (k, 8))
    {
        case 1:  sixteenths = 0.5f; break;
        case 2:  sixteenths = r < 0.78f ? 1.0f : 1.5f; break;
        case 3:  sixteenths = r < 0.72f ? 2.0f : r < 0.9f ? 1.0f : 2.5f; break;
        case 4:  sixteenths = r < 0.65f ? 3.0f : r < 0.87f ? 2.0f : 3.5f; break;
        case 5:  sixteenths = r < 0.6f ? 3.0f : 1.0f; break;
        case 6:
        case 7:  sixteenths = r < 0.62f ? 3.0f : r < 0.85f ? 4.0f : 2.0f; break;
        default: sixteenths = r < 0.33f ? 4.0f : r < 0.59f ? 2.0f : r < 0.8f ? 6.0f : 3.0f; break;
    }

    const auto ticks = (int32_t) std::lround ((double) sixteenths * 240.0);
    return std::max (std::min (ticks, gap), 120);
}

} // namespace

//==============================================================================
Pattern BasslineGenerator::writeUkGarage (const GeneratorParams& params)
{
    Pcg32 rng;
    rng.seed ((uint32_t) params.seed);
    int32_t prev = 0;

    const auto pool = ukgBuildPitchPool (rng, scaleIntervals (params.scale), params.density, params.octaves);

    const auto onsetsA = ukgPickOnsets (rng, params.density);
    const auto lineA = ukgWriteBar (rng, onsetsA, pool, prev);

    BarLine lineB;

    if (rng.nextFloat() < 0.72f)
    {
        lineB = ukgAnswerBar (rng, lineA, pool, params.density, prev);
    }
    else
    {
        const auto onsetsB = ukgPickOnsets (rng, params.density);
        lineB = ukgWriteBar (rng, onsetsB, pool, prev);
    }

    std::array<BarLine, 4> arrangement;
    const float formDraw = rng.nextFloat();

    if (formDraw < 0.19f)
    {
        auto x = ukgChangeOneNote (rng, lineA, pool);

        if (barLinesEqual (x, lineA))
            x = ukgAnswerBar (rng, lineA, pool, params.density, prev);

        arrangement = { lineA, x, lineA, x };
    }
    else if (formDraw < 0.74f)
    {
        arrangement = { lineA, lineB, lineA, lineB };
    }
    else
    {
        const auto d = ukgAnswerBar (rng, lineA, pool, std::min (params.density + 0.15f, 1.0f), prev);
        arrangement = { lineA, lineB, lineA, d };
    }

    // No bar line may repeat the one before it.
    for (size_t i = 1; i < arrangement.size(); ++i)
        if (barLinesEqual (arrangement[i], arrangement[i - 1]))
            arrangement[i] = ukgChangeOneNote (rng, arrangement[i], pool);

    auto pattern = emptyLine (params);

    const int32_t swing = BasslineGenerator::swingTicks (params.swing);
    const int32_t root = params.baseNote + params.key;

    for (int32_t b = 0; b < params.bars; ++b)
    {
        for (const auto& n : arrangement[(size_t) (b % 4)])
        {
            GeneratedNote note;
            note.startTick = stepToTick (16 * b + n.step, swing);

            const float r = rng.nextFloat();
            note.velocity = r < 0.11f ? 88 : r < 0.28f ? 116 : r < 0.41f ? 122 : 100;

            note.pitch = std::clamp (root + n.offset, 0, 127);
            note.lengthTicks = ticksPerStep;
            pattern.notes.push_back (note);
        }
    }

    auto& notes = pattern.notes;
    sortByStart (notes);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const int32_t end = i + 1 < notes.size() ? notes[i + 1].startTick : pattern.lengthTicks;
        const int32_t gap = end - notes[i].startTick;
        notes[i].lengthTicks = ukgNoteLength (rng, std::max (gap, 120), params.length);
    }

    // Notes of different pitch may touch; a repeated pitch is re-struck, so it leaves a short gap.
    for (size_t i = 0; i + 1 < notes.size(); ++i)
    {
        const int32_t d = notes[i + 1].startTick - notes[i].startTick;

        if (d > 0)
        {
            const int32_t cap = notes[i].pitch == notes[i + 1].pitch ? d - 2 : d;
            notes[i].lengthTicks = std::min (notes[i].lengthTicks, std::max (cap, 1));
        }
    }

    closeLine (pattern, rng, params);

    return pattern;
}

} // namespace zabo
