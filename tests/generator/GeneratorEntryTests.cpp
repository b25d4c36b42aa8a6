/*
 * Checks the generator's entry points: sanitise forces each setting into its legal range, generate
 * writes the same line for an odd setting as for its sanitised value, and the same line again for
 * equal settings, swingTicks turns the swing amount into a tick offset, and addSlides marks glides
 * and spends random draws by a fixed rule. Every case starts from one fixed set of settings and
 * changes a single field, so a mismatch points at that field alone.
 */
#include "BasslineGenerator.h"

#include "support/TestNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace zabo;

namespace
{
    // Not a number and infinity are fed to the float settings, where sanitise must still give a
    // value inside 0..1.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // A fixed seed and mid-range amounts; the fields it leaves alone keep the GeneratorParams
    // defaults, so each case below differs from its twin by one edit only.
    GeneratorParams lively()
    {
        GeneratorParams p;
        p.seed = 4711;
        p.density = 0.6f;
        p.slide = 0.5f;
        p.swing = 0.2f;
        p.length = 0.5f;
        p.octaves = 2;
        return p;
    }
}

TEST (GeneratorEntry, SanitiseForcesEveryFieldIntoRange)
{
    GeneratorParams wild;
    wild.genre = 17;
    wild.density = notANumber;
    wild.key = -1;
    wild.scale = -2;
    wild.octaves = 9;
    wild.slide = infinity;
    wild.bars = 3;
    wild.swing = -0.3f;
    wild.length = 1.7f;
    wild.baseNote = 120;
    wild.seed = 0;

    const auto p = BasslineGenerator::sanitise (wild);
    // An out-of-range genre or scale falls back to 0 rather than to the nearest end, while the key
    // wraps around twelve, so -1 becomes 11.
    EXPECT_EQ (p.genre, 0);
    EXPECT_EQ (p.density, 0.0f);
    EXPECT_EQ (p.key, 11);
    EXPECT_EQ (p.scale, 0);
    // Octaves and the base note are clamped, to 1..3 and 0..96; three bars become two, and the
    // float settings are clamped to 0..1 with NaN read as 0.
    EXPECT_EQ (p.octaves, 3);
    EXPECT_EQ (p.slide, 1.0f);
    EXPECT_EQ (p.bars, 2);
    EXPECT_EQ (p.swing, 0.0f);
    EXPECT_EQ (p.length, 1.0f);
    EXPECT_EQ (p.baseNote, 96);
    EXPECT_EQ (p.seed, 1);

    // Legal values pass untouched, and so does a negative seed (its range is the processor's business).
    auto legal = lively();
    legal.genre = 5;
    legal.bars = 4;
    legal.baseNote = 24;
    // Comparing the whole struct shows that sanitise leaves every in-range field exactly as given,
    // genre 5, four bars and base note 24 included.
    EXPECT_EQ (BasslineGenerator::sanitise (legal), legal);

    auto negativeSeed = legal;
    negativeSeed.seed = -5;
    EXPECT_EQ (BasslineGenerator::sanitise (negativeSeed).seed, -5);
}

TEST (GeneratorEntry, OutOfRangeSettingsWriteTheLineOfTheirSanitisedValue)
{
    using Edit = std::function<void (GeneratorParams&)>;

    struct Case
    {
        const char* name;
        Edit odd;
        Edit same;
    };

    // Each case pairs an out-of-range edit with an edit to the value sanitise makes of it; the two
    // lines can only match if generate reads the settings in their sanitised form.
    const Case cases[] = {
        { "genre 9 is TECH HOUSE",    [] (auto& p) { p.genre = 9; },                      [] (auto& p) { p.genre = 0; } },
        { "genre -1 is TECH HOUSE",   [] (auto& p) { p.genre = -1; },                     [] (auto& p) { p.genre = 0; } },
        { "scale -2 is MINOR",        [] (auto& p) { p.scale = -2; },                     [] (auto& p) { p.scale = 0; } },
        { "scale 6 is MINOR",         [] (auto& p) { p.scale = 6; },                      [] (auto& p) { p.scale = 0; } },
        { "bars 3 is 2",              [] (auto& p) { p.bars = 3; },                       [] (auto& p) { p.bars = 2; } },
        { "bars 0 is 2",              [] (auto& p) { p.bars = 0; },                       [] (auto& p) { p.bars = 2; } },
        { "seed 0 is 1",              [] (auto& p) { p.seed = 0; },                       [] (auto& p) { p.seed = 1; } },
        { "key -1 is 11",             [] (auto& p) { p.key = -1; },                       [] (auto& p) { p.key = 11; } },
        { "key 13 is 1",              [] (auto& p) { p.key = 13; },                       [] (auto& p) { p.key = 1; } },
        { "baseNote 120 is 96",       [] (auto& p) { p.baseNote = 120; },                 [] (auto& p) { p.baseNote = 96; } },
        { "baseNote -7 is 0",         [] (auto& p) { p.baseNote = -7; },                  [] (auto& p) { p.baseNote = 0; } },
        { "octaves 0 is 1",           [] (auto& p) { p.octaves = 0; },                    [] (auto& p) { p.octaves = 1; } },
        { "octaves 5 is 3",           [] (auto& p) { p.octaves = 5; },                    [] (auto& p) { p.octaves = 3; } },
        { "density 1.7 is 1",         [] (auto& p) { p.density = 1.7f; },                 [] (auto& p) { p.density = 1.0f; } },
        { "density NaN is 0",         [] (auto& p) { p.density = notANumber; },           [] (auto& p) { p.density = 0.0f; } },
        { "swing -0.3 is 0",          [] (auto& p) { p.swing = -0.3f; },                  [] (auto& p) { p.swing = 0.0f; } },
        { "swing infinity is 1",      [] (auto& p) { p.swing = infinity; },               [] (auto& p) { p.swing = 1.0f; } },
        { "slide -infinity is 0",     [] (auto& p) { p.slide = -infinity; },              [] (auto& p) { p.slide = 0.0f; } },
        { "length 3 is 1",            [] (auto& p) { p.length = 3.0f; },                  [] (auto& p) { p.length = 1.0f; } },
        { "length NaN is 0",          [] (auto& p) { p.length = notANumber; },            [] (auto& p) { p.length = 0.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto odd = lively();
        auto same = lively();
        c.odd (odd);
        c.same (same);
        EXPECT_EQ (BasslineGenerator::generate (odd), BasslineGenerator::generate (same));
    }

    // Three bars are read as two, so the line spans 2 × 3840 = 7680 ticks.
    auto threeBars = lively();
    threeBars.bars = 3;
    EXPECT_EQ (BasslineGenerator::generate (threeBars).lengthTicks, 7680);

    // The returned pattern reports the sanitised seed 1, not the 0 that was asked for.
    auto seedZero = lively();
    seedZero.seed = 0;
    EXPECT_EQ (BasslineGenerator::generate (seedZero).seed, 1);
}

TEST (GeneratorEntry, EqualSettingsGiveEqualLinesInEveryGenre)
{
    // Genres 0 to 5 with each legal bar count: two calls on the same settings must match, and each
    // line lasts bars × 3840 ticks, for example 4 × 3840 = 15360.
    for (int genre = 0; genre < 6; ++genre)
    {
        for (int bars : { 1, 2, 4 })
        {
            auto p = lively();
            p.genre = genre;
            p.bars = bars;
            const auto first = BasslineGenerator::generate (p);
            const auto second = BasslineGenerator::generate (p);
            EXPECT_EQ (first, second) << "genre " << genre << ", bars " << bars;
            EXPECT_EQ (first.bars, bars);
            EXPECT_EQ (first.lengthTicks, bars * 3840);
            EXPECT_EQ (first.seed, p.seed);
        }
    }
}

TEST (GeneratorEntry, SwingTicks)
{
    // Swing is clamped and then scaled onto 0..160 ticks: 0.5 × 160 = 80 and 0.3 × 160 = 48, while
    // 2 and infinity give 160, and negative values and NaN give 0.
    const struct { float swing; int32_t ticks; } cases[] = {
        { 0.0f, 0 }, { 0.5f, 80 }, { 0.015625f, 3 },    // 2.5 ticks: halves round away from zero
        { 0.3f, 48 }, { 1.0f, 160 }, { 2.0f, 160 }, { -1.0f, 0 }, { notANumber, 0 }, { infinity, 160 }, { -infinity, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BasslineGenerator::swingTicks (c.swing), c.ticks) << "swing " << c.swing;
}

TEST (GeneratorEntry, AddSlidesGlidesOnlyBetweenSwungNeighboursOfDifferentPitch)
{
    using test::note;

    struct Case
    {
        // Notes are built as start, length, pitch, and swing is given in ticks, as swingTicks
        // would return it.
        const char* name;
        int32_t swing;
        std::vector<GeneratedNote> notes;
        std::vector<bool> slides;           // expected with a slide amount of 1 (always, no draw)
        std::vector<int32_t> lengths;       // expected lengths after the glides
        int candidates;                     // draws a slide amount between 0 and 1 costs
    };

    // In the first case note 1 sits on swung step 1 at 240 + 40 = 280 and note 2 on step 2 at 480,
    // 200 ticks later. Both gaps are a swung sixteenth, so both glide, and each note before a
    // glide is stretched to end 24 ticks past the next start: 280 + 24 = 304 and 480 + 24 − 280 =
    // 224. A note that already ends past that point, like the 900-tick one, is left as it is.
    const Case cases[] = {
        { "even to odd and odd to even under swing 40",
          40, { note (0, 100, 40), note (280, 150, 43), note (480, 100, 45) },
          { false, true, true }, { 304, 224, 100 }, 2 },
        { "a straight sixteenth is no neighbour under swing",
          40, { note (0, 100, 40), note (240, 100, 43) }, { false, false }, { 100, 100 }, 0 },
        { "same pitch never glides",
          0, { note (0, 100, 40), note (240, 100, 40) }, { false, false }, { 100, 100 }, 0 },
        { "a longer note keeps its length",
          0, { note (0, 900, 40), note (240, 100, 43) }, { false, true }, { 900, 100 }, 1 },
        { "notes two steps apart",
          0, { note (0, 100, 40), note (480, 100, 43) }, { false, false }, { 100, 100 }, 0 },
        { "the list is taken in its own order, unsorted",
          0, { note (480, 100, 40), note (240, 100, 43) }, { false, false }, { 100, 100 }, 0 },
        { "far-apart ticks do not wrap",
          0, { note (std::numeric_limits<int32_t>::min(), 100, 40), note (std::numeric_limits<int32_t>::max(), 100, 43) },
          { false, false }, { 100, 100 }, 0 },
        { "single note", 0, { note (0, 100, 40) }, { false }, { 100 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // With slide 1 every candidate glides without consulting the generator, so its state must
        // not move.
        auto always = c.notes;
        Pcg32 rng;
        rng.seed (9);
        const auto untouched = rng.state;
        addSlides (always, rng, 1.0f, c.swing);
        EXPECT_EQ (rng.state, untouched);

        for (size_t i = 0; i < always.size(); ++i)
        {
            EXPECT_EQ (always[i].slide, c.slides[i]) << "note " << i;
            EXPECT_EQ (always[i].lengthTicks, c.lengths[i]) << "note " << i;
        }

        // Slide 0 changes nothing and draws nothing.
        auto never = c.notes;
        addSlides (never, rng, 0.0f, c.swing);
        EXPECT_EQ (never, c.notes);
        EXPECT_EQ (rng.state, untouched);

        // Between 0 and 1, exactly one draw per candidate pair.
        auto sometimes = c.notes;
        // The generator still holds its seed-9 state here, because neither earlier call drew; the
        // draw count is measured from that same start.
        addSlides (sometimes, rng, 0.5f, c.swing);
        // A second generator, seeded alike and advanced once per candidate pair, gives the state
        // the 0.5 call must end in; a count of zero covers the cases where no pair qualifies.
        Pcg32 expected;
        expected.seed (9);
        for (int i = 0; i < c.candidates; ++i)
            expected.nextU32();
        EXPECT_EQ (rng.state, expected.state);
    }
}
