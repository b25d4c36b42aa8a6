// The MINIMAL BASS writer: sparse, repetitive lines on a thinned or filled grid, pitches from a
// small pool ruled by the root and the minor second, bars in the form A B A C, short notes.
//
// Every line must come out the same for the same settings (a saved roll stores only the seed),
// so the helpers below draw from the one generator in a fixed order, in single precision where
// the weights and probabilities are concerned.

#include "BasslineGenerator.h"
#include "SharedDraws.h"
#include "Vocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zabo
{

namespace
{

using BarLine = std::vector<BarNote>;

float minimalIntervalWeight (int32_t v) noexcept
{
    switch (v)
    {
        case -4: case -3: case -1: case 4: case 7: case 12:  return 0.11f;
        case -2: case 3:                                      return 0.56f;
        case 1:                                               return 1.6f;
        case 5:                                               return 0.1f;
        case 6:                                               return 0.22f;
        default:                                              return 0.0f;
    }
}

float minimalStepWeight (int32_t step) noexcept
{
    static constexpr float weights[16] = { 0.83f, 0.2f, 0.87f, 0.19f, 0.68f, 0.23f, 0.99f, 0.2f,
                                           0.54f, 0.26f, 0.73f, 0.34f, 0.78f, 0.53f, 1.0f, 0.39f };
    return (step >= 0 && step < 16) ? weights[step] : 0.0f;
}

// How strongly a pool entry pulls, by its distance from the root.
float minimalEntryBaseWeight (int32_t size) noexcept
{
    switch (size)
    {
        case 1:  return 1.0f;
        case 2:  return 0.62f;
        case 3:  return 0.24f;
        case 5:  return 0.06f;
        case 6:  return 0.13f;
        case 7:  return 0.09f;
        case 12: return 0.3f;
        default: return 0.1f;
    }
}

bool contains (const std::vector<int32_t>& list, int32_t value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

int32_t minimalNoteCount (Pcg32& rng, float density)
{
    const auto scaled = (int32_t) std::lroundf (std::clamp (density, 0.0f, 1.0f) * 8.0f);
    const auto n = scaled + (int32_t) rng.bounded (2) + 3;
    return std::clamp (n, 2, 16);
}

std::vector<int32_t> minimalPickOnsets (Pcg32& rng, int32_t count)
{
    // A regular grid first: eighths most of the time, then quarters, dotted eighths or sixteenths.
    int32_t stride = 1, first = 0;
    const float r = rng.nextFloat();

    if (r < 0.68f)
    {
        stride = 2;
        first = rng.chance (0.1f) ? 1 : 0;
    }
    else if (r < 0.86f)
    {
        stride = 4;
        first = rng.chance (0.75f) ? 2 : 0;
    }
    else if (r < 0.92f)
    {
        stride = 3;
    }

    std::vector<int32_t> onsets;

    for (int32_t s = first; s < 16; s += stride)
        onsets.push_back (s);

    if (rng.nextFloat() < 0.08f)
        return onsets;

    // Thinning never takes the first or the last onset, nor opens a hole wider than six steps,
    // so the bar keeps its frame; it may therefore stop above the count.
    for (int pass = 0; pass < 32 && (int32_t) onsets.size() > count && onsets.size() > 2; ++pass)
    {
        const auto u = (size_t) rng.bounded ((uint32_t) onsets.size() - 1);
        const auto gap = (u + 1 == onsets.size() - 1) ? 16 : onsets[u + 2] - onsets[u];

        if (gap <= 6)
            onsets.erase (onsets.begin() + (std::ptrdiff_t) (u + 1));
    }

    // Filling favours steps just before an onset and the end of the bar.
    for (int pass = 0; pass < 48 && (int32_t) onsets.size() < count; ++pass)
    {
        float best = -1.0f;
        int32_t bestStep = -1;

        for (int32_t s = 0; s < 16; ++s)
        {
            if (contains (onsets, s))
                continue;

            const float draw = rng.nextFloat();
            const float w = (contains (onsets, s + 1) ? 2.4f : 1.0f) * minimalStepWeight (s)
                          * (s >= 11 ? 1.8f : 1.0f);
            const float score = draw * w;

            if (score > best)
            {
                best = score;
                bestStep = s;
            }
        }

        if (bestStep < 0)
            break;

        onsets.push_back (bestStep);
        std::sort (onsets.begin(), onsets.end());
    }

    std::sort (onsets.begin(), onsets.end());
    onsets.erase (std::unique (onsets.begin(), onsets.end()), onsets.end());
    return onsets;
}

int32_t minimalPoolSize (Pcg32& rng, float density)
{
    float x = rng.nextFloat() * 0.88f + std::clamp (density, 0.0f, 1.0f) * 0.12f;
    x = std::clamp (x, 0.0f, 0.999f);

    if (x < 0.26f) return 1;
    if (x < 0.52f) return 2;
    if (x < 0.63f) return 3;
    if (x < 0.89f) return 4;
    if (x < 0.95f) return 5;
    return 6;
}

std::vector<int32_t> minimalBuildPitchPool (Pcg32& rng, const std::vector<int32_t>& intervals, float density)
{
    std::vector<int32_t> candidates;

    for (auto v : intervals)
        if (v != 0 && minimalIntervalWeight (v) > 0.0f)
            candidates.push_back (v);

    for (auto v : intervals)
        if (v != 0 && minimalIntervalWeight (v - 12) > 0.0f)
            candidates.push_back (v - 12);

    // The minor second is the sound of the genre, whatever the scale says.
    if (! contains (intervals, 1))
        candidates.push_back (1);

    std::sort (candidates.begin(), candidates.end());
    candidates.erase (std::unique (candidates.begin(), candidates.end()), candidates.end());

    const auto n = (size_t) minimalPoolSize (rng, density);
    std::vector<int32_t> pool { 0 };

    for (int pass = 0; pass < 30 && pool.size() < n; ++pass)
    {
        float total = 0.0f;

        for (auto c : candidates)
            if (! contains (pool, c))
                total += minimalIntervalWeight (c);

        if (total <= 0.0f)
            break;

        float r = rng.nextFloat() * total;
        int32_t picked = 0;
        bool found = false;

        for (auto c : candidates)
        {
            if (contains (pool, c))
                continue;

            r -= minimalIntervalWeight (c);

            if (r <= 0.0f)
            {
                picked = c;
                found = true;
                break;
            }
        }

        if (! found)
            continue;

        // A two-note pool stays on the root and a near neighbour, never the fourth or fifth.
        const bool wide = picked == 5 || picked == 6 || picked == 7 || picked == -5;

        if (wide && pool.size() == 1 && n <= 2)
            continue;

        pool.push_back (picked);
    }

    return pool;
}

int32_t minimalNextOffset (Pcg32& rng, const std::vector<int32_t>& pool, int32_t step, int32_t prev)
{
    if (pool.size() < 2)
        return 0;

    if (prev != 0)
    {
        const float r = rng.nextFloat();

        if (r < 0.44f)
            return prev;

        if (r < 0.82f)
            return 0;
    }
    else
    {
        // Leaving the root is rare early in the bar and likelier towards its end.
        const float p = std::min (0.3f * (step < 11 ? 0.55f : 1.75f), 0.85f);

        if (! rng.chance (p))
            return 0;
    }

    std::vector<float> weights;
    weights.reserve (pool.size() - 1);

    for (size_t i = 1; i < pool.size(); ++i)
    {
        const auto e = pool[i];

        if (e == prev)
            weights.push_back (0.0f);
        else
            weights.push_back (minimalEntryBaseWeight (std::abs (e))
                               / ((float) std::abs (e - prev) * 0.55f + 1.0f));
    }

    const int picked = pickWeightedIndex (rng, weights);
    return picked < 0 ? 0 : pool[(size_t) picked + 1];
}

BarLine minimalWriteBar (Pcg32& rng, const std::vector<int32_t>& onsets, const std::vector<int32_t>& pool)
{
    BarLine line;
    int32_t prev = 0;

    for (auto s : onsets)
    {
        const auto offset = minimalNextOffset (rng, pool, s, prev);
        line.push_back ({ s, offset });
        prev = offset;
    }

    // Every pool entry is heard at least once, on a root note late in the bar when there is one.
    if (! line.empty() && pool.size() >= 2)
    {
        for (size_t u = 1; u < pool.size(); ++u)
        {
            const bool carried = std::any_of (line.begin(), line.end(),
                                              [&] (const BarNote& n) { return n.offset == pool[u]; });
            if (carried)
                continue;

            const bool lateRoot = std::any_of (line.begin(), line.end(),
                                               [] (const BarNote& n) { return n.offset == 0 && n.step >= 11; });
            const int32_t lo = lateRoot ? 11 : 0;
            const int32_t hi = lateRoot ? 15 : 10;

            float best = -1.0f;
            BarNote* chosen = nullptr;

            for (auto& n : line)
            {
                if (n.offset != 0 || n.step < lo || n.step > hi)
                    continue;

                const float draw = rng.nextFloat();

                if (draw > best)
                {
                    best = draw;
                    chosen = &n;
                }
            }

            if (chosen != nullptr)
                chosen->offset = pool[u];
        }
    }

    // The root keeps at least half of the notes; the latest excursions give way first.
    for (int pass = 0; pass < 32; ++pass)
    {
        const auto roots = std::count_if (line.begin(), line.end(), [] (const BarNote& n) { return n.offset == 0; });

        if (2 * (size_t) roots >= line.size())
            break;

        BarNote* latest = nullptr;

        for (auto& n : line)
            if (n.offset != 0 && (latest == nullptr || n.step > latest->step))
                latest = &n;

        if (latest == nullptr)
            break;

        latest->offset = 0;
    }

    return line;
}

BarLine minimalVaryBar (Pcg32& rng, const BarLine& line, const std::vector<int32_t>& pool)
{
    if (pool.size() < 2)
        return line;

    BarLine varied;
    varied.reserve (line.size());
    int32_t prev = 0;

    for (const auto& n : line)
    {
        auto offset = n.offset;

        if (rng.nextFloat() < 0.9f)
            offset = minimalNextOffset (rng, pool, n.step, prev);

        varied.push_back ({ n.step, offset });
        prev = offset;
    }

    return varied;
}

} // namespace

Pattern BasslineGenerator::writeMinimalBass (const GeneratorParams& params)
{
    Pcg32 rng;
    rng.seed ((uint32_t) params.seed);

    const auto pool = minimalBuildPitchPool (rng, scaleIntervals (params.scale), params.density);

    const bool ownRhythmB = rng.nextFloat() < 0.35f;

    const auto onsetsA = minimalPickOnsets (rng, minimalNoteCount (rng, params.density));
    std::vector<int32_t> onsetsB;

    if (ownRhythmB)
        onsetsB = minimalPickOnsets (rng, minimalNoteCount (rng, params.density));

    const auto lineA = minimalWriteBar (rng, onsetsA, pool);
    BarLine lineB;

    if (ownRhythmB)
        lineB = minimalWriteBar (rng, onsetsB, pool);
    else if (rng.nextFloat() >= 0.28f)
        lineB = minimalVaryBar (rng, lineA, pool);
    else
        lineB = lineA;

    // Only a four-bar line has a C bar, so only it spends a draw on it.
    auto lineC = lineB;

    if (params.bars >= 4 && rng.nextFloat() < 0.16f)
        lineC = minimalVaryBar (rng, lineB, pool);

    auto pattern = emptyLine (params);

    const auto swing = swingTicks (params.swing);
    const auto root = params.baseNote + params.key;

    for (int32_t b = 0; b < params.bars; ++b)
    {
        const auto& line = (b % 2 == 0) ? lineA : (b == 3 ? lineC : lineB);

        for (const auto& n : line)
        {
            const bool odd = (n.step % 2) != 0;
            int32_t velocity = 100;

            if (! odd)
            {
                const float r = rng.nextFloat();
                velocity = r < 0.19f ? 116 : r < 0.26f ? 92 : r < 0.33f ? 84 : 100;
            }

            GeneratedNote note;
            note.startTick = stepToTick (16 * b + n.step, swing);
            note.lengthTicks = 480;
            note.pitch = std::clamp (root + n.offset, 0, 127);
            note.velocity = velocity;
            pattern.notes.push_back (note);
        }
    }

    auto& notes = pattern.notes;
    sortByStart (notes);

    // A sixteenth or, into a gap of an eighth or more, often an eighth; always released before
    // the next note so the line stays punchy until slides tie notes together.
    const float longChance = std::min (0.9f * params.length + 0.45f, 1.0f);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto next = (i + 1 < notes.size()) ? notes[i + 1].startTick : pattern.lengthTicks;
        const auto gap = next - notes[i].startTick;
        const bool isLong = gap >= 480 && rng.chance (longChance);

        auto length = isLong ? 480 : 240;
        length = std::min (length, gap - 1);
        notes[i].lengthTicks = std::max (length, 1);
    }

    closeLine (pattern, rng, params);

    return pattern;
}

} // namespace zabo
