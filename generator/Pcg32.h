#pragma once

// The seeded random source behind every choice of the genre writers and the vary generator.
// Every line must come out the same on every run, so the seeding, the draws and the weighted
// choice are fixed to the bit: single-precision arithmetic in the order written, no draw where
// none is stated.

#include <cstdint>
#include <vector>

namespace zabo
{

class Pcg32
{
public:
    static constexpr uint64_t multiplier = 6364136223846793005ULL;

    uint64_t state = 0;
    uint64_t increment = 0;

    void seed (uint32_t seedValue) noexcept
    {
        increment = 0x14057B7EF767814FULL;
        state = (uint64_t) seedValue * 0x685F98A2018FADE9ULL + 0x34A37C9E094255E5ULL;
    }

    uint32_t nextU32() noexcept
    {
        const uint64_t old = state;
        state = old * multiplier + increment;
        const auto xorShifted = (uint32_t) (((old >> 18) ^ old) >> 27);
        const auto rot = (uint32_t) (old >> 59);
        return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
    }

    /** A float in [0, 1) in steps of 2^-24. */
    float nextFloat() noexcept
    {
        return (float) (nextU32() >> 8) * 5.9604645e-08f;
    }

    /** Uniform in [0, n); n = 0 gives 0 without a draw. */
    uint32_t bounded (uint32_t n) noexcept
    {
        if (n == 0)
            return 0;

        const uint32_t threshold = (0u - n) % n;

        for (;;)
        {
            const uint32_t r = nextU32();

            if (r >= threshold)
                return r % n;
        }
    }

    /** True with probability p; p <= 0 and p >= 1 decide without a draw. */
    bool chance (float p) noexcept
    {
        if (p <= 0.0f)
            return false;

        if (p >= 1.0f)
            return true;

        return nextFloat() < p;
    }
};

/** The walk every weighted choice shares: one draw, r = nextFloat() * total, then each weight in
    list order is taken off r and the first index at which r <= 0 is picked. Returns -1 when
    rounding lets the walk end without a pick; each caller has its own fallback for that. */
inline int walkWeights (Pcg32& rng, const float* weights, int count, float total) noexcept
{
    float r = rng.nextFloat() * total;

    for (int i = 0; i < count; ++i)
    {
        r -= weights[i];

        if (r <= 0.0f)
            return i;
    }

    return -1;
}

inline int walkWeights (Pcg32& rng, const std::vector<float>& weights, float total) noexcept
{
    return walkWeights (rng, weights.data(), (int) weights.size(), total);
}

/** The weighted choice of the writers: returns the picked index, or -1 (no pick, no draw) when
    the list is empty or its total is not above zero. Totals and remainders are single precision. */
inline int pickWeightedIndex (Pcg32& rng, const float* weights, int count) noexcept
{
    if (count <= 0)
        return -1;

    float total = 0.0f;

    for (int i = 0; i < count; ++i)
        total += weights[i];

    if (! (total > 0.0f))
        return -1;

    const int picked = walkWeights (rng, weights, count, total);
    return picked >= 0 ? picked : count - 1;
}

inline int pickWeightedIndex (Pcg32& rng, const std::vector<float>& weights) noexcept
{
    return pickWeightedIndex (rng, weights.data(), (int) weights.size());
}

} // namespace zabo
