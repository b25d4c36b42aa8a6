#include "BasslineGenerator.h"
#include "Vocabulary.h"
#include "LineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

using namespace zabo;

namespace
{
    struct Expected
    {
        int32_t start, length, pitch, velocity;
        bool slide;
    };

    /** One bar of a written line: step within the bar -> pitch. */
    using Bar = std::map<int32_t, int32_t>;

    GeneratorParams techHouse (int32_t seed, float density, int32_t bars)
    {
        GeneratorParams p;
        p.genre = 0;
        p.seed = seed;
        p.density = density;
        p.bars = bars;
        return p;
    }

    // The writer's clamps after the raw length: at least 30, at most to the end of the line, at least 15.
    int64_t fitLength (int64_t raw, int64_t start, int64_t lineLength)
    {
        return std::max<int64_t> (15, std::min (std::max<int64_t> (raw, 30), lineLength - start));
    }
}

// Saved rolls keep only the seed and the settings, so a line must never change once released.
// These two lines were checked note for note against a separate model of the writer.
TEST (TechHouse, KnownLinesStayBitExact)
{
    const GeneratorParams defaults;

    const Expected defaultLine[] = {
        { 240, 264, 48, 94, false },  { 480, 222, 60, 108, true },  { 720, 285, 60, 86, false },
        { 1200, 264, 67, 90, false }, { 1440, 216, 60, 108, true }, { 1680, 610, 60, 87, false },
        { 3120, 218, 60, 91, false }, { 3360, 217, 60, 115, false }, { 3600, 233, 48, 85, false },
        { 4080, 222, 48, 92, false }, { 4320, 217, 60, 111, false }, { 4560, 266, 60, 87, false },
        { 5040, 219, 67, 87, false }, { 5280, 220, 60, 114, false }, { 5520, 378, 60, 91, false },
        { 7200, 220, 60, 118, false }, { 7440, 158, 53, 86, false },
    };

    GeneratorParams busy;
    busy.seed = 424242;
    busy.density = 0.7f;
    busy.key = 5;
    busy.scale = 3;
    busy.octaves = 3;
    busy.slide = 0.6f;
    busy.bars = 4;
    busy.swing = 0.4f;
    busy.length = 0.8f;
    busy.baseNote = 36;

    const Expected busyLine[] = {
        { 304, 200, 41, 93, false },   { 480, 368, 67, 109, true },   { 960, 236, 41, 93, false },
        { 1264, 200, 41, 91, false },  { 1440, 240, 48, 116, true },  { 1920, 273, 48, 86, false },
        { 2224, 159, 48, 92, false },  { 2400, 281, 48, 117, false }, { 2704, 298, 48, 87, false },
        { 3184, 159, 67, 84, false },  { 3360, 328, 64, 116, false }, { 3664, 356, 48, 90, true },
        { 4144, 200, 41, 87, false },  { 4320, 247, 67, 113, true },  { 4800, 251, 41, 87, false },
        { 5104, 164, 41, 82, false },  { 5280, 334, 48, 106, false }, { 5760, 261, 48, 83, false },
        { 6064, 162, 48, 93, false },  { 6240, 277, 48, 111, false }, { 6544, 252, 48, 87, false },
        { 7024, 162, 67, 85, false },  { 7200, 256, 64, 108, false }, { 7504, 243, 48, 83, false },
        { 7984, 200, 41, 89, false },  { 8160, 352, 67, 117, true },  { 8640, 265, 41, 94, false },
        { 8944, 169, 41, 91, false },  { 9120, 311, 48, 113, false }, { 9600, 283, 48, 83, false },
        { 9904, 167, 48, 84, false },  { 10080, 236, 48, 112, false }, { 10384, 287, 48, 94, false },
        { 10864, 200, 67, 83, false }, { 11040, 328, 64, 115, true }, { 11344, 300, 48, 93, true },
        { 11824, 160, 41, 92, false }, { 12000, 335, 67, 118, false }, { 12480, 249, 41, 88, false },
        { 12784, 200, 41, 93, false }, { 12960, 394, 48, 108, true }, { 13744, 161, 48, 90, false },
        { 13920, 231, 48, 107, false }, { 14224, 165, 48, 92, false }, { 14400, 263, 67, 87, false },
        { 14704, 168, 67, 83, false }, { 14880, 269, 67, 117, false }, { 15184, 139, 41, 86, false },
    };

    const struct { const char* name; GeneratorParams params; const Expected* notes; size_t count; } lines[] = {
        { "defaults", defaults, defaultLine, std::size (defaultLine) },
        { "busy four bars", busy, busyLine, std::size (busyLine) },
    };

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line.name);
        const auto pattern = BasslineGenerator::generate (line.params);
        ASSERT_EQ (pattern.notes.size(), line.count);

        for (size_t i = 0; i < line.count; ++i)
        {
            const auto& n = pattern.notes[i];
            const auto& e = line.notes[i];
            EXPECT_EQ (n.startTick, e.start) << "note " << i;
            EXPECT_EQ (n.lengthTicks, e.length) << "note " << i;
            EXPECT_EQ (n.pitch, e.pitch) << "note " << i;
            EXPECT_EQ (n.velocity, e.velocity) << "note " << i;
            EXPECT_EQ (n.slide, e.slide) << "note " << i;
            EXPECT_FALSE (n.pinned);
        }
    }
}

// The same guard over four hundred lines across every setting, folded into one FNV-1a value
// (taken from the same separate model). A change here with the two lines above intact points at
// a path they do not take: one octave, the octave lift, the extra 12, the top-octave step.
TEST (TechHouse, FourHundredLinesStayBitExact)
{
    const float densities[] = { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f };
    const float lengths[]   = { 0.0f, 0.35f, 1.0f };
    const float swings[]    = { 0.0f, 0.3f, 1.0f };
    const float slides[]    = { 0.0f, 0.25f, 0.7f, 1.0f };

    uint64_t hash = 14695981039346656037ull;
    size_t noteCount = 0;

    for (int32_t run = 1; run <= 400; ++run)
    {
        GeneratorParams p;
        p.seed = run * 7919 % 999999 + 1;
        p.density = densities[run % 5];
        p.length = lengths[run % 3];
        p.swing = swings[(run / 3) % 3];
        p.slide = slides[(run / 2) % 4];
        p.octaves = 1 + run % 3;
        p.scale = (run / 5) % 6;
        p.bars = (run % 7 == 0) ? 1 : ((run % 2) ? 2 : 4);
        p.key = run % 12;
        p.baseNote = 24 + 12 * (run % 4);

        for (const auto& n : BasslineGenerator::generate (p).notes)
        {
            ++noteCount;

            for (int32_t v : { n.startTick, n.lengthTicks, n.pitch, n.velocity, (int32_t) n.slide })
                hash = (hash ^ (uint32_t) v) * 1099511628211ull;
        }
    }

    EXPECT_EQ (noteCount, 9972u);
    EXPECT_EQ (hash, 0x0bb2e68a00523db3ull);
}

TEST (TechHouse, NotesPerBarFollowsDensity)
{
    // lroundf (density * 14) + 2, halves away from zero: 0.25 gives 3.5 -> 4 -> 6, 0.75 gives 10.5 -> 11 -> 13.
    const struct { float density; size_t notes; } cases[] = {
        { 0.0f, 2 }, { 0.1f, 3 }, { 0.25f, 6 }, { 0.5f, 9 }, { 0.75f, 13 }, { 1.0f, 16 }, { -0.5f, 2 }, { 2.0f, 16 },
    };

    for (const auto& c : cases)
        for (int32_t seed : { 1, 2, 77, 5000, 999999 })
            EXPECT_EQ (BasslineGenerator::generate (techHouse (seed, c.density, 1)).notes.size(), c.notes)
                << "density " << c.density << ", seed " << seed;

    // Every step filled: every note is one sixteenth after the one before.
    auto full = techHouse (3, 1.0f, 1);
    full.slide = 1.0f;
    const auto line = BasslineGenerator::generate (full);

    for (size_t i = 1; i < line.notes.size(); ++i)
    {
        EXPECT_EQ (line.notes[i].startTick - line.notes[i - 1].startTick, 240);
        EXPECT_EQ (line.notes[i].slide, line.notes[i].pitch != line.notes[i - 1].pitch) << "note " << i;
    }
}

TEST (TechHouse, EveryLineKeepsTheWritersRules)
{
    const float densities[] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f };
    const float amounts[]   = { 0.0f, 0.5f, 1.0f };
    const float swings[]    = { 0.0f, 0.3f, 0.77f, 1.0f };
    const int32_t barCounts[] = { 1, 2, 4 };

    for (int32_t run = 0; run < 720; ++run)
    {
        GeneratorParams p;
        p.genre = 0;
        p.seed = 1 + (run * 7919) % 999999;
        p.density = densities[run % 6];
        p.octaves = 1 + (run / 6) % 3;
        p.bars = barCounts[(run / 18) % 3];
        p.scale = (run / 2) % 6;
        p.key = (run * 5) % 12;
        p.baseNote = 24 + 12 * ((run / 3) % 4);
        p.slide = amounts[(run / 4) % 3];
        p.length = amounts[(run / 9) % 3];
        p.swing = swings[(run / 5) % 4];

        SCOPED_TRACE (test::describe (p));
        const auto line = BasslineGenerator::generate (p);
        const auto& notes = line.notes;
        const int32_t root = p.baseNote + p.key;

        ASSERT_GE (notes.size(), 2u);
        EXPECT_EQ (notes.front().pitch, root);

        // The rules every genre keeps (the grid, the order, velocities, offsets, slides) are
        // checked for all genres at once (GenreRuleTests.cpp); here the writer's own layout.
        std::vector<int32_t> steps;
        std::vector<Bar> bars ((size_t) p.bars);

        for (const auto& n : notes)
        {
            const int32_t step = n.startTick / 240;
            steps.push_back (step);
            ASSERT_LT (step, p.bars * 16);
            bars[(size_t) (step / 16)][step % 16] = n.pitch;
        }

        // Lengths: legato into a glide, else between the short base and 98 % of the gap.
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            const bool hasNext = i + 1 < notes.size();
            const int64_t gap = hasNext ? notes[i + 1].startTick - n.startTick : line.lengthTicks - n.startTick;

            if (hasNext && notes[i + 1].slide)
                continue;   // legato into the glide: every genre's rule

            const double factor = (hasNext && steps[i + 1] == steps[i] + 1) ? (double) 0.9f : (double) 0.62f;
            const auto shortest = fitLength (std::lround (std::min (228.0, factor * (double) gap)), n.startTick, line.lengthTicks);
            const auto longest  = fitLength (std::lround (gap * 0.98), n.startTick, line.lengthTicks);

            if (p.length == 0.0f)
            {
                EXPECT_EQ (n.lengthTicks, shortest) << "note " << i;
            }

            EXPECT_GE (n.lengthTicks, shortest) << "note " << i;
            EXPECT_LE (n.lengthTicks, longest) << "note " << i;
        }

        // Layout: A, A A', or A A A A', where A' keeps the first half of A.
        const auto& a = bars.front();
        const auto firstHalf = [] (const Bar& bar) { return Bar (bar.begin(), bar.lower_bound (8)); };
        const auto secondHalfCount = [] (const Bar& bar) { return (int32_t) std::distance (bar.lower_bound (8), bar.end()); };

        EXPECT_EQ (a.size(), (size_t) (std::lround (p.density * 14.0f) + 2));

        // A wider range is always heard: some note of A reaches the top octave.
        if (p.octaves > 1)
        {
            int32_t highest = 0;
            for (const auto& entry : a)
                highest = std::max (highest, entry.second - root);
            EXPECT_GE (highest, (p.octaves - 1) * 12);
        }

        for (size_t b = 1; b + 1 < bars.size(); ++b)
            EXPECT_EQ (bars[b], a) << "bar " << b + 1 << " repeats the first";

        if (p.bars > 1)
        {
            const auto& varied = bars.back();
            EXPECT_EQ (firstHalf (varied), firstHalf (a));

            const int32_t sourceCount = secondHalfCount (a);
            const int32_t variedCount = secondHalfCount (varied);

            if (sourceCount == 0)
            {
                EXPECT_EQ (variedCount, 0);
            }
            else
            {
                EXPECT_GE (variedCount, std::clamp (sourceCount - 1, 1, 8));
                EXPECT_LE (variedCount, std::clamp (sourceCount + 1, 1, 8));
            }
        }
    }
}
