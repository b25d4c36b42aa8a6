#pragma once

// The pool draw that the LATIN TECH HOUSE and MIN DEEP TECH writers share.

#include "Pcg32.h"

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

} // namespace zabo
