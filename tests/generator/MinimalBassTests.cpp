#include "generator/BasslineGenerator.h"
#include "generator/Vocabulary.h"

#include "LineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace zabo;
using namespace zabo::test;

namespace
{

constexpr int32_t minimalBass = 3;

struct Settings
{
    float density, slide, swing, length;
    int32_t scale, key, baseNote;
};

GeneratorParams makeParams (const Settings& s, int32_t seed, int32_t bars)
{
    GeneratorParams p;
    p.genre = minimalBass;
    p.density = s.density;
    p.slide = s.slide;
    p.swing = s.swing;
    p.length = s.length;
    p.scale = s.scale;
    p.key = s.key;
    p.baseNote = s.baseNote;
    p.bars = bars;
    p.seed = seed;
    return p;
}


} // namespace

// Lines worked out from the writer's rules by a separate reference implementation, so a changed
// draw order (which would silently change every saved roll) shows up here.
TEST (MinimalBass, KnownLines)
{
    struct Row
    {
        const char* name;
        Settings settings;
        int32_t seed, bars;
        std::vector<GeneratedNote> notes;   // start, length, pitch, velocity, slide
    };

    const Row rows[] = {
        { "defaults, one bar", { 0.5f, 0.25f, 0.0f, 0.35f, 0, 0, 48 }, 1, 1,
          { { 0, 240, 48, 100, false }, { 480, 479, 44, 84, false }, { 960, 480, 48, 100, false },
            { 1920, 479, 48, 100, false }, { 2400, 240, 48, 100, false }, { 2880, 479, 51, 84, false },
            { 3360, 240, 49, 100, false } } },
        { "dense major, swung, two bars", { 1.0f, 0.5f, 0.5f, 1.0f, 5, 7, 36 }, 42, 2,
          { { 0, 479, 43, 100, false }, { 480, 479, 43, 116, false }, { 960, 479, 43, 100, false },
            { 1440, 479, 43, 100, false }, { 1920, 240, 43, 100, false }, { 2240, 159, 43, 100, false },
            { 2400, 240, 43, 100, false }, { 2720, 159, 44, 100, false }, { 2880, 240, 44, 100, false },
            { 3200, 159, 44, 100, false }, { 3360, 344, 44, 84, false }, { 3680, 159, 43, 100, true },
            { 3840, 479, 43, 116, false }, { 4320, 479, 43, 116, false }, { 4800, 479, 43, 84, false },
            { 5280, 479, 43, 116, false }, { 5760, 240, 43, 116, false }, { 6080, 159, 43, 100, false },
            { 6240, 240, 43, 100, false }, { 6560, 159, 43, 100, false }, { 6720, 344, 43, 92, false },
            { 7040, 159, 44, 100, true }, { 7200, 240, 43, 84, false }, { 7520, 159, 44, 100, false } } },
        { "sparse phrygian, four bars", { 0.0f, 1.0f, 0.25f, 0.0f, 1, 3, 24 }, 999999, 4,
          { { 0, 240, 27, 100, false }, { 960, 480, 28, 100, false }, { 2400, 480, 28, 84, false },
            { 3360, 480, 27, 84, false }, { 4120, 480, 28, 100, false }, { 5080, 240, 27, 100, false },
            { 6040, 480, 25, 100, false }, { 7480, 199, 27, 100, false }, { 7680, 240, 27, 116, false },
            { 8640, 240, 28, 116, false }, { 10080, 480, 28, 116, false }, { 11040, 240, 27, 84, false },
            { 11800, 480, 28, 100, false }, { 12760, 240, 27, 100, false }, { 13720, 240, 25, 100, false },
            { 15160, 199, 27, 100, false } } },
        { "a two-entry pool passes over the fifth for the minor second", { 0.5f, 0.0f, 0.0f, 0.35f, 0, 0, 48 }, 152, 1,
          { { 0, 479, 48, 100, false }, { 480, 239, 48, 100, false }, { 720, 479, 48, 100, false },
            { 1200, 239, 48, 100, false }, { 1440, 480, 48, 100, false }, { 2160, 240, 48, 100, false },
            { 3600, 239, 49, 100, false } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto p = BasslineGenerator::generate (makeParams (row.settings, row.seed, row.bars));

        EXPECT_EQ (p.bars, row.bars);
        EXPECT_EQ (p.lengthTicks, row.bars * ticksPerBar);
        EXPECT_EQ (p.seed, row.seed);
        ASSERT_EQ (p.notes.size(), row.notes.size());

        for (size_t i = 0; i < row.notes.size(); ++i)
            EXPECT_EQ (p.notes[i], row.notes[i]) << "note " << i;
    }
}

// The pitch pool draws only from the scale's intervals near the root, plus the minor second
// whatever the scale: over many lines each scale uses exactly these offsets.
TEST (MinimalBass, OffsetsComeFromTheScaleCandidates)
{
    const std::set<int32_t> expected[numScales] = {
        { 0, -4, -2, 1, 3, 5, 7 },    // MINOR
        { 0, -4, -2, 1, 3, 5, 7 },    // PHRYGIAN
        { 0, -3, -2, 1, 3, 5, 7 },    // DORIAN
        { 0, -4, -1, 1, 3, 5, 7 },    // HARM MINOR
        { 0, -2, 1, 3, 5, 7 },        // PENTATONIC
        { 0, -3, -1, 1, 4, 5, 7 },    // MAJOR
    };

    for (int32_t scale = 0; scale < numScales; ++scale)
    {
        SCOPED_TRACE (scaleDisplayName (scale));
        std::set<int32_t> used;

        for (int32_t seed = 1; seed <= 400; ++seed)
            for (const auto& n : BasslineGenerator::generate (makeParams ({ 1.0f, 0.0f, 0.0f, 0.35f, scale, 2, 48 }, seed, 4)).notes)
                used.insert (n.pitch - 50);

        EXPECT_EQ (used, expected[scale]);
    }
}

// The genre's shape over many seeds and settings: the bar form, the first bar's frame, lengths of
// a sixteenth or an eighth, and a small pitch pool.
TEST (MinimalBass, LinesKeepTheirShape)
{
    const Settings rows[] = {
        // density, slide, swing, length, scale, key, baseNote
        { 0.5f,  0.25f, 0.0f,  0.35f, 0, 0, 48 },
        { 0.0f,  0.0f,  0.0f,  0.0f,  1, 5, 36 },
        { 1.0f,  1.0f,  0.5f,  1.0f,  5, 11, 24 },
        { 0.3f,  0.6f,  1.0f,  0.7f,  2, 3, 60 },
        { 0.75f, 1.0f,  0.25f, 0.5f,  4, 9, 48 },
        { 0.15f, 0.4f,  0.7f,  0.0f,  3, 0, 96 },
        { 0.6f,  0.5f,  0.1f,  1.0f,  0, 0, 0 },    // the lowest notes fall below MIDI 0
    };

    int rowIndex = 0;

    for (const auto& s : rows)
    {
        ++rowIndex;
        const auto root = s.baseNote + s.key;
        const bool offsetsVisible = root - 4 >= 0 && root + 7 <= 127;
        int atZero = 0;

        for (int32_t seed = 1; seed <= 150; ++seed)
        {
            SCOPED_TRACE ("row " + std::to_string (rowIndex) + ", seed " + std::to_string (seed));

            const auto one  = BasslineGenerator::generate (makeParams (s, seed, 1));
            const auto two  = BasslineGenerator::generate (makeParams (s, seed, 2));
            const auto four = BasslineGenerator::generate (makeParams (s, seed, 4));

            // Bar form A B A C (only a four-bar line spends a draw before its velocities).
            expectFormABAC (one, two, four);

            const auto barA = barContent (four, 0);

            // A freshly written bar keeps its frame: at least three onsets, the last one late.
            ASSERT_GE (barA.size(), 3u);
            EXPECT_GE (barA.back().step, 12);

            if (offsetsVisible)
            {
                const auto roots = std::count_if (barA.begin(), barA.end(), [&] (const StepPitch& n) { return n.pitch == root; });
                EXPECT_GE (2 * (size_t) roots, barA.size());
            }

            for (const auto* p : { &one, &two, &four })
            {
                const auto& notes = p->notes;
                std::set<int32_t> offsets;

                // The rules every genre keeps (the grid, velocities, offsets -4..7, the order,
                // slides) are checked for all genres at once (GenreRuleTests.cpp).
                for (size_t i = 0; i < notes.size(); ++i)
                {
                    const auto& n = notes[i];
                    atZero += n.pitch == 0 ? 1 : 0;

                    if (offsetsVisible)
                        offsets.insert (n.pitch - root);

                    // A sixteenth or an eighth released before the next note (a note leading into
                    // a slide overlaps it instead).
                    const bool last = i + 1 == notes.size();
                    const auto gap = (last ? p->lengthTicks : notes[i + 1].startTick) - n.startTick;

                    if (! last && notes[i + 1].slide)
                        continue;

                    if (gap < 480)
                    {
                        EXPECT_EQ (n.lengthTicks, std::min (240, gap - 1));
                    }
                    else
                    {
                        EXPECT_TRUE (n.lengthTicks == 240 || n.lengthTicks == std::min (480, gap - 1)) << n.lengthTicks;
                    }
                }

                // A pitch pool of at most six offsets, the root among them.
                if (offsetsVisible)
                {
                    EXPECT_LE (offsets.size(), 6u);
                    EXPECT_EQ (offsets.count (0), 1u);
                }
            }
        }

        // Offsets below the root that would fall under MIDI 0 are written as 0, not dropped.
        if (root < 4)
        {
            EXPECT_GT (atZero, 0) << "row " << rowIndex;
        }
    }
}
