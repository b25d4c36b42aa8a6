/*
 * Tests for the Pcg32 generator: fixed outputs for known seeds, which draws leave the state
 * untouched, and that bounded and weighted picks stay in range.
 */
#include "Pcg32.h"

#include <gtest/gtest.h>

using namespace zabo;

// Any change to seeding, the state step or the float conversion breaks these fixed values.
TEST (Pcg32, KnownSequences)
{
    Pcg32 a;
    a.seed (1);
    EXPECT_EQ (a.state, 0x9D0315400AD203CEULL);
    EXPECT_EQ (a.nextU32(), 3355653132u);
    EXPECT_EQ (a.nextU32(), 2397455696u);
    EXPECT_EQ (a.nextU32(), 2085876682u);

    Pcg32 f;
    f.seed (1);
    EXPECT_EQ (f.nextFloat(), 0.7812988758087158f);

    Pcg32 b;
    b.seed (42);
    EXPECT_EQ (b.nextU32(), 929207441u);
    EXPECT_EQ (b.nextU32(), 4280845002u);
    EXPECT_EQ (b.nextU32(), 670456523u);
}

TEST (Pcg32, DrawsThatConsumeNothing)
{
    Pcg32 g;
    g.seed (7);
    const auto start = g.state;

    // Degenerate draws (empty range, certain outcomes, all-zero or empty weights) return without
    // advancing the state.
    EXPECT_EQ (g.bounded (0), 0u);
    EXPECT_FALSE (g.chance (0.0f));
    EXPECT_TRUE (g.chance (1.0f));
    const float zeros[] = { 0.0f, 0.0f };
    EXPECT_EQ (pickWeightedIndex (g, zeros, 2), -1);
    EXPECT_EQ (pickWeightedIndex (g, zeros, 0), -1);
    EXPECT_EQ (g.state, start);

    // A range of one still spends a draw.
    EXPECT_EQ (g.bounded (1), 0u);
    EXPECT_NE (g.state, start);

    Pcg32 h;
    h.seed (7);
    // An uncertain chance costs exactly one nextU32.
    h.chance (0.5f);
    Pcg32 once;
    once.seed (7);
    once.nextU32();
    EXPECT_EQ (h.state, once.state);
}

TEST (Pcg32, BoundedAndWeightedStayInRange)
{
    Pcg32 g;
    g.seed (123);

    for (uint32_t n : { 1u, 2u, 3u, 7u, 13u, 1000u, 0x80000001u })
        for (int i = 0; i < 200; ++i)
            EXPECT_LT (g.bounded (n), n);

    // A zero weight is never picked; a lone positive weight always is.
    const float w[] = { 0.0f, 1.0f, 0.0f, 3.0f };
    int counts[4] = {};
    for (int i = 0; i < 4000; ++i)
        ++counts[pickWeightedIndex (g, w, 4)];
    EXPECT_EQ (counts[0], 0);
    EXPECT_EQ (counts[2], 0);
    // Weights 1 and 3 out of 4 give index 3 about three picks in four.
    EXPECT_NEAR (counts[3] / 4000.0, 0.75, 0.04);
}
