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

constexpr int32_t funkDisco = 4;

struct Settings
{
    float density, slide, swing, length;
    int32_t scale, octaves, key, baseNote;
};

GeneratorParams makeParams (const Settings& s, int32_t seed, int32_t bars)
{
    GeneratorParams p;
    p.genre = funkDisco;
    p.density = s.density;
    p.slide = s.slide;
    p.swing = s.swing;
    p.length = s.length;
    p.scale = s.scale;
    p.octaves = s.octaves;
    p.key = s.key;
    p.baseNote = s.baseNote;
    p.bars = bars;
    p.seed = seed;
    return p;
}


// The musical note lengths, in ticks: half a sixteenth up to three sixteenths.
bool isLengthClass (int32_t ticks)
{
    for (int32_t c : { 120, 180, 240, 360, 420, 480, 600, 720 })
        if (ticks == c)
            return true;
    return false;
}

// The offsets the pitch pool can hold: the scale over the octave span, and always the octave.
std::set<int32_t> poolCandidates (int32_t scale, int32_t octaves)
{
    std::set<int32_t> out { 12 };
    for (int32_t k = 0; k < octaves; ++k)
        for (auto v : scaleIntervals (scale))
            out.insert (v + 12 * k);
    return out;
}

} // namespace

// Lines worked out from the writer's rules by a separate reference implementation, so a changed
// draw order (which would silently change every saved roll) shows up here.
TEST (FunkDisco, KnownLines)
{
    struct Row
    {
        const char* name;
        Settings settings;
        int32_t seed, bars;
        std::vector<GeneratedNote> notes;   // start, length, pitch, velocity, slide
    };

    const Row rows[] = {
        { "defaults, one bar", { 0.5f, 0.25f, 0.0f, 0.35f, 0, 2, 0, 48 }, 1, 1,
          { { 960, 360, 60, 118, false }, { 1680, 360, 53, 100, false }, { 2400, 720, 48, 110, false },
            { 3120, 480, 48, 100, false } } },
        { "dense dorian over three octaves, swung", { 1.0f, 0.5f, 0.5f, 1.0f, 2, 3, 7, 36 }, 42, 1,
          { { 0, 480, 48, 100, false }, { 480, 480, 50, 100, false }, { 960, 480, 50, 110, false },
            { 1440, 320, 50, 100, false }, { 1760, 480, 50, 100, false }, { 2240, 480, 48, 100, false },
            { 2720, 160, 45, 100, false }, { 2880, 320, 48, 110, false }, { 3200, 184, 43, 86, false },
            { 3360, 360, 48, 100, true } } },
        { "sparse pentatonic in one octave, two bars", { 0.0f, 1.0f, 0.25f, 0.0f, 4, 1, 3, 48 }, 999999, 2,
          { { 0, 360, 56, 100, false }, { 480, 240, 58, 118, false }, { 1240, 180, 58, 86, false },
            { 1720, 360, 51, 118, false }, { 2200, 420, 51, 100, false }, { 2680, 240, 54, 100, false },
            { 3360, 180, 58, 100, false }, { 3840, 480, 56, 86, false }, { 4320, 360, 54, 100, false },
            { 4800, 600, 54, 118, false }, { 5560, 180, 51, 118, false }, { 6040, 240, 54, 86, false },
            { 6520, 224, 54, 118, false }, { 6720, 600, 51, 100, true }, { 7480, 120, 54, 100, false } } },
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

// With a span of one octave the pool holds the scale's intervals and the octave above the root,
// which is there even though the span does not reach it.
TEST (FunkDisco, OneOctaveLinesUseTheScaleAndTheOctave)
{
    for (int32_t scale = 0; scale < numScales; ++scale)
    {
        SCOPED_TRACE (scaleDisplayName (scale));
        std::set<int32_t> used;

        for (int32_t seed = 1; seed <= 400; ++seed)
            for (const auto& n : BasslineGenerator::generate (makeParams ({ 1.0f, 0.0f, 0.0f, 0.35f, scale, 1, 2, 48 }, seed, 4)).notes)
                used.insert (n.pitch - 50);

        EXPECT_EQ (used, poolCandidates (scale, 1));
    }
}

// The genre's shape over many seeds and settings: the bar form, the walk of each bar, the pitch
// pool and the length classes.
TEST (FunkDisco, LinesKeepTheirShape)
{
    const Settings rows[] = {
        // density, slide, swing, length, scale, octaves, key, baseNote
        { 0.5f,  0.25f, 0.0f,  0.35f, 0, 2, 0, 48 },
        { 0.0f,  0.0f,  0.0f,  0.0f,  1, 1, 5, 36 },
        { 1.0f,  1.0f,  0.5f,  1.0f,  5, 3, 11, 24 },
        { 0.3f,  0.6f,  1.0f,  0.7f,  2, 2, 3, 60 },
        { 0.75f, 1.0f,  0.25f, 0.5f,  4, 1, 9, 48 },
        { 0.15f, 0.4f,  0.7f,  0.0f,  3, 3, 0, 36 },
        { 0.6f,  0.5f,  0.1f,  1.0f,  0, 3, 11, 96 },   // the highest notes pass MIDI 127
    };

    int rowIndex = 0;

    for (const auto& s : rows)
    {
        ++rowIndex;
        const auto root = s.baseNote + s.key;
        const bool offsetsVisible = root + 12 * s.octaves <= 127;
        const auto candidates = poolCandidates (s.scale, s.octaves);

        for (int32_t seed = 1; seed <= 150; ++seed)
        {
            SCOPED_TRACE ("row " + std::to_string (rowIndex) + ", seed " + std::to_string (seed));

            const auto one  = BasslineGenerator::generate (makeParams (s, seed, 1));
            const auto two  = BasslineGenerator::generate (makeParams (s, seed, 2));
            const auto four = BasslineGenerator::generate (makeParams (s, seed, 4));

            // Bar form A B A C (only a four-bar line spends a draw before its lengths and velocities).
            expectFormABAC (one, two, four);

            // Each bar line starts on step 0, 2 or 4 and moves on in gaps of at most six steps
            // until it runs out of the bar.
            for (int32_t bar = 0; bar < 2; ++bar)
            {
                const auto line = barContent (four, bar);
                ASSERT_FALSE (line.empty());
                EXPECT_TRUE (line.front().step == 0 || line.front().step == 2 || line.front().step == 4) << line.front().step;
                EXPECT_GE (line.back().step, 10);
                for (size_t i = 1; i < line.size(); ++i)
                    EXPECT_LE (line[i].step - line[i - 1].step, 6);
            }

            for (const auto* p : { &one, &two, &four })
            {
                const auto& notes = p->notes;
                std::set<int32_t> offsets;

                // The rules every genre keeps (the grid, velocities, the scale over the octave
                // span and the octave, the order, slides) are checked for all genres at once
                // (GenreRuleTests.cpp).
                for (size_t i = 0; i < notes.size(); ++i)
                {
                    const auto& n = notes[i];

                    if (offsetsVisible)
                    {
                        EXPECT_EQ (candidates.count (n.pitch - root), 1u) << "offset " << n.pitch - root;
                        offsets.insert (n.pitch - root);
                    }

                    // A length class, clipped at the next start (or the end of the line); a note
                    // leading into a slide overlaps it instead.
                    const bool last = i + 1 == notes.size();
                    const auto gap = (last ? p->lengthTicks : notes[i + 1].startTick) - n.startTick;

                    if (last || ! notes[i + 1].slide)
                    {
                        EXPECT_LE (n.lengthTicks, gap);
                        EXPECT_TRUE (isLengthClass (n.lengthTicks) || n.lengthTicks == gap) << n.lengthTicks;
                    }
                }

                // At most nine pool entries.
                EXPECT_LE (offsets.size(), 9u);
            }
        }
    }
}
