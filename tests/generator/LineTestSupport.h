#pragma once

// Small readers of a written line shared by the style tests.

#include "BasslineGenerator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zabo::test
{

/** The settings of a line, for the trace of a failing check. */
inline std::string describe (const GeneratorParams& p)
{
    std::ostringstream s;
    s << "seed " << p.seed << " density " << p.density << " key " << p.key << " scale " << p.scale
      << " octaves " << p.octaves << " slide " << p.slide << " bars " << p.bars << " swing " << p.swing
      << " length " << p.length << " baseNote " << p.baseNote;
    return s.str();
}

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

/** The form A B A C of the same settings at 1, 2 and 4 bars: the first bars agree whatever the bar
    count, A returns as bar 3, and C keeps B's rhythm. */
inline void expectFormABAC (const Pattern& one, const Pattern& two, const Pattern& four)
{
    EXPECT_EQ (barContent (one, 0), barContent (two, 0));
    EXPECT_EQ (velocitiesOfBar (one, 0), velocitiesOfBar (two, 0));
    EXPECT_EQ (barContent (two, 0), barContent (four, 0));
    EXPECT_EQ (barContent (two, 1), barContent (four, 1));
    EXPECT_EQ (barContent (four, 2), barContent (four, 0));

    const auto barB = barContent (four, 1);
    const auto barC = barContent (four, 3);
    ASSERT_EQ (barB.size(), barC.size());
    for (size_t i = 0; i < barB.size(); ++i)
        EXPECT_EQ (barB[i].step, barC[i].step);
}

} // namespace zabo::test
