#include "generator/BasslineGenerator.h"
#include "generator/Vocabulary.h"

#include "LineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace zabo;

namespace
{
    // The rhythm cells of the genre: half-bar steps and their weights.
    struct Cell
    {
        std::vector<int32_t> steps;
        double weight;
    };

    const std::vector<Cell> cells {
        { { 2 }, 3.6 },            { { 3 }, 3.6 },          { { 2, 4 }, 0.9 },
        { { 0, 6 }, 16.1 },        { { 0, 2, 6 }, 8.9 },    { { 0, 3, 6 }, 41.1 },
        { { 2, 4, 6 }, 4.5 },      { { 0, 2, 4, 6 }, 3.6 }, { { 0, 3, 5, 7 }, 7.1 },
        { { 0, 3, 6, 7 }, 1.8 },   { { 0, 2, 4, 7 }, 1.8 }, { { 0, 3, 4, 6 }, 1.8 },
        { { 0, 2, 4, 6, 7 }, 1.8 }, { { 0, 1, 2, 3, 4, 6, 7 }, 3.6 },
    };

    int cellIndexOf (const std::vector<int32_t>& steps)
    {
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].steps == steps)
                return (int) i;

        return -1;
    }

    GeneratorParams latinParams (int32_t seed)
    {
        GeneratorParams p;
        p.genre = 1;
        p.seed = seed;
        return p;
    }

    int32_t stepOfTick (int32_t tick) { return tick / ticksPerStep; }

    /** (step within the bar, pitch) of every note of bar b. */
    std::vector<std::pair<int32_t, int32_t>> barContent (const Pattern& p, int32_t b)
    {
        std::vector<std::pair<int32_t, int32_t>> bar;

        for (const auto& n : p.notes)
            if (n.startTick / ticksPerBar == b)
                bar.emplace_back (stepOfTick (n.startTick) - 16 * b, n.pitch);

        return bar;
    }
} // namespace

// The first half of the first bar is always the first rhythm cell, so over many seeds its
// figures turn up in proportion to the cell weights, each divided by (d * 1.6 * d + 1), d the
// distance of the cell's onset count from the count that the density asks for.
TEST (LatinTechHouse, RhythmCellsFollowTheirWeightsAtEveryDensity)
{
    struct Row
    {
        float density;
        int count;              // onsets asked for
        double total;           // the sum of the divided weights
        int namedCell;
        double namedWeight;     // one divided weight, as a second known answer
    };

    const Row rows[] {
        { 0.0f, 1, 22.28, 3, 6.19 },
        { 0.0f, 1, 22.28, 5, 5.55 },
        { 0.5f, 4, 40.75, 5, 15.81 },
        { 1.0f, 7, 7.48, 13, 3.6 },
    };

    constexpr int lines = 20000;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "density " << row.density << " cell " << row.namedCell);

        std::vector<double> expected;
        double total = 0.0;

        for (const auto& c : cells)
        {
            const double d = std::abs ((int) c.steps.size() - row.count);
            expected.push_back (c.weight / (d * 1.6 * d + 1.0));
            total += expected.back();
        }

        EXPECT_NEAR (total, row.total, 0.01);
        EXPECT_NEAR (expected[(size_t) row.namedCell], row.namedWeight, 0.01);

        std::vector<int> seen (cells.size(), 0);

        for (int seed = 1; seed <= lines; ++seed)
        {
            auto params = latinParams (seed);
            params.density = row.density;
            params.bars = 1;
            const auto line = BasslineGenerator::writeLatinTechHouse (params);

            std::vector<int32_t> firstHalf;
            for (const auto& n : line.notes)
                if (n.startTick < ticksPerBar / 2)
                    firstHalf.push_back (stepOfTick (n.startTick));

            const auto index = cellIndexOf (firstHalf);
            ASSERT_GE (index, 0) << "seed " << seed;
            ++seen[(size_t) index];
        }

        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_NEAR (seen[i] / (double) lines, expected[i] / total, 0.012) << "cell " << i;
    }
}

// Over many seeds and settings every line keeps the genre's form: onsets from the rhythm cells,
// every later bar the base bar or a motif played in both halves, pitches within one octave span,
// lengths around an eighth trimmed before the next onset, and slides wherever the amount allows.
TEST (LatinTechHouse, LinesKeepTheirFormOverSeedsAndSettings)
{
    struct Row
    {
        float density, length, slide, swing;
        int32_t bars, octaves, scale, key, baseNote;
    };

    const Row rows[] {
        { 0.0f, 0.0f, 0.0f, 0.0f, 1, 1, 0, 0, 48 },
        { 0.5f, 0.35f, 0.25f, 0.0f, 2, 2, 1, 5, 36 },
        { 1.0f, 1.0f, 1.0f, 0.5f, 4, 3, 4, 11, 24 },
        { 0.3f, 0.6f, 1.0f, 0.0f, 4, 1, 5, 3, 60 },
        { 0.8f, 0.0f, 0.5f, 1.0f, 2, 2, 3, 7, 48 },
        { 0.46f, 0.2f, 1.0f, 0.25f, 4, 2, 2, 9, 36 },
    };

    for (const auto& row : rows)
    {
        const int32_t root = row.baseNote + row.key;
        const int32_t lo = std::max (120, (int32_t) std::floor ((1.0 - row.length / 2.0) * 480.0) - 1);
        const int32_t hi = (int32_t) std::ceil ((1.0 + row.length / 2.0) * 480.0) + 1;
        int slides = 0;

        for (int k = 0; k < 400; ++k)
        {
            auto params = latinParams (1 + (k * 7919) % 999999);
            params.density = row.density;
            params.length = row.length;
            params.slide = row.slide;
            params.swing = row.swing;
            params.bars = row.bars;
            params.octaves = row.octaves;
            params.scale = row.scale;
            params.key = row.key;
            params.baseNote = row.baseNote;

            SCOPED_TRACE (testing::Message() << "density " << row.density << " bars " << row.bars
                                             << " seed " << params.seed);

            const auto line = BasslineGenerator::writeLatinTechHouse (params);
            ASSERT_FALSE (line.notes.empty());

            // The rules every genre keeps (the grid, velocities, the scale and its offsets, the
            // order, slides) are checked for all genres at once (GenreRuleTests.cpp).
            const auto& notes = line.notes;
            int32_t lowest = 1000, highest = -1000;

            for (size_t i = 0; i < notes.size(); ++i)
            {
                const auto& n = notes[i];
                const auto offset = n.pitch - root;
                lowest = std::min (lowest, offset);
                highest = std::max (highest, offset);
                slides += n.slide ? 1 : 0;

                const bool last = i + 1 == notes.size();

                if (last || ! notes[i + 1].slide)
                {
                    const auto room = last ? line.lengthTicks - n.startTick : notes[i + 1].startTick - n.startTick - 1;
                    ASSERT_LE (n.lengthTicks, room);
                    ASSERT_LE (n.lengthTicks, hi);
                    ASSERT_TRUE (n.lengthTicks >= lo || n.lengthTicks == room) << n.lengthTicks;
                }
            }

            ASSERT_LE (highest - lowest, 12);

            // Both halves of the base bar are rhythm cells; every later bar is the base bar or a
            // fresh motif on the first cell, played in both halves.
            const auto base = barContent (line, 0);
            std::vector<int32_t> firstSteps, secondSteps;

            for (const auto& note : base)
                (note.first < 8 ? firstSteps : secondSteps).push_back (note.first % 8);

            ASSERT_GE (cellIndexOf (firstSteps), 0);
            ASSERT_GE (cellIndexOf (secondSteps), 0);

            for (int32_t b = 1; b < row.bars; ++b)
            {
                const auto bar = barContent (line, b);

                if (bar == base)
                    continue;

                ASSERT_EQ (bar.size(), 2 * firstSteps.size()) << "bar " << b;

                for (size_t j = 0; j < firstSteps.size(); ++j)
                {
                    const auto h = firstSteps.size();
                    ASSERT_EQ (bar[j].first, firstSteps[j]) << "bar " << b;
                    ASSERT_EQ (bar[j + h].first, bar[j].first + 8) << "bar " << b;
                    ASSERT_EQ (bar[j + h].second, bar[j].second) << "bar " << b;
                }
            }

            // The first bar's notes are drawn before anything of the later bars, so a one-bar
            // line starts like a longer one; the slide draws come after all notes, so slides
            // (and the lengths before them) match only when the slide amount draws nothing.
            if (row.bars > 1)
            {
                params.bars = 1;
                const auto shortLine = BasslineGenerator::writeLatinTechHouse (params);
                ASSERT_EQ (shortLine.notes.size(), base.size());

                for (size_t i = 0; i < shortLine.notes.size(); ++i)
                {
                    auto a = shortLine.notes[i];
                    auto b = notes[i];
                    if (i + 1 == shortLine.notes.size())
                        a.lengthTicks = b.lengthTicks = 0;

                    if (row.slide > 0.0f && row.slide < 1.0f)
                    {
                        a.lengthTicks = b.lengthTicks = 0;
                        a.slide = b.slide = false;
                    }

                    ASSERT_EQ (a, b) << "note " << i;
                }
            }
        }

        if (row.slide > 0.0f)
        {
            EXPECT_GT (slides, 0) << "density " << row.density;
        }
    }
}
