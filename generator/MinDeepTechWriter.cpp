// The MIN DEEP TECH writer: a sparse bar A on a downbeat-heavy step table, answered by a thinned,
// partly re-pitched copy B; four-bar lines play A B A C, where C is B or a further thinned B.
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
    int32_t pitchClassOf (int32_t offset) noexcept
    {
        return ((offset % 12) + 12) % 12;
    }

    /** The downbeat and the pickup into beat two carry the groove. */
    float mdtStepWeight (int32_t step) noexcept
    {
        static constexpr float byStep[16] = { 1.0f, 0.18f, 0.4f, 0.48f, 0.48f, 0.32f, 0.66f, 0.73f,
                                              0.25f, 0.49f, 0.51f, 0.18f, 0.34f, 0.36f, 0.57f, 0.39f };
        return byStep[((step % 16) + 16) % 16];
    }

    /** How welcome an interval is in the pool: the minor seventh most of all. */
    float mdtPoolWeight (int32_t interval) noexcept
    {
        static constexpr float byClass[12] = { 0.3f, 0.58f, 0.42f, 0.42f, 0.1f, 0.83f,
                                               0.25f, 0.83f, 0.83f, 0.12f, 1.0f, 0.1f };
        return byClass[pitchClassOf (interval)];
    }

    /** How welcome a pool entry is as the next note. */
    float mdtNextWeight (int32_t offset) noexcept
    {
        static constexpr float byClass[12] = { 0.45f, 0.19f, 0.05f, 0.08f, 0.1f, 0.1f,
                                               0.04f, 0.13f, 0.16f, 0.08f, 0.16f, 0.05f };
        return byClass[pitchClassOf (offset)];
    }

    int32_t mdtNoteCount (Pcg32& rng, float density) noexcept
    {
        const auto base = (int32_t) lroundf (std::clamp (density, 0.0f, 1.0f) * 7.0f);
        return std::max (2, base + (int32_t) rng.bounded (2) + 3);
    }

    /** Up to count distinct steps by their step weights, without replacement, ascending. */
    std::vector<int32_t> mdtPickSteps (Pcg32& rng, int32_t count)
    {
        std::vector<int32_t> candidates;
        std::vector<float> weights;

        for (int32_t s = 0; s < 16; ++s)
        {
            candidates.push_back (s);
            weights.push_back (mdtStepWeight (s));
        }

        std::vector<int32_t> picked;

        for (int32_t n = 0; n < std::min (count, 16); ++n)
        {
            const auto index = pickWeightedIndex (rng, weights);

            if (index < 0)
                break;

            picked.push_back (candidates[(size_t) index]);
            candidates.erase (candidates.begin() + index);
            weights.erase (weights.begin() + index);
        }

        std::sort (picked.begin(), picked.end());
        return picked;
    }

    /** The line's pitch pool, in the order the entries were added. */
    std::vector<int32_t> mdtPitchPool (Pcg32& rng, const std::vector<int32_t>& intervals, float density)
    {
        const auto a = (int32_t) rng.bounded (2);
        const int32_t wanted = a + 4 + (density > 0.55f ? 1 : 0);
        std::vector<int32_t> pool { 0 };

        drawScalePool (rng, intervals, mdtPoolWeight, wanted, pool, [&rng] (std::vector<int32_t>& p, int32_t value)
        {
            // From the minor sixth up, a degree may sit an octave below the root.
            const auto pc = pitchClassOf (value);

            if (pc >= 8 && pc <= 11)
                if (rng.nextFloat() < 0.34f)
                    value -= 12;

            if (std::find (p.begin(), p.end(), value) == p.end())
                p.push_back (value);
        });

        return pool;
    }

    /** The next offset: near the previous one, repeats held back; always draws and falls back
        to the first pool entry. Notes at or above the root may jump an octave, most on step 7. */
    int32_t mdtNextOffset (Pcg32& rng, const std::vector<int32_t>& pool, int32_t previous, int32_t step)
    {
        std::vector<float> weights;
        weights.reserve (pool.size());
        float total = 0.0f;

        for (auto e : pool)
        {
            float w = mdtNextWeight (e) / ((float) std::abs (e - previous) * 0.14f + 1.0f);

            if (e == previous)
                w *= 0.5f;

            weights.push_back (w);
            total += w;
        }

        const int index = walkWeights (rng, weights, total);
        int32_t picked = index >= 0 ? pool[(size_t) index] : (pool.empty() ? previous : pool.front());

        if (picked >= 0 && rng.chance (step == 7 ? 0.26f : 0.1f))
            picked += 12;

        return picked;
    }

    void sortBySteps (std::vector<BarNote>& bar)
    {
        std::stable_sort (bar.begin(), bar.end(),
                          [] (const BarNote& a, const BarNote& b) { return a.step < b.step; });
    }
} // namespace

Pattern BasslineGenerator::writeMinDeepTech (const GeneratorParams& params)
{
    Pcg32 rng;
    rng.seed ((uint32_t) params.seed);

    const auto pool = mdtPitchPool (rng, scaleIntervals (params.scale), params.density);

    const auto count = mdtNoteCount (rng, params.density);
    const auto stepsA = mdtPickSteps (rng, count);

    std::vector<BarNote> barA;
    int32_t previous = 0;

    for (auto step : stepsA)
    {
        const auto offset = mdtNextOffset (rng, pool, previous, step);
        barA.push_back ({ step, offset });
        previous = offset;
    }

    // B answers A: a few notes dropped, some re-pitched.
    std::vector<BarNote> barB;
    int32_t last = barA.empty() ? 0 : barA.back().offset;

    for (auto pair : barA)
    {
        if (rng.nextFloat() < 0.15f)
            continue;

        if (rng.nextFloat() < 0.38f)
            pair.offset = mdtNextOffset (rng, pool, last, pair.step);

        barB.push_back (pair);
        last = pair.offset;
    }

    if (rng.nextFloat() < 0.45f)
    {
        // One extra note; it may land on a step B already holds, and then both stay.
        const auto s = mdtPickSteps (rng, 1).front();
        barB.push_back ({ s, mdtNextOffset (rng, pool, last, s) });
        sortBySteps (barB);
    }

    auto barC = barB;

    if (params.bars == 4 && rng.nextFloat() < 0.31f)
    {
        barC.clear();
        int32_t last2 = barB.empty() ? 0 : barB.front().offset;

        for (auto pair : barB)
        {
            if (rng.nextFloat() < 0.12f)
                continue;

            if (rng.nextFloat() < 0.32f)
                pair.offset = mdtNextOffset (rng, pool, last2, pair.step);

            barC.push_back (pair);
            last2 = pair.offset;
        }

        if (barC.empty())
            barC = barB;
    }

    return writeGridLine (rng, params, [&] (int32_t b) -> const std::vector<BarNote>&
    {
        return (b % 2 == 0) ? barA : (b == 3 ? barC : barB);
    }, 420.0f, 86, 15);
}

} // namespace zabo
