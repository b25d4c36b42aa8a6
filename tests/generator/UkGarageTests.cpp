#include "generator/BasslineGenerator.h"
#include "generator/Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace zabo;

namespace
{

// Lengths (in sixteenths) a note may take instead of its whole gap, by the gap in sixteenths (1..8+).
const std::vector<std::vector<double>> kLengthMenu {
    {},
    { 0.5 },
    { 1.0, 1.5 },
    { 2.0, 1.0, 2.5 },
    { 3.0, 2.0, 3.5 },
    { 3.0, 1.0 },
    { 3.0, 4.0, 2.0 },
    { 3.0, 4.0, 2.0 },
    { 4.0, 2.0, 6.0, 3.0 },
};

constexpr int kMaxPoolSize = 9;   // root, both octaves and six passes

struct Row
{
    float density, length, slide, swing;
    int32_t octaves, scale, key, baseNote, bars;
    bool pitchesClamp;   // base note + key + offset leaves 0..127, so offsets cannot be read back
};

struct Cell { int32_t step, pitch; bool operator== (const Cell& o) const { return step == o.step && pitch == o.pitch; } };
using Bar = std::vector<Cell>;

std::vector<Bar> barsOf (const Pattern& p, int32_t swing)
{
    std::vector<Bar> bars ((size_t) p.bars);

    for (const auto& n : p.notes)
    {
        const int32_t globalStep = n.startTick / ticksPerStep;
        EXPECT_EQ (n.startTick, globalStep * ticksPerStep + (globalStep % 2 != 0 ? swing : 0));
        bars[(size_t) (globalStep / 16)].push_back ({ globalStep % 16, n.pitch });
    }

    return bars;
}

/** The lengths a note may end with: the whole gap or a menu length, cut for a repeated pitch,
    stretched into a following slide, then kept inside the line. */
std::set<int32_t> allowedLengths (const Pattern& p, size_t i)
{
    const auto& notes = p.notes;
    const int32_t start = notes[i].startTick;
    const bool last = i + 1 == notes.size();
    const int32_t gap = (last ? p.lengthTicks : notes[i + 1].startTick) - start;
    const int32_t g = std::max (gap, 120);
    const int32_t k = std::min (8, std::max (1, (int32_t) std::lround (g / 240.0)));

    std::set<int32_t> lengths { g };

    for (double v : kLengthMenu[(size_t) k])
        lengths.insert (std::max (120, std::min ((int32_t) std::lround (v * 240.0), g)));

    std::set<int32_t> result;

    for (int32_t len : lengths)
    {
        if (! last)
        {
            const int32_t cap = notes[i].pitch == notes[i + 1].pitch ? gap - 2 : gap;
            len = std::min (len, std::max (cap, 1));

            if (notes[i + 1].slide)
                len = std::max (len, gap + 24);
        }

        result.insert (std::max (15, std::min (len, p.lengthTicks - start)));
    }

    return result;
}

} // namespace

TEST (UkGarage, LinesKeepTheirShapeOverSeedsAndSettings)
{
    const Row rows[] = {
        // density length slide swing  oct scale key base bars  clamps
        { 0.5f,  0.35f, 0.25f, 0.0f,   2,  0,    0,  48,  4,    false },
        { 0.0f,  0.0f,  0.0f,  0.0f,   1,  4,    5,  36,  4,    false },
        { 1.0f,  1.0f,  1.0f,  0.5f,   3,  5,    11, 36,  4,    false },
        { 0.3f,  0.6f,  0.5f,  1.0f,   2,  1,    3,  24,  2,    false },
        { 0.8f,  0.2f,  1.0f,  0.25f,  1,  2,    7,  60,  4,    false },
        { 0.65f, 0.9f,  0.0f,  0.7f,   3,  3,    9,  48,  1,    false },
        { 0.45f, 0.5f,  1.0f,  0.1f,   3,  0,    0,  0,   4,    true  },
        { 0.9f,  0.75f, 0.6f,  0.0f,   3,  5,    11, 96,  4,    true  },
    };

    constexpr int32_t seedCount = 250;
    int fourBarLines = 0, lastBarRepeatsSecond = 0, secondBarAnswers = 0;

    for (size_t r = 0; r < std::size (rows); ++r)
    {
        const auto& row = rows[r];
        const int32_t swing = BasslineGenerator::swingTicks (row.swing);
        const int32_t root = row.baseNote + row.key;

        for (int32_t seed = 1; seed <= seedCount; ++seed)
        {
            SCOPED_TRACE (testing::Message() << "row " << r << " seed " << seed);

            GeneratorParams params;
            params.genre = 5;
            params.density = row.density;
            params.length = row.length;
            params.slide = row.slide;
            params.swing = row.swing;
            params.octaves = row.octaves;
            params.scale = row.scale;
            params.key = row.key;
            params.baseNote = row.baseNote;
            params.bars = row.bars;
            params.seed = seed;

            const auto p = BasslineGenerator::generate (params);
            ASSERT_FALSE (p.notes.empty());

            // The rules every genre keeps (the grid, velocities, offsets by octave span on the
            // scale, the order, slides and the glide's overlap) are checked for all genres at once
            // (GenreRuleTests.cpp).
            std::set<int32_t> lineOffsets;

            for (size_t i = 0; i < p.notes.size(); ++i)
            {
                const auto& n = p.notes[i];

                // Lengths follow the gap menu, and a repeated pitch is re-struck.
                EXPECT_EQ (allowedLengths (p, i).count (n.lengthTicks), 1u) << "note " << i << " length " << n.lengthTicks;

                if (i + 1 < p.notes.size() && p.notes[i + 1].pitch == n.pitch)
                {
                    EXPECT_LE (n.startTick + n.lengthTicks, p.notes[i + 1].startTick - 2);
                }

                if (! row.pitchesClamp)
                    lineOffsets.insert (n.pitch - root);
            }

            EXPECT_LE ((int) lineOffsets.size(), kMaxPoolSize);

            const auto bars = barsOf (p, swing);

            for (const auto& bar : bars)
            {
                ASSERT_FALSE (bar.empty());
                EXPECT_TRUE (bar.front().step == 0 || bar.front().step == 3 || bar.front().step == 4) << bar.front().step;
            }

            // The first bar is always freshly written: its walk moves in gaps of at most 8 (9 after a
            // weak landing), and only a pickup on 14, after at most five onsets ending by step 12, jumps further.
            const auto& a = bars[0];

            for (size_t i = 1; i < a.size(); ++i)
                if (a[i].step - a[i - 1].step > 9)
                {
                    EXPECT_EQ (i + 1, a.size());
                    EXPECT_EQ (a[i].step, 14);
                    EXPECT_LE (a.size(), 6u);
                }

            // Its palette: at most four plain entries besides the root, and one octave at most.
            if (! row.pitchesClamp)
            {
                std::set<int32_t> plain;
                bool up = false, down = false;

                for (const auto& c : a)
                {
                    const int32_t offset = c.pitch - root;
                    up = up || offset == 12;
                    down = down || offset == -12;

                    if (offset != 0 && offset != 12 && offset != -12)
                        plain.insert (offset);
                }

                EXPECT_LE (plain.size(), 4u);
                EXPECT_FALSE (up && down);
            }

            if (row.bars == 4)
            {
                // A X A X, A B A B or A B A D: bar 3 is bar 1 again, and no bar repeats the one before it.
                EXPECT_EQ (bars[2], bars[0]);

                if (! row.pitchesClamp)
                {
                    for (size_t b = 1; b < 4; ++b)
                        EXPECT_FALSE (bars[b] == bars[b - 1]) << "bar " << b;
                }

                ++fourBarLines;
                lastBarRepeatsSecond += bars[3] == bars[1] ? 1 : 0;

                Bar firstHalf0, firstHalf1;
                std::copy_if (bars[0].begin(), bars[0].end(), std::back_inserter (firstHalf0), [] (const Cell& c) { return c.step < 8; });
                std::copy_if (bars[1].begin(), bars[1].end(), std::back_inserter (firstHalf1), [] (const Cell& c) { return c.step < 8; });
                secondBarAnswers += firstHalf0 == firstHalf1 ? 1 : 0;

                // Shorter lines are the start of the longer one: same steps, pitches and velocities.
                for (int32_t shorter : { 1, 2 })
                {
                    auto sp = params;
                    sp.bars = shorter;
                    const auto s = BasslineGenerator::generate (sp);
                    const size_t count = (size_t) std::count_if (p.notes.begin(), p.notes.end(),
                        [&] (const GeneratedNote& n) { return n.startTick < s.lengthTicks; });
                    ASSERT_EQ (s.notes.size(), count);

                    for (size_t i = 0; i < count; ++i)
                    {
                        EXPECT_EQ (s.notes[i].startTick, p.notes[i].startTick);
                        EXPECT_EQ (s.notes[i].pitch, p.notes[i].pitch);
                        EXPECT_EQ (s.notes[i].velocity, p.notes[i].velocity);
                    }
                }
            }
        }
    }

    // The forms' shares: A X A X and A B A B (about three lines in four) end on the second bar
    // again; the second bar keeps the first bar's first half in about two lines in three (an
    // answer, unless the line is A X A X and X changed a note of that half).
    const double repeatShare = (double) lastBarRepeatsSecond / fourBarLines;
    const double answerShare = (double) secondBarAnswers / fourBarLines;
    EXPECT_GT (repeatShare, 0.62);
    EXPECT_LT (repeatShare, 0.86);
    EXPECT_GT (answerShare, 0.58);
    EXPECT_LT (answerShare, 0.8);
}
