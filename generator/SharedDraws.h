#pragma once

// Draws and closing steps that the genre writers share. Each helper draws in the order the
// writers drew before they shared it: moving a draw changes every saved roll of the genre.

#include "BasslineGenerator.h"
#include "GeneratorTypes.h"
#include "Pcg32.h"

#include <algorithm>
#include <cmath>

#include <cstdint>
#include <vector>

namespace zabo
{

/** Draws degrees of the scale other than the root, with replacement and weighted by weightOf,
    at most 40 times while the pool holds fewer than wanted entries. Each draw always steps the
    generator; a walk that rounding ends without a pick draws again. Every drawn degree goes to
    offer (pool, degree), which decides whether and how it joins the pool. */
template <typename WeightOf, typename Offer>
void drawScalePool (Pcg32& rng, const std::vector<int32_t>& intervals, WeightOf weightOf,
                    int32_t wanted, std::vector<int32_t>& pool, Offer offer)
{
    std::vector<int32_t> candidates;
    std::vector<float> weights;
    float total = 0.0f;

    for (auto interval : intervals)
    {
        if (interval != 0)
        {
            candidates.push_back (interval);
            weights.push_back (weightOf (interval));
        }
    }

    for (auto w : weights)
        total += w;

    for (int attempt = 0; attempt < 40 && (int32_t) pool.size() < wanted; ++attempt)
    {
        if (candidates.empty() || total <= 0.0f)
            break;

        const int picked = walkWeights (rng, weights, total);

        if (picked >= 0)
            offer (pool, candidates[(size_t) picked]);
    }
}

/** One note of a bar on the swung grid: its length drawn around baseLength (spread by the
    length setting; no draw when it is 0, at least 120 ticks), then its velocity drawn from
    lowestVelocity .. lowestVelocity + velocitySpan - 1. */
inline GeneratedNote drawGridNote (Pcg32& rng, int32_t bar, const BarNote& onset, int32_t swing, int32_t root,
                                   float lengthSetting, float baseLength, int32_t lowestVelocity, uint32_t velocitySpan)
{
    GeneratedNote note;
    note.startTick = stepToTick (16 * bar + onset.step, swing);

    auto length = (int32_t) baseLength;

    if (lengthSetting > 0.0f)
        length = (int32_t) lroundf (((rng.nextFloat() - 0.5f) * lengthSetting + 1.0f) * baseLength);

    note.lengthTicks = std::max (120, length);
    note.pitch = std::clamp (onset.offset + root, 0, 127);
    note.velocity = lowestVelocity + (int32_t) rng.bounded (velocitySpan);
    return note;
}

/** A line of the settings' bar count, length and seed, with no notes yet. */
inline Pattern emptyLine (const GeneratorParams& params)
{
    Pattern pattern;
    pattern.bars = params.bars;
    pattern.lengthTicks = params.bars * ticksPerBar;
    pattern.seed = params.seed;
    return pattern;
}

/** The last steps of every writer that leaves the glides to chance: slides between swung
    neighbours (the line's last draws), then every length kept inside the line. */
inline void closeLine (Pattern& pattern, Pcg32& rng, const GeneratorParams& params)
{
    addSlides (pattern.notes, rng, params.slide, BasslineGenerator::swingTicks (params.swing));
    keepLengthsInsideLine (pattern.notes, pattern.lengthTicks);
}

/** The notes of a line whose bars are onsets on the swung grid (LATIN TECH HOUSE, MIN DEEP
    TECH): bar by bar, the onsets barAt (b) gives (it may draw, before the bar's notes) as grid
    notes around baseLength; then the notes ordered by start, each ended at least one tick before
    the next onset (a note sharing its start with the next one keeps a single tick here and the
    15-tick floor of closeLine), and the line closed. */
template <typename BarAt>
Pattern writeGridLine (Pcg32& rng, const GeneratorParams& params, BarAt&& barAt,
                       float baseLength, int32_t lowestVelocity, uint32_t velocitySpan)
{
    const auto swing = BasslineGenerator::swingTicks (params.swing);
    const auto root = params.baseNote + params.key;
    auto pattern = emptyLine (params);

    for (int32_t b = 0; b < params.bars; ++b)
    {
        const auto& bar = barAt (b);

        for (const auto& onset : bar)
            pattern.notes.push_back (drawGridNote (rng, b, onset, swing, root, params.length,
                                                   baseLength, lowestVelocity, velocitySpan));
    }

    sortByStart (pattern.notes);
    endBeforeNextOnset (pattern.notes);
    closeLine (pattern, rng, params);
    return pattern;
}

} // namespace zabo
