#pragma once

// Small readers of a written line shared by the style tests.

#include "BasslineGenerator.h"

#include <vector>

namespace zabo::test
{

/** A note's sixteenth step within the line; the swing delay is always below one step. */
inline int32_t stepOf (const GeneratedNote& n) { return n.startTick / ticksPerStep; }

struct StepPitch
{
    int32_t step, pitch;
    bool operator== (const StepPitch& o) const { return step == o.step && pitch == o.pitch; }
};

/** The steps (within the bar) and pitches of one bar of a line. */
inline std::vector<StepPitch> barContent (const Pattern& p, int32_t bar)
{
    std::vector<StepPitch> out;
    for (const auto& n : p.notes)
        if (stepOf (n) / 16 == bar)
            out.push_back ({ stepOf (n) % 16, n.pitch });
    return out;
}

inline std::vector<int32_t> velocitiesOfBar (const Pattern& p, int32_t bar)
{
    std::vector<int32_t> out;
    for (const auto& n : p.notes)
        if (stepOf (n) / 16 == bar)
            out.push_back (n.velocity);
    return out;
}

/** Two notes one swung sixteenth apart with different pitches: the only pairs that may glide. */
inline bool isSlideCandidate (const GeneratedNote& before, const GeneratedNote& after, int32_t swing)
{
    const auto d = after.startTick - before.startTick;
    return (d == ticksPerStep + swing || d == ticksPerStep - swing) && after.pitch != before.pitch;
}

} // namespace zabo::test
