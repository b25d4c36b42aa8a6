#pragma once

// Draws that the LATIN TECH HOUSE and MIN DEEP TECH writers share.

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

} // namespace zabo
