// The LATIN TECH HOUSE writer: half-bar clave-like rhythm cells from a weighted table, pitches
// from a small pool that stays within one octave span (and may drop below the root), a base bar
// of two half-bar motifs repeated in every bar unless a rare variation replaces a bar.
// Every draw comes from the line's one generator in a fixed order, in single precision where
// weights and probabilities are concerned; changing the order or the precision of any step
// changes every saved roll of this genre.

#include "BasslineGenerator.h"
#include "SharedDraws.h"
#include "Vocabulary.h"

#include <algorithm>
#include <cstdlib>
#include <math.h>

namespace zabo
{

namespace
{
    /** One rhythm cell: ascending steps within a half bar (0..7) and its weight. */
    struct RhythmCell
    {
        std::vector<int32_t> steps;
        float weight = 0.0f;
    };

    const std::vector<RhythmCell>& latinRhythmCells()
    {
        static const std::vector<RhythmCell> cells {
            { { 2 }, 3.6f },
            { { 3 }, 3.6f },
            { { 2, 4 }, 0.9f },
            { { 0, 6 }, 16.1f },
            { { 0, 2, 6 }, 8.9f },
            { { 0, 3, 6 }, 41.1f },        // the tresillo: also the fallback of a pick
            { { 2, 4, 6 }, 4.5f },
            { { 0, 2, 4, 6 }, 3.6f },
            { { 0, 3, 5, 7 }, 7.1f },
            { { 0, 3, 6, 7 }, 1.8f },
            { { 0, 2, 4, 7 }, 1.8f },
            { { 0, 3, 4, 6 }, 1.8f },
            { { 0, 2, 4, 6, 7 }, 1.8f },
            { { 0, 1, 2, 3, 4, 6, 7 }, 3.6f },
        };
        return cells;
    }

    constexpr size_t tresilloCell = 5;

    /** A half-bar figure: the cell's steps and one pitch offset per step. */
    struct LatinMotif
    {
        std::vector<int32_t> steps;
        std::vector<int32_t> offsets;
    };

    int32_t pitchClassOf (int32_t offset) noexcept
    {
        return ((offset % 12) + 12) % 12;
    }

    /** How welcome an interval is in the pool. */
    float latinPitchWeight (int32_t interval) noexcept
    {
        static constexpr float byClass[12] = { 0.2f, 0.33f, 0.83f, 0.12f, 0.12f, 1.0f,
                                               0.67f, 1.0f, 0.33f, 0.5f, 0.5f, 0.5f };
        return byClass[pitchClassOf (interval)];
    }

    /** How welcome a pool entry is as the next note of a motif. */
    float latinMotifWeight (int32_t offset) noexcept
    {
        static constexpr float byClass[12] = { 0.62f, 0.08f, 0.21f, 0.06f, 0.06f, 0.22f,
                                               0.1f, 0.21f, 0.04f, 0.1f, 0.17f, 0.13f };
        return byClass[pitchClassOf (offset)];
    }

    int32_t latinCellCount (float density) noexcept
    {
        return (int32_t) lroundf (std::clamp (density, 0.0f, 1.0f) * 6.0f) + 1;
    }

    /** A cell whose number of onsets lies near count; always draws. */
    const std::vector<int32_t>& pickRhythmCell (Pcg32& rng, int32_t count)
    {
        const auto& cells = latinRhythmCells();
        float weights[16] {};
        float total = 0.0f;

        for (size_t i = 0; i < cells.size(); ++i)
        {
            const auto d = (float) std::abs ((int32_t) cells[i].steps.size() - count);
            weights[i] = cells[i].weight / (d * 1.6f * d + 1.0f);
            total += weights[i];
        }

        const int picked = walkWeights (rng, weights, (int) cells.size(), total);
        return cells[picked >= 0 ? (size_t) picked : tresilloCell].steps;
    }

    /** The line's pitch pool, in the order the entries were added; its span never passes 12. */
    std::vector<int32_t> latinPitchPool (Pcg32& rng, const std::vector<int32_t>& intervals,
                                         float density, int32_t octaves)
    {
        const auto a = (int32_t) rng.bounded (3);
        const int32_t wanted = a + 3 + (density > 0.45f ? 1 : 0);
        std::vector<int32_t> pool { 0 };

        drawScalePool (rng, intervals, latinPitchWeight, wanted, pool, [&rng] (std::vector<int32_t>& p, int32_t value)
        {
            // Fourths, fifths, sixths and sevenths may sit an octave below the root.
            const auto pc = pitchClassOf (value);

            if (pc == 5 || pc == 7 || pc == 9 || pc == 11)
                if (rng.nextFloat() < 0.42f)
                    value -= 12;

            if (std::find (p.begin(), p.end(), value) != p.end())
                return;

            const auto lowest  = std::min (value, *std::min_element (p.begin(), p.end()));
            const auto highest = std::max (value, *std::max_element (p.begin(), p.end()));

            if (highest - lowest <= 12)
                p.push_back (value);
        });

        if (octaves >= 2)
        {
            const bool wantsOctave = rng.nextFloat() < 0.18f;
            const bool hasNegative = std::any_of (pool.begin(), pool.end(), [] (int32_t e) { return e < 0; });

            if (wantsOctave && ! hasNegative)
                pool.push_back (12);
        }

        return pool;
    }

    /** The next offset of a motif: near the previous one, the root and repeats held back;
        always draws and falls back to the first pool entry. */
    int32_t latinNextOffset (Pcg32& rng, const std::vector<int32_t>& pool, int32_t previous)
    {
        std::vector<float> weights;
        weights.reserve (pool.size());
        float total = 0.0f;

        for (auto e : pool)
        {
            float w = latinMotifWeight (e) / ((float) std::abs (e - previous) * 0.16f + 1.0f);

            if (e == 0)
                w *= 0.6f;

            if (e == previous)
                w *= 0.45f;

            weights.push_back (w);
            total += w;
        }

        const int picked = walkWeights (rng, weights, total);

        if (picked >= 0)
            return pool[(size_t) picked];

        return pool.empty() ? previous : pool.front();
    }

    LatinMotif latinMotif (Pcg32& rng, const std::vector<int32_t>& cell, const std::vector<int32_t>& pool,
                           int32_t& previous, bool firstMayBeRoot)
    {
        LatinMotif motif;
        motif.steps = cell;

        for (size_t i = 0; i < cell.size(); ++i)
        {
            int32_t offset = 0;

            if (i == 0 && firstMayBeRoot && rng.nextFloat() < 0.62f)
                offset = 0;     // the figure usually starts on the root
            else
                offset = latinNextOffset (rng, pool, previous);

            motif.offsets.push_back (offset);
            previous = offset;
        }

        return motif;
    }

    /** The motif's (step, offset) pairs, then the second motif's pairs half a bar later. */
    std::vector<BarNote> joinHalves (const LatinMotif& first, const LatinMotif& second)
    {
        std::vector<BarNote> bar;

        for (size_t i = 0; i < first.steps.size(); ++i)
            bar.push_back ({ first.steps[i], first.offsets[i] });

        for (size_t i = 0; i < second.steps.size(); ++i)
            bar.push_back ({ second.steps[i] + 8, second.offsets[i] });

        std::stable_sort (bar.begin(), bar.end(),
                          [] (const BarNote& a, const BarNote& b) { return a.step < b.step; });
        return bar;
    }
} // namespace

Pattern BasslineGenerator::writeLatinTechHouse (const GeneratorParams& params)
{
    Pcg32 rng;
    rng.seed ((uint32_t) params.seed);

    const auto pool = latinPitchPool (rng, scaleIntervals (params.scale), params.density, params.octaves);

    const auto count = latinCellCount (params.density);
    const auto cellA = pickRhythmCell (rng, count);

    int32_t previous = 0;
    const auto firstHalf = latinMotif (rng, cellA, pool, previous, true);
    LatinMotif secondHalf;

    if (rng.nextFloat() >= 0.64f)
    {
        // A new rhythm answers the first half; give up looking for a different one after 12 tries.
        auto cellB = cellA;

        for (int attempt = 0; attempt < 12 && cellB == cellA; ++attempt)
        {
            const int32_t d = rng.nextFloat() < 0.5f ? -1 : 1;
            cellB = pickRhythmCell (rng, std::max (1, count + d));
        }

        secondHalf = latinMotif (rng, cellB, pool, previous, false);
    }
    else if (rng.nextFloat() >= 0.67f)
    {
        secondHalf = latinMotif (rng, cellA, pool, previous, false);    // same rhythm, new pitches
    }
    else
    {
        secondHalf = firstHalf;
    }

    const auto baseBar = joinHalves (firstHalf, secondHalf);

    return writeGridLine (rng, params, [&] (int32_t b)
    {
        if (b >= 1 && rng.nextFloat() >= 0.88f)
        {
            // A variation plays one fresh motif on the first rhythm in both halves; the line's
            // running pitch memory stays where the base bar left it.
            auto previousCopy = previous;
            const auto motif = latinMotif (rng, cellA, pool, previousCopy, true);
            return joinHalves (motif, motif);
        }

        return baseBar;
    }, 480.0f, 88, 13);
}

} // namespace zabo
