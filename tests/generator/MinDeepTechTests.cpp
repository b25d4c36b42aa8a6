#include "generator/BasslineGenerator.h"
#include "generator/Vocabulary.h"

#include "LineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zabo;

namespace
{
    // The genre's onset weights for steps 0..15.
    const double stepWeights[16] = { 1.0, 0.18, 0.4, 0.48, 0.48, 0.32, 0.66, 0.73,
                                     0.25, 0.49, 0.51, 0.18, 0.34, 0.36, 0.57, 0.39 };

    /** Adds to inclusion[s] the chance that step s is among `picks` steps drawn one by one,
        without replacement, in proportion to the weights still left. */
    void addInclusion (std::vector<double>& inclusion, std::vector<bool>& taken, int picks,
                       double probability, double weightLeft)
    {
        if (picks == 0)
            return;

        for (int s = 0; s < 16; ++s)
        {
            if (taken[(size_t) s])
                continue;

            const double p = probability * stepWeights[s] / weightLeft;
            inclusion[(size_t) s] += p;
            taken[(size_t) s] = true;
            addInclusion (inclusion, taken, picks - 1, p, weightLeft - stepWeights[s]);
            taken[(size_t) s] = false;
        }
    }

    GeneratorParams mdtParams (int32_t seed)
    {
        GeneratorParams p;
        p.genre = 2;
        p.seed = seed;
        return p;
    }

    int32_t stepOfTick (int32_t tick) { return tick / ticksPerStep; }

    /** (step within the bar, pitch) of every note of bar b, in line order. */
    std::vector<std::pair<int32_t, int32_t>> barContent (const Pattern& p, int32_t b)
    {
        std::vector<std::pair<int32_t, int32_t>> bar;

        for (const auto& n : p.notes)
            if (n.startTick / ticksPerBar == b)
                bar.emplace_back (stepOfTick (n.startTick) - 16 * b, n.pitch);

        return bar;
    }

    std::vector<int32_t> stepsOf (const std::vector<std::pair<int32_t, int32_t>>& bar)
    {
        std::vector<int32_t> steps;
        for (const auto& note : bar)
            steps.push_back (note.first);
        return steps;
    }

    /** How many of `part`'s steps (counted with repeats) `whole` cannot account for. */
    size_t stepsOutside (std::vector<int32_t> part, std::vector<int32_t> whole)
    {
        std::sort (part.begin(), part.end());
        std::sort (whole.begin(), whole.end());
        std::vector<int32_t> rest;
        std::set_difference (part.begin(), part.end(), whole.begin(), whole.end(), std::back_inserter (rest));
        return rest.size();
    }
} // namespace

// At density 0 the first bar holds three or four onsets, each half the time, drawn without
// replacement by the step weights: over many seeds each step turns up as often as that
// sampling predicts (the downbeat most, steps 1 and 11 least).
TEST (MinDeepTech, OnsetsOfTheFirstBarFollowTheStepWeights)
{
    double total = 0.0;
    for (auto w : stepWeights)
        total += w;

    std::vector<double> expected3 (16, 0.0), expected4 (16, 0.0);
    std::vector<bool> taken (16, false);
    addInclusion (expected3, taken, 3, 1.0, total);
    addInclusion (expected4, taken, 4, 1.0, total);

    constexpr int lines = 20000;
    std::vector<int> seen (16, 0);
    int threes = 0;

    for (int seed = 1; seed <= lines; ++seed)
    {
        auto params = mdtParams (seed);
        params.density = 0.0f;
        params.bars = 1;
        const auto bar = stepsOf (barContent (BasslineGenerator::writeMinDeepTech (params), 0));

        ASSERT_TRUE (bar.size() == 3 || bar.size() == 4) << "seed " << seed;
        threes += bar.size() == 3 ? 1 : 0;

        for (auto s : bar)
            ++seen[(size_t) s];
    }

    EXPECT_NEAR (threes / (double) lines, 0.5, 0.015);

    for (int s = 0; s < 16; ++s)
        EXPECT_NEAR (seen[(size_t) s] / (double) lines, 0.5 * expected3[(size_t) s] + 0.5 * expected4[(size_t) s], 0.015)
            << "step " << s;
}

// Over many seeds and settings every line keeps the genre's form: A B, or A B A C with C a
// thinned B; B is A thinned and re-pitched plus at most one extra onset, which may share a step
// (the first of the two notes is then one tick long); lengths around 420 ticks trimmed before the
// next onset; slides wherever the amount allows.
TEST (MinDeepTech, LinesKeepTheirFormOverSeedsAndSettings)
{
    struct Row
    {
        float density, length, slide, swing;
        int32_t bars, scale, key, baseNote;
        size_t fewest, most;        // onsets of the first bar
    };

    const Row rows[] {
        { 0.0f, 0.0f, 0.0f, 0.0f, 1, 0, 0, 48, 3, 4 },
        { 0.25f, 0.35f, 0.25f, 0.0f, 2, 1, 5, 36, 5, 6 },
        { 0.5f, 1.0f, 1.0f, 0.5f, 4, 4, 11, 24, 7, 8 },
        { 1.0f, 0.6f, 1.0f, 0.0f, 4, 5, 3, 60, 10, 11 },
        { 0.8f, 0.0f, 0.5f, 1.0f, 2, 3, 7, 48, 9, 10 },
        { 0.6f, 0.2f, 1.0f, 0.25f, 4, 2, 9, 36, 7, 8 },
    };

    for (const auto& row : rows)
    {
        const int32_t lo = std::max (120, (int32_t) std::floor ((1.0 - row.length / 2.0) * 420.0) - 1);
        const int32_t hi = (int32_t) std::ceil ((1.0 + row.length / 2.0) * 420.0) + 1;
        int slides = 0, sharedStarts = 0;

        for (int k = 0; k < 400; ++k)
        {
            auto params = mdtParams (1 + (k * 7919) % 999999);
            params.density = row.density;
            params.length = row.length;
            params.slide = row.slide;
            params.swing = row.swing;
            params.bars = row.bars;
            params.scale = row.scale;
            params.key = row.key;
            params.baseNote = row.baseNote;

            SCOPED_TRACE (testing::Message() << "density " << row.density << " bars " << row.bars
                                             << " seed " << params.seed);

            const auto line = BasslineGenerator::writeMinDeepTech (params);

            // The rules every genre keeps (the grid, velocities, the scale and its offsets, the
            // order, slides) are checked for all genres at once (GenreRuleTests.cpp).
            const auto& notes = line.notes;

            for (size_t i = 0; i < notes.size(); ++i)
            {
                const auto& n = notes[i];
                slides += n.slide ? 1 : 0;

                const bool last = i + 1 == notes.size();

                if (! last && notes[i + 1].startTick == n.startTick)
                {
                    ASSERT_EQ (n.lengthTicks, 15);      // two notes on one step: the first is a tick
                    ++sharedStarts;
                }
                else if (last || ! notes[i + 1].slide)
                {
                    const auto room = last ? line.lengthTicks - n.startTick : notes[i + 1].startTick - n.startTick - 1;
                    ASSERT_LE (n.lengthTicks, room);
                    ASSERT_LE (n.lengthTicks, hi);
                    ASSERT_TRUE (n.lengthTicks >= lo || n.lengthTicks == room) << n.lengthTicks;
                }
            }

            // A has `fewest`..`most` distinct onsets; B is A thinned plus at most one extra
            // onset; bar 3 repeats A exactly; C is B or B thinned.
            const auto a = barContent (line, 0);
            const auto stepsA = stepsOf (a);
            ASSERT_TRUE (a.size() >= row.fewest && a.size() <= row.most) << a.size();
            ASSERT_TRUE (std::adjacent_find (stepsA.begin(), stepsA.end()) == stepsA.end());

            if (row.bars >= 2)
            {
                const auto stepsB = stepsOf (barContent (line, 1));
                ASSERT_LE (stepsOutside (stepsB, stepsA), 1u);
            }

            if (row.bars == 4)
            {
                ASSERT_EQ (barContent (line, 2), a);
                ASSERT_EQ (stepsOutside (stepsOf (barContent (line, 3)), stepsOf (barContent (line, 1))), 0u);

                // A and B are drawn before the choice of C, so they match the two-bar line's.
                params.bars = 2;
                const auto twoBars = BasslineGenerator::writeMinDeepTech (params);
                ASSERT_EQ (barContent (twoBars, 0), a);
                ASSERT_EQ (barContent (twoBars, 1), barContent (line, 1));
            }

            // A one-bar line still draws B and the extra note before it writes its notes, so it
            // starts like the two-bar line; the slide draws come after all notes, so slides (and
            // the lengths before them) match only when the slide amount draws nothing.
            if (row.bars == 2)
            {
                params.bars = 1;
                const auto oneBar = BasslineGenerator::writeMinDeepTech (params);
                ASSERT_EQ (oneBar.notes.size(), a.size());

                for (size_t i = 0; i < oneBar.notes.size(); ++i)
                {
                    auto x = oneBar.notes[i];
                    auto y = notes[i];
                    if (i + 1 == oneBar.notes.size())
                        x.lengthTicks = y.lengthTicks = 0;

                    if (row.slide > 0.0f && row.slide < 1.0f)
                    {
                        x.lengthTicks = y.lengthTicks = 0;
                        x.slide = y.slide = false;
                    }

                    ASSERT_EQ (x, y) << "note " << i;
                }
            }
        }

        if (row.slide > 0.0f)
        {
            EXPECT_GT (slides, 0) << "density " << row.density;
        }
        if (row.bars > 1)
        {
            EXPECT_GT (sharedStarts, 0) << "density " << row.density;
        }
    }
}
