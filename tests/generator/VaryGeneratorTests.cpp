/*
 * Pins down the generator that varies a source line. It first checks the helpers one by one:
 * seeding a generator, snapping a pitch to a scale, folding a pitch into an octave window, the
 * source's root and pitch pool, weighted picks from the style statistics, and writing one bar from
 * those statistics. It then checks MidiStyleModel::vary as a whole. Source lines come in as state
 * text through model(), and settings() builds the parameters. Each expectation is either worked
 * out by hand or rebuilt from the same helpers with the same seeds. At vary amount 0 the source's
 * steps and velocities are kept and its pitches move into the new key; at 1 every bar is written
 * afresh.
 */
#include "VaryGenerator.h"

#include "Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zabo;

namespace
{
    // Scale indices as scaleIntervals takes them; the vocabulary tests show that index 4 has five
    // notes and index 3 ends on 11.
    constexpr int minor = 0, phrygian = 1, dorian = 2, harmonicMinor = 3, pentatonic = 4, major = 5;

    // A failed parse is reported together with its text, but the model is still returned, so the
    // test runs on and fails on its own checks.
    MidiStyleModel model (const char* text)
    {
        auto m = MidiStyleModel::fromStateText (text, "source");
        EXPECT_TRUE (m.loaded) << text;
        return m;
    }

    // Slide, swing and length start at 0, so each test sets only the shaping it checks; the seed
    // defaults to 1.
    GeneratorParams settings (int key, int baseNote, int scale, int octaves, int bars, int seed = 1)
    {
        GeneratorParams p;
        p.key = key;
        p.baseNote = baseNote;
        p.scale = scale;
        p.octaves = octaves;
        p.bars = bars;
        p.seed = seed;
        p.slide = 0.0f;
        p.swing = 0.0f;
        p.length = 0.0f;
        return p;
    }

    // A 16-step bar is 3840 ticks, so a step is 240. The largest swing shift these tests show is
    // 160 ticks, so the quotient still gives a swung note's step.
    int stepOf (const GeneratedNote& n) { return n.startTick / ticksPerStep; }   // without swing

    // A two-bar line in A minor whose lowest note is 40: its root lands on the anchor.
    const char* const twoBarLine = "2|9|0|0,2,45,100|4,1,52,90|8,2,57,110|16,4,40,80|22,1,47,70";
}

//==============================================================================
TEST (VaryGeneratorHelpers, SeedVaryGeneratorKnownAnswers)
{
    // The derived generator must equal a Pcg32 seeded directly with a fixed 32-bit value, in both
    // its state and its first output. Any change to how the seed, stream and index are mixed fails
    // here.
    auto g = seedVaryGenerator (1, 20897, 0);
    Pcg32 reference;
    reference.seed (3051666819u);   // 0xB5E4BD83
    EXPECT_EQ (g.state, reference.state);
    EXPECT_EQ (g.state, 0xACA22C9889B15920ULL);
    EXPECT_EQ (g.nextU32(), 128976034u);

    auto h = seedVaryGenerator (42, 20900, 16);
    reference.seed (3124823992u);
    EXPECT_EQ (h.state, reference.state);
    EXPECT_EQ (h.nextU32(), 558671804u);

    // Streams and indices give different generators.
    EXPECT_NE (seedVaryGenerator (1, 20897, 1).state, seedVaryGenerator (1, 20897, 0).state);
    // Changing either the third or the second argument by one must give a different state.
    EXPECT_NE (seedVaryGenerator (1, 20898, 0).state, seedVaryGenerator (1, 20897, 0).state);
}

// Ties between two scale notes go to the lower one, as C# (61) does between C and D. Below the
// anchor, the scale repeats an octave or more down: 11 is five octaves under 60 and is itself a
// harmonic-minor degree.
TEST (VaryGeneratorHelpers, NearestScalePitch)
{
    struct Case { int pitch, anchor, scale, expected; };
    const Case cases[] = {
        { 61, 60, major, 60 },          // C# between C and D: the lower wins
        { 71, 60, pentatonic, 70 },     // B: A# is nearer than the next C
        { 59, 60, minor, 58 },          // below the anchor: the octave under it
        { 66, 60, major, 65 },          // F# between F and G
        { 71, 60, minor, 70 },          // B between A# and the next C: the scale note wins the tie
        { 47, 48, pentatonic, 46 },
        { 59, 48, major, 59 },
        { 11, 60, harmonicMinor, 11 },  // five octaves down
        { 64, 60, phrygian, 63 },
        { 66, 60, dorian, 65 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearestScalePitch (c.pitch, c.anchor, scaleIntervals (c.scale)), c.expected)
            << c.pitch << " around " << c.anchor << " in scale " << c.scale;

    // An empty interval list leaves the pitch unchanged.
    EXPECT_EQ (nearestScalePitch (61, 60, {}), 61);
}

// The window runs from anchor − 12 up to, but not including, anchor + (octaves + 1) × 12, with
// octaves clamped to 1..3. A pitch moves by whole octaves into the window and is then clamped to
// 0..127. Example: 200 around 60 with octaves 0 uses [48, 84) and lands on 80, while -50 around 0
// folds to -2 and is clamped to 0.
TEST (VaryGeneratorHelpers, FoldIntoRange)
{
    struct Case { int pitch, anchor, octaves, expected; };
    const Case cases[] = {
        { 90, 48, 1, 66 },
        { 20, 48, 2, 44 },
        { 35, 48, 3, 47 },
        { 130, 127, 3, 127 },   // inside the window, then clamped to MIDI
        { 36, 48, 2, 36 },      // the window's bottom is inside
        { 84, 48, 2, 72 },      // its top is outside
        { 83, 48, 2, 83 },
        { 200, 60, 0, 80 },     // octaves below 1 count as 1
        { 10, 60, 7, 58 },      // octaves above 3 count as 3
        { -50, 0, 1, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (foldIntoRange (c.pitch, c.anchor, c.octaves), c.expected)
            << c.pitch << " around " << c.anchor << " over " << c.octaves;
}

TEST (VaryGeneratorHelpers, RootReferenceAndPitchPool)
{
    // The source pitches 40, 45, 52 and 45 sit at −5, 0, +7 and 0 from the reference 45. Moved
    // onto base note 48 they give 43, 48 and 55, and the pool comes back sorted, with the repeated
    // pitch listed once.
    auto m = model ("1|9|0|0,1,40,100|4,1,45,100|8,1,52,100|12,1,45,90");
    EXPECT_EQ (m.lowestPitch, 40);
    // The reference is the first pitch of the model's root class at or above its lowest note. With
    // lowest note 40, root 9 gives 45, root 4 gives 40 itself and root 3 gives 51.
    EXPECT_EQ (rootReferencePitch (m), 45);

    // Key C, base note 48: the source's A (45) becomes C (48), E (40, 52) becomes G.
    EXPECT_EQ (buildVaryPitchPool (m, 48, scaleIntervals (minor), 2), (std::vector<int32_t> { 43, 48, 55 }));

    m.root = 4;
    EXPECT_EQ (rootReferencePitch (m), 40);
    m.root = 3;
    EXPECT_EQ (rootReferencePitch (m), 51);
}

// pickHistogramIndex (g, weights, count, fallback) returns the fallback when nothing has weight,
// yet it still draws, so later draws from the same generator do not shift with the histogram's
// contents.
TEST (VaryGeneratorHelpers, HistogramAndStylePicks)
{
    // The histogram pick always draws, even with nothing to pick from.
    Pcg32 g;
    g.seed (5);
    auto before = g.state;
    EXPECT_EQ (pickHistogramIndex (g, nullptr, 0, 7), 7);
    EXPECT_NE (g.state, before);

    const float zeros[3] = {};
    const float last[3] = { 0.0f, 0.0f, 1.0f };

    MidiStyleModel m;
    m.lengthHistogram[3] = 1.0f;
    m.topVelocities[0] = 200;

    MidiStyleModel flat;   // no length share anywhere, no velocity weight
    flat.topVelocities[0] = 0;
    flat.topVelocityWeights[0] = 0.0f;

    // Checked over 50 seeds because none of these results may depend on the draw. All-zero weights
    // give the fallback, a single weighted bin always wins, and a velocity of 200 is clamped to
    // 127. A model with no length share and no velocity weight falls back to length 2 and velocity
    // 1.
    for (uint32_t seed = 1; seed <= 50; ++seed)
    {
        g.seed (seed);
        EXPECT_EQ (pickHistogramIndex (g, zeros, 3, -1), -1);
        EXPECT_EQ (pickHistogramIndex (g, last, 3, -1), 2);
        EXPECT_EQ (pickStyleLength (g, m), 3);
        EXPECT_EQ (pickStyleLength (g, flat), 2);
        EXPECT_EQ (pickStyleVelocity (g, m), 127);
        EXPECT_EQ (pickStyleVelocity (g, flat), 1);
    }

    // Shares that only allow repeats keep the previous pitch almost always.
    MidiStyleModel repeats;
    // Only repeats have a share, yet up to 5 of the 200 picks may still move away from 48; every
    // pick must come from the pool.
    repeats.repeatShare = 1.0f;
    repeats.stepShare = repeats.octaveShare = repeats.leapShare = 0.0f;
    const std::vector<int32_t> pool { 36, 48, 55, 60 };
    int kept = 0;

    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        g.seed (seed);
        const auto p = pickStylePitch (g, repeats, pool, 48);
        EXPECT_NE (std::find (pool.begin(), pool.end(), p), pool.end());
        kept += (p == 48);
    }

    EXPECT_GE (kept, 195);
}

TEST (VaryGeneratorHelpers, WriteFreshBar)
{
    MidiStyleModel m;
    m.gapHistogram[8] = 1.0f;   // every gap is 8 steps
    const std::vector<int32_t> pool { 48 };

    // A bar starts at the step drawn from the step histogram and advances by the drawn gap until
    // it reaches the bar's end. A bar starting at 16 shifts every step by 16, so favoured step 4
    // gives 20 and 28, and 4 + 8 + 8 = 20 no longer fits.
    struct Case { int favouredStep; std::vector<int> steps; };
    const Case cases[] = {
        { 4, { 20, 28 } },    // from step 4, 8 steps on, then the bar is full
        { 12, { 16, 24 } },   // a first step after 8 starts the bar at 0
        { 0, { 16, 24 } },
    };

    for (const auto& c : cases)
    {
        // The histogram is cleared for each case, so only the favoured step has weight.
        std::fill (std::begin (m.stepHistogram), std::end (m.stepHistogram), 0.0f);
        m.stepHistogram[c.favouredStep] = 1.0f;

        Pcg32 g;
        g.seed (9);
        int32_t lastPitch = 40;
        const auto notes = writeFreshBar (g, m, pool, 16, lastPitch);

        std::vector<int> steps;
        for (const auto& n : notes)
            steps.push_back (n.step);

        EXPECT_EQ (steps, c.steps) << c.favouredStep;
        // With a one-pitch pool every note is 48, and lastPitch comes back holding that pitch,
        // ready for the next bar to continue from.
        EXPECT_EQ (lastPitch, 48);
        EXPECT_FALSE (notes.front().slide);
    }
}

//==============================================================================
TEST (VaryGenerator, NoVaryKeepsTheSourceStepsAndVelocitiesInTheNewKey)
{
    // The two-bar line (steps 0, 4, 8 | 16, 22) carried to two settings; pitches worked by hand.
    struct Case { int key, baseNote, scale, octaves; std::vector<int> pitches; };
    // The source pitches 45, 52, 57, 40 and 47 lie at 0, +7, +12, −5 and +2 from the reference 45.
    // The first case moves them onto anchor 48. The second moves them onto anchor 38 (key 2 + base
    // 36), in dorian, inside the one-octave window [26, 62).
    const Case cases[] = {
        { 0, 48, minor, 2, { 48, 55, 60, 43, 50 } },    // A E A | E B  ->  C G C | G D
        { 2, 36, dorian, 1, { 38, 45, 50, 33, 40 } },
    };
    const std::vector<int> steps { 0, 4, 8, 16, 22 };
    const std::vector<int> velocities { 100, 90, 110, 80, 70 };
    const auto m = model (twoBarLine);

    for (const auto& c : cases)
    {
        // Bar counts 1, 2 and 4 against a two-bar source, with slide, swing and length all set. At
        // vary amount 0 the seed must change nothing, and swing must not move a note off its step.
        for (int bars : { 1, 2, 4 })
        {
            for (int seed = 1; seed <= 100; ++seed)
            {
                auto p = settings (c.key, c.baseNote, c.scale, c.octaves, bars, seed);
                p.slide = 0.7f;
                p.swing = 0.4f;
                p.length = 0.5f;
                const auto line = MidiStyleModel::vary (p, m, 0.0f);

                std::vector<int> gotSteps, gotPitches, gotVelocities, wantSteps, wantPitches, wantVelocities;

                for (const auto& n : line.notes)
                {
                    gotSteps.push_back (stepOf (n));
                    gotPitches.push_back (n.pitch);
                    gotVelocities.push_back (n.velocity);
                }

                for (int b = 0; b < bars; ++b)
                {
                    for (size_t i = 0; i < steps.size(); ++i)
                    {
                        // Bar b replays source bar b % 2, so a one-bar line takes only the
                        // source's first bar and a four-bar line plays both bars twice.
                        if (steps[i] / 16 != b % 2)
                            continue;

                        wantSteps.push_back (steps[i] % 16 + b * 16);
                        wantPitches.push_back (c.pitches[i]);
                        wantVelocities.push_back (velocities[i]);
                    }
                }

                ASSERT_EQ (gotSteps, wantSteps) << "bars " << bars << " seed " << seed;
                ASSERT_EQ (gotPitches, wantPitches) << "bars " << bars << " seed " << seed;
                ASSERT_EQ (gotVelocities, wantVelocities) << "bars " << bars << " seed " << seed;
            }
        }
    }
}

TEST (VaryGenerator, NoVaryLineKnownAnswers)
{
    // One bar: A (2 steps), E (1 step), A (2 steps) on steps 0, 4 and 9, carried to C minor.
    const auto m = model ("1|9|0|0,2,45,100|4,1,52,90|9,2,57,110");

    struct Case { float length, swing; std::vector<GeneratedNote> notes; };
    // Steps 0, 4 and 9 start at ticks 0, 960 and 2160. Length 0 gives 0.55 of a note's span (480 →
    // 264, 240 → 132) and length 1 gives 1.85 of it (888, 444). Swing 0.5 moves step 9 later by 80
    // ticks, to 2240, while steps 0 and 4 stay where they are.
    const Case cases[] = {
        { 0.0f, 0.0f, { { 0, 264, 48, 100 }, { 960, 132, 55, 90 }, { 2160, 264, 60, 110 } } },
        { 1.0f, 0.0f, { { 0, 888, 48, 100 }, { 960, 444, 55, 90 }, { 2160, 888, 60, 110 } } },
        { 1.0f, 0.5f, { { 0, 888, 48, 100 }, { 960, 444, 55, 90 }, { 2240, 888, 60, 110 } } },
    };

    for (const auto& c : cases)
    {
        auto p = settings (0, 48, minor, 2, 1, 77);
        p.length = c.length;
        p.swing = c.swing;
        const auto line = MidiStyleModel::vary (p, m, 0.0f);

        EXPECT_EQ (line.bars, 1);
        EXPECT_EQ (line.lengthTicks, 3840);
        EXPECT_EQ (line.seed, 77);
        EXPECT_EQ (line.notes, c.notes) << "length " << c.length << " swing " << c.swing;
    }
}

TEST (VaryGenerator, FullVaryWritesEveryBarAfresh)
{
    const auto m = model (twoBarLine);

    for (int bars : { 1, 2, 4 })
    {
        for (int seed = 1; seed <= 100; ++seed)
        {
            const auto p = settings (5, 36, dorian, 2, bars, seed);
            const auto line = MidiStyleModel::vary (p, m, 1.0f);

            // The same bars, written one after another from the statistics alone.
            const auto anchor = 41;
            const auto pool = buildVaryPitchPool (m, anchor, scaleIntervals (dorian), 2);
            int32_t lastPitch = 41;   // the first source note, A, lands on the anchor F
            std::vector<VaryNote> expected;

            for (int b = 0; b < bars; ++b)
            {
                // Each bar draws from its own generator, keyed by the seed and the bar index,
                // while lastPitch carries over from bar to bar; the line must match this rebuild
                // note for note.
                auto g = seedVaryGenerator ((uint32_t) seed, 20897, (uint32_t) b);
                const auto bar = writeFreshBar (g, m, pool, b * 16, lastPitch);
                // The first note of a fresh bar falls within the bar's first 8 steps.
                ASSERT_LE (bar.front().step - b * 16, 8);
                expected.insert (expected.end(), bar.begin(), bar.end());
            }

            ASSERT_EQ (line.notes.size(), expected.size()) << "bars " << bars << " seed " << seed;

            for (size_t i = 0; i < expected.size(); ++i)
            {
                EXPECT_EQ (stepOf (line.notes[i]), expected[i].step);
                EXPECT_EQ (line.notes[i].pitch, expected[i].pitch);
                EXPECT_EQ (line.notes[i].velocity, expected[i].velocity);
            }
        }
    }

    // Vary amounts beyond the range count as its ends.
    const auto p = settings (0, 48, minor, 2, 4, 3);
    // Vary amounts are clamped to 0..1, and NaN counts as 0.
    EXPECT_EQ (MidiStyleModel::vary (p, m, 2.0f), MidiStyleModel::vary (p, m, 1.0f));
    EXPECT_EQ (MidiStyleModel::vary (p, m, -1.0f), MidiStyleModel::vary (p, m, 0.0f));
    EXPECT_EQ (MidiStyleModel::vary (p, m, std::nanf ("")), MidiStyleModel::vary (p, m, 0.0f));
}

// Sweeps three sources, six vary amounts and 60 seeds, with key, scale, octaves, bars, base note,
// swing and length all changing with the seed. It checks the rules every line keeps, and that the
// same inputs give the same line twice.
TEST (VaryGenerator, EveryLineStaysInKeyScaleRangeAndBar)
{
    const char* const sources[] = {
        twoBarLine,
        "1|0|4|0,1,36,127|3,8,48,60|6,2,43,100|7,1,55,100|10,1,60,1|15,16,39,90",
        "4|7|5|0,4,43,100|16,4,50,90|32,4,55,80|48,4,59,70|62,2,67,110",
    };
    const float amounts[] = { 0.0f, 0.25f, 0.5f, 0.7f, 0.9f, 1.0f };
    int slides = 0;

    for (const auto* text : sources)
    {
        const auto m = model (text);

        for (float v : amounts)
        {
            for (int seed = 1; seed <= 60; ++seed)
            {
                const int key = seed % 12;
                const int scale = seed % 6;
                const int octaves = 1 + seed % 3;
                const int bars = (seed % 3 == 0) ? 1 : (seed % 3 == 1) ? 2 : 4;
                const int baseNote = 24 + 12 * (seed % 4);
                auto p = settings (key, baseNote, scale, octaves, bars, seed);
                p.slide = 1.0f;
                p.swing = (float) (seed % 5) * 0.25f;
                p.length = (float) (seed % 7) / 6.0f;

                const auto line = MidiStyleModel::vary (p, m, v);
                ASSERT_EQ (line, MidiStyleModel::vary (p, m, v)) << "the same inputs give the same line";

                const auto& intervals = scaleIntervals (scale);
                const int anchor = key + baseNote;
                SCOPED_TRACE (testing::Message() << text << " v " << v << " seed " << seed);

                for (size_t i = 0; i < line.notes.size(); ++i)
                {
                    const auto& n = line.notes[i];
                    // The pitch class relative to the key must be a scale degree; the extra + 12
                    // keeps the remainder non-negative for pitches below the key.
                    const int degree = ((n.pitch - key) % 12 + 12) % 12;
                    EXPECT_NE (std::find (intervals.begin(), intervals.end(), degree), intervals.end()) << n.pitch;
                    // Pitches stay in the fold window [anchor − 12, anchor + (octaves + 1) × 12).
                    EXPECT_GE (n.pitch, anchor - 12);
                    EXPECT_LT (n.pitch, anchor + (octaves + 1) * 12);
                    EXPECT_GE (n.velocity, 1);
                    EXPECT_LE (n.velocity, 127);
                    EXPECT_GE (n.startTick, 0);
                    // Every note lasts at least 15 ticks and ends by the end of the line.
                    EXPECT_GE (n.lengthTicks, 15);
                    EXPECT_LE (n.startTick + n.lengthTicks, line.lengthTicks);
                    EXPECT_FALSE (n.pinned);

                    if (i > 0)
                    {
                        const auto& before = line.notes[i - 1];
                        // Steps rise strictly, so no two notes share a step.
                        EXPECT_LT (stepOf (before), stepOf (n)) << "one note per step, in order";

                        if (n.slide)
                        {
                            ++slides;
                            // A slide joins only notes at most two steps apart that differ in
                            // pitch by 1 to 5 semitones.
                            EXPECT_LE (stepOf (n) - stepOf (before), 2);
                            EXPECT_NE (n.pitch, before.pitch);
                            EXPECT_LE (std::abs (n.pitch - before.pitch), 5);
                        }
                    }
                    else
                    {
                        EXPECT_FALSE (n.slide);
                    }
                }
            }
        }
    }

    // Ensures the slide checks ran on at least one slide rather than passing vacuously.
    EXPECT_GT (slides, 0);
}

TEST (VaryGenerator, SlidesBetweenNearNotes)
{
    // C on step 0 for four steps, D on step 2: a whole tone, two steps apart.
    const auto m = model ("1|0|0|0,4,48,100|2,1,50,100");
    int slid = 0;

    for (int seed = 1; seed <= 1000; ++seed)
    {
        auto p = settings (0, 48, minor, 2, 1, seed);
        p.length = 0.0f;   // four steps last lroundf (960 * 0.55) = 528 ticks

        const auto still = MidiStyleModel::vary (p, m, 0.0f);
        ASSERT_EQ (still.notes.size(), 2u);
        EXPECT_FALSE (still.notes[1].slide);
        // The 528-tick first note is expected to be cut to 480, where the D starts at step 2.
        EXPECT_EQ (still.notes[0].lengthTicks, 480);

        p.slide = 1.0f;
        const auto line = MidiStyleModel::vary (p, m, 0.0f);
        // At slide 1, the slide decision must equal a 0.55 chance drawn first from the generator
        // for this seed with 20901 and index 0.
        auto g = seedVaryGenerator ((uint32_t) seed, 20901, 0);
        const bool expected = g.chance (0.55f);

        EXPECT_EQ (line.notes[1].slide, expected);
        EXPECT_FALSE (line.notes[0].slide);
        // A sliding first note is expected to run to 600 ticks, overlapping the D.
        EXPECT_EQ (line.notes[0].lengthTicks, expected ? 600 : 480);
        slid += expected;
    }

    // Over 1000 seeds the count must lie between 481 and 619, around the 550 that a 0.55 chance
    // gives.
    EXPECT_GT (slid, 480);
    EXPECT_LT (slid, 620);

    // A fifth apart, or three steps apart: never a slide.
    for (const char* text : { "1|0|0|0,4,48,100|2,1,55,100", "1|0|0|0,4,48,100|3,1,50,100" })
    {
        const auto far = model (text);

        for (int seed = 1; seed <= 200; ++seed)
        {
            auto p = settings (0, 48, minor, 2, 1, seed);
            p.slide = 1.0f;
            const auto line = MidiStyleModel::vary (p, far, 0.0f);
            ASSERT_EQ (line.notes.size(), 2u);
            EXPECT_FALSE (line.notes[1].slide) << text;
        }
    }
}

TEST (VaryGenerator, TheEndOfTheLineCutsTheLastNote)
{
    const auto m = model ("1|0|0|15,8,48,100");

    // The note at step 15 starts at tick 3600 and at length 1 would run far past the bar, so it is
    // cut at tick 3840 and lasts 240 ticks. Swing 0.5 and 1 push its start 80 and 160 ticks later,
    // leaving 160 and 80.
    const std::pair<float, int> cases[] = { { 0.0f, 240 }, { 0.5f, 160 }, { 1.0f, 80 } };

    for (const auto& [swing, length] : cases)
    {
        auto p = settings (0, 48, minor, 2, 1);
        p.length = 1.0f;
        p.swing = swing;
        const auto line = MidiStyleModel::vary (p, m, 0.0f);
        ASSERT_EQ (line.notes.size(), 1u);
        EXPECT_EQ (line.notes[0].lengthTicks, length) << swing;
    }
}

TEST (VaryGenerator, WithoutASourceTheLineIsEmpty)
{
    MidiStyleModel empty;
    auto notesOnly = model (twoBarLine);
    // A parsed model marked as not loaded counts as having no source, just like a loaded model
    // with no notes.
    notesOnly.loaded = false;
    MidiStyleModel loadedNoNotes;
    loadedNoNotes.loaded = true;

    struct Case { int bars, seed, expectedBars; };
    // Bar counts 1 and 4 are kept, while 3 and -1 become 2; lengthTicks follows the resulting bar
    // count.
    const Case cases[] = { { 1, 5, 1 }, { 4, 5, 4 }, { 3, 0, 2 }, { -1, -7, 2 } };

    for (const auto* source : { &empty, &notesOnly, &loadedNoNotes })
    {
        for (const auto& c : cases)
        {
            auto p = settings (0, 48, minor, 2, c.bars, c.seed);
            const auto line = MidiStyleModel::vary (p, *source, 0.5f);
            EXPECT_TRUE (line.notes.empty());
            EXPECT_EQ (line.bars, c.expectedBars);
            EXPECT_EQ (line.lengthTicks, c.expectedBars * 3840);
            EXPECT_EQ (line.seed, c.seed);   // 0 stays 0 here
        }
    }
}
