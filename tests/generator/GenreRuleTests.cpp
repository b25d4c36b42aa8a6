// The rules every genre writer keeps, checked in one test over the six genres: a table gives each
// genre's velocities and the offsets its pitches may take; everything else is the same for all.
// What only one genre does (its lengths, its bar form, its pitch pool) is tested beside its writer.

#include "generator/BasslineGenerator.h"
#include "generator/Vocabulary.h"

#include "LineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

using namespace zabo;

namespace
{
    /** The offsets above base note + key that a genre's pitches may take. */
    struct OffsetRange
    {
        int32_t lowest, highest;
    };

    struct GenreRules
    {
        const char* name;
        int32_t genre;
        bool (*velocityFits) (int32_t stepInBar, int32_t velocity);
        OffsetRange (*offsets) (const GeneratorParams&);
        bool onScale;               // every offset a degree of the scale (MINIMAL BASS also passes by)
        bool notesMayShareAStep;    // a bar may add a note on a step it already holds
        bool glidesByOffset;        // glides chosen by offset, before pitches are clamped to 0..127
    };

    bool isOneOf (int32_t value, std::initializer_list<int32_t> allowed)
    {
        return std::find (allowed.begin(), allowed.end(), value) != allowed.end();
    }

    const GenreRules genres[] {
        { "TechHouse", 0,
          // Downbeats and the offbeat eighths are accented.
          [] (int32_t step, int32_t v) { const bool accent = step == 0 || step % 4 == 2;
                                         return v >= (accent ? 106 : 82) && v <= (accent ? 118 : 94); },
          [] (const GeneratorParams& p) { return OffsetRange { 0, 12 * p.octaves - 1 }; },
          true, false, true },
        { "LatinTechHouse", 1,
          [] (int32_t, int32_t v) { return v >= 88 && v <= 100; },
          // Fourths and up may drop an octave below the root; the octave above only with room.
          [] (const GeneratorParams& p) { return OffsetRange { -7, p.octaves == 1 ? 11 : 12 }; },
          true, false, false },
        { "MinDeepTech", 2,
          [] (int32_t, int32_t v) { return v >= 86 && v <= 100; },
          [] (const GeneratorParams&) { return OffsetRange { -4, 23 }; },
          true, true, false },
        { "MinimalBass", 3,
          [] (int32_t step, int32_t v) { return step % 2 != 0 ? v == 100 : isOneOf (v, { 116, 92, 84, 100 }); },
          [] (const GeneratorParams&) { return OffsetRange { -4, 7 }; },
          false, false, false },
        { "FunkDisco", 4,
          [] (int32_t, int32_t v) { return isOneOf (v, { 118, 86, 110, 100 }); },
          // The scale over the octave span, and always the octave.
          [] (const GeneratorParams& p) { return OffsetRange { 0, std::max (12, 12 * p.octaves - 1) }; },
          true, false, false },
        { "UkGarage", 5,
          [] (int32_t, int32_t v) { return isOneOf (v, { 88, 100, 116, 122 }); },
          // One span: the low fifth and the octave above; two add the octave below; three reach
          // the double octave.
          [] (const GeneratorParams& p) { return p.octaves == 1 ? OffsetRange { -5, 23 }
                                               : p.octaves == 2 ? OffsetRange { -12, 22 }
                                                                : OffsetRange { -12, 24 }; },
          true, false, false },
    };

    /** Settings number `run` of the sweep: every field over its range, the base notes at both ends
        too (there pitches are clamped to 0..127, so only the rules that do not read offsets hold). */
    GeneratorParams sweepSettings (int32_t genre, int32_t run)
    {
        const float densities[] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f };
        const float slides[]    = { 0.0f, 0.25f, 0.5f, 1.0f };
        const float lengths[]   = { 0.0f, 0.35f, 0.6f, 1.0f };
        const float swings[]    = { 0.0f, 0.3f, 0.77f, 1.0f };
        const int32_t barCounts[] = { 1, 2, 4 };
        const int32_t baseNotes[] = { 24, 36, 48, 60, 0, 96 };

        GeneratorParams p;
        p.genre = genre;
        p.seed = minSeed + (run * 7919) % maxSeed;
        p.density = densities[run % 6];
        p.octaves = 1 + (run / 6) % 3;
        p.bars = barCounts[(run / 18) % 3];
        p.scale = (run / 2) % 6;
        p.key = (run * 5) % 12;
        p.baseNote = baseNotes[(run / 3) % 6];
        p.slide = slides[(run / 4) % 4];
        p.length = lengths[(run / 9) % 4];
        p.swing = swings[(run / 5) % 4];
        return p;
    }

    class GenreLines : public testing::TestWithParam<GenreRules> {};
} // namespace

// Over many seeds and settings every line of every genre is the same for the same settings, as
// long as asked, on the swung sixteenth grid in order, inside 0..127 and its genre's velocities,
// within its genre's offsets (on the scale, but for MINIMAL BASS's passing notes), every note at least 15 ticks and ending inside the
// line; slides glide only between swung sixteenth neighbours of different pitch (none at slide 0,
// every one at slide 1), and the note before a glide overlaps it by exactly 24 ticks.
TEST_P (GenreLines, KeepTheRulesEveryWriterShares)
{
    const auto& genre = GetParam();

    for (int32_t run = 0; run < 2400; ++run)
    {
        const auto p = sweepSettings (genre.genre, run);
        SCOPED_TRACE (test::describe (p));

        const auto line = BasslineGenerator::generate (p);
        ASSERT_EQ (line, BasslineGenerator::generate (p));
        ASSERT_EQ (line.bars, p.bars);
        ASSERT_EQ (line.lengthTicks, p.bars * ticksPerBar);
        ASSERT_EQ (line.seed, p.seed);
        ASSERT_FALSE (line.notes.empty());
        ASSERT_LE (line.notes.size(), 64u);

        const auto& notes = line.notes;
        const auto swing = BasslineGenerator::swingTicks (p.swing);
        const auto root = p.baseNote + p.key;
        const auto& scale = scaleIntervals (p.scale);
        const auto range = genre.offsets (p);
        const bool offsetsVisible = root + range.lowest >= 0 && root + range.highest <= 127;

        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            const auto step = test::stepOf (n);

            EXPECT_GE (n.startTick, 0) << "note " << i;
            EXPECT_EQ (n.startTick, stepToTick (step, swing)) << "note " << i << " is off the swung grid";
            EXPECT_LT (n.startTick, line.lengthTicks) << "note " << i;
            EXPECT_FALSE (n.pinned) << "note " << i;
            EXPECT_GE (n.pitch, 0) << "note " << i;
            EXPECT_LE (n.pitch, 127) << "note " << i;
            EXPECT_TRUE (genre.velocityFits (step % 16, n.velocity)) << "note " << i << " velocity " << n.velocity;
            EXPECT_GE (n.lengthTicks, 15) << "note " << i;
            EXPECT_LE (n.startTick + n.lengthTicks, line.lengthTicks) << "note " << i;

            if (offsetsVisible)
            {
                const auto offset = n.pitch - root;
                EXPECT_GE (offset, range.lowest) << "note " << i;
                EXPECT_LE (offset, range.highest) << "note " << i;

                if (genre.onScale)
                {
                    EXPECT_EQ (std::count (scale.begin(), scale.end(), ((offset % 12) + 12) % 12), 1)
                        << "note " << i << " offset " << offset << " is off the scale";
                }
            }

            if (i == 0)
            {
                EXPECT_FALSE (n.slide);
            }
            else
            {
                const auto& before = notes[i - 1];

                if (genre.notesMayShareAStep)
                {
                    EXPECT_GE (n.startTick, before.startTick) << "note " << i;
                }
                else
                {
                    EXPECT_GT (n.startTick, before.startTick) << "note " << i;
                }

                // Where pitches are clamped, a writer that glides by offset may glide between
                // two notes the clamp made equal: there only the timing is read.
                const bool readsPitches = offsetsVisible || ! genre.glidesByOffset;
                const auto d = n.startTick - before.startTick;
                const bool candidate = readsPitches ? test::isSlideCandidate (before, n, swing)
                                                    : d == ticksPerStep + swing || d == ticksPerStep - swing;

                if (n.slide)
                {
                    EXPECT_TRUE (candidate) << "note " << i;
                }
                if (p.slide == 0.0f)
                {
                    EXPECT_FALSE (n.slide) << "note " << i;
                }
                if (p.slide == 1.0f && readsPitches)
                {
                    EXPECT_EQ (n.slide, candidate) << "a sure slide was not taken at note " << i;
                }
            }

            if (i + 1 < notes.size() && notes[i + 1].slide)
            {
                EXPECT_EQ (n.startTick + n.lengthTicks, notes[i + 1].startTick + 24) << "note " << i;
            }
        }

        if (HasFailure())
            return;     // one line's report is enough
    }
}

INSTANTIATE_TEST_SUITE_P (EveryGenre, GenreLines, testing::ValuesIn (genres),
                          [] (const testing::TestParamInfo<GenreRules>& info) { return std::string (info.param.name); });
