/*
 * Tests for kept (pinned) notes: mapping between ticks and swung sixteenth steps, toggling a pin
 * in a list ordered by step, merging pins into a written line with applyPins, and writing pins as
 * text and reading them back. A pin stores a step rather than a tick, so stepForTick and
 * stepToTick must agree for a pin to land on the same swung start under any swing. applyPins then
 * places each pin, refits lengths and glides, and must leave every unpinned note of the written
 * line in place.
 */
#include "BasslineGenerator.h"

#include "support/TestNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using zabo::test::note;

using namespace zabo;

namespace
{
    // The int32 extremes probe the saturating paths of step and tick arithmetic and of pins that
    // lie outside any bar.
    constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
    constexpr int32_t minInt = std::numeric_limits<int32_t>::min();

    // Builds a pin from step, pitch, velocity and length, the argument order the expectations
    // below use; the cases pass length 0 for a pin with no length of its own.
    PinnedNote pin (int32_t step, int32_t pitch, int32_t velocity, int32_t length)
    {
        PinnedNote p;
        p.step = step;
        p.pitch = pitch;
        p.velocity = velocity;
        p.lengthTicks = length;
        return p;
    }
}

TEST (KeptNotes, StepTiming)
{
    // With no swing a step is 240 ticks and a tick rounds to the nearest step, halves going up, so
    // 120 is step 1 and 119 is step 0. Negative ticks give step 0, and 2147483647 / 240 ≈
    // 8947848.5 rounds to 8947849.
    const struct { int32_t tick, swing, step; } stepForTickCases[] = {
        { 120, 0, 1 }, { 119, 0, 0 }, { -500, 0, 0 }, { 0, 0, 0 },
        { 120, 80, 0 },         // step 1 starts at 320
        { 250, 80, 1 },
        { 400, 160, 1 },        // k starts at 2, but step 1's swung start is exactly the tick
        { 440, 160, 2 },        // 40 from step 1 and from step 2: a tie keeps k
        { 3840, 0, 16 },
        { maxInt, 0, 8947849 }, { minInt, 0, 0 }, { 1000, maxInt, 4 }, { 1000, minInt, 4 },
    };

    for (const auto& c : stepForTickCases)
        EXPECT_EQ (BasslineGenerator::stepForTick (c.tick, c.swing), c.step) << "tick " << c.tick << ", swing " << c.swing;

    // A step starts at step × 240, plus the swing on odd steps only: step 3 with swing 40 is 720 +
    // 40 = 760, while step 4 is 960. 8947848 × 240 = 2147483520 still fits; 9000000 × 240 does
    // not, and stays at the int32 maximum.
    const struct { int32_t step, swing, tick; } stepToTickCases[] = {
        { 0, 40, 0 }, { 3, 40, 760 }, { 4, 40, 960 }, { -3, 40, -720 },     // negative steps never swing
        { maxInt, 0, maxInt }, { minInt, 0, minInt },                       // saturates instead of wrapping
        { 9000000, 0, maxInt }, { 8947848, 0, 2147483520 },
    };

    for (const auto& c : stepToTickCases)
        EXPECT_EQ (stepToTick (c.step, c.swing), c.tick) << "step " << c.step << ", swing " << c.swing;

    // Every swung step maps back to itself.
    for (int32_t swing = 0; swing <= 160; swing += 8)
        for (int32_t step = 0; step < 64; ++step)
            ASSERT_EQ (BasslineGenerator::stepForTick (stepToTick (step, swing), swing), step) << "swing " << swing;
}

TEST (KeptNotes, TogglingAPin)
{
    std::vector<PinnedNote> pins;
    const auto a = makePinnedNote (note (1280, 180, 43, 94), 80);   // the swung start of step 5
    // makePinnedNote turns tick 1280 back into step 5 under swing 80 and copies pitch 43, velocity
    // 94 and length 180.
    EXPECT_EQ (a, pin (5, 43, 94, 180));

    const auto b = pin (1, 36, 100, 0);
    const auto aOtherPitch = pin (5, 45, 70, 90);

    // Toggling returns true when the pin is now held and false when it has been let go; b is added
    // after a yet lands before it.
    EXPECT_TRUE (togglePinnedNote (pins, a));
    EXPECT_TRUE (togglePinnedNote (pins, b));
    EXPECT_EQ (pins, (std::vector<PinnedNote> { b, a }));          // kept in step order

    EXPECT_TRUE (togglePinnedNote (pins, aOtherPitch));             // another note on the step replaces the pin
    EXPECT_EQ (pins, (std::vector<PinnedNote> { b, aOtherPitch }));

    EXPECT_FALSE (togglePinnedNote (pins, pin (5, 45, 1, 1)));      // same step and pitch lets it go
    EXPECT_EQ (pins, (std::vector<PinnedNote> { b }));

    // Adding a pin and then toggling it again is a round trip that leaves the list as it was.
    const auto before = pins;
    EXPECT_TRUE (togglePinnedNote (pins, a));
    EXPECT_FALSE (togglePinnedNote (pins, a));
    EXPECT_EQ (pins, before);
}

TEST (KeptNotes, ApplyPins)
{
    struct Case
    {
        const char* name;
        // bars bounds which pin steps count, sixteen per bar, and swing is in ticks; a lengthTicks
        // of 0 makes applyPins hand the notes back untouched.
        int32_t bars, lengthTicks, swing;
        std::vector<GeneratedNote> notes;
        std::vector<PinnedNote> pins;
        // Expected notes are given as start, length, pitch, velocity, slide, pinned, and in every
        // case only notes that come from a pin are marked pinned.
        std::vector<GeneratedNote> expected;
    };

    // Written notes keep their order and lengths when there is nothing to merge, even a 5000-tick
    // note in a one-bar line, but lose any pinned mark they arrived with. A length-0 pin becomes a
    // 228-tick note here, or 216 when the next note starts 240 ticks later. A pin with pitch 200
    // and velocity 0 arrives clamped to 127 and 1, replacing the sliding note on its step with one
    // that does not slide. Written lengths are raised to at least 30 and cut at the line's end but
    // kept at 15 or more, so 3830 + 100 gives 15.
    const Case cases[] = {
        { "no pins: the line as written, no note marked", 1, 3840, 0,
          { note (480, 300, 43, 90, false, true), note (0, 5000, 40, 100, true) }, {},
          { note (480, 300, 43, 90), note (0, 5000, 40, 100, true) } },

        { "an empty line length leaves the notes alone", 1, 0, 0,
          { note (0, 200, 40, 100, false, true) }, { pin (0, 43, 100, 0) },
          { note (0, 200, 40, 100) } },

        { "a pin on an empty step adds a note", 1, 3840, 0,
          { note (0, 200, 40, 100) }, { pin (4, 43, 90, 0) },
          { note (0, 200, 40, 100), note (960, 228, 43, 90, false, true) } },

        { "a pin without a length before the next step gets 216 ticks", 1, 3840, 0,
          { note (240, 100, 45, 100) }, { pin (0, 40, 100, 0) },
          { note (0, 216, 40, 100, false, true), note (240, 100, 45, 100) } },

        { "a pin on an odd step lands on the swung tick", 1, 3840, 80,
          { note (0, 300, 40, 100), note (480, 200, 45, 100) }, { pin (3, 43, 100, 0) },
          { note (0, 300, 40, 100), note (480, 200, 45, 100), note (800, 228, 43, 100, false, true) } },

        { "a pin replaces the note on its step, clamped, without its slide", 1, 3840, 80,
          { note (0, 200, 40, 100), note (320, 150, 43, 90, true) }, { pin (1, 200, 0, 500) },
          { note (0, 200, 40, 100), note (320, 500, 127, 1, false, true) } },

        { "a glide into a pin of the same pitch is dropped", 1, 3840, 0,
          { note (0, 264, 40, 100), note (240, 200, 43, 100, true) }, { pin (0, 43, 100, 264) },
          { note (0, 235, 43, 100, false, true), note (240, 200, 43, 100) } },

        { "a glide between neighbours survives and keeps its legato", 1, 3840, 0,
          { note (0, 100, 40, 100), note (240, 200, 43, 100, true) }, { pin (8, 45, 100, 0) },
          { note (0, 264, 40, 100), note (240, 200, 43, 100, true), note (1920, 228, 45, 100, false, true) } },

        { "pins outside the bars are ignored, the lengths are still fitted", 1, 3840, 0,
          { note (0, 5000, 40, 100) }, { pin (-1, 40, 100, 0), pin (16, 40, 100, 0), pin (maxInt, 40, 100, 0) },
          { note (0, 3763, 40, 100) } },

        { "lengths at least 30, within the line, at least 15", 1, 3840, 0,
          { note (0, 10, 40, 100), note (3830, 100, 43, 100) }, { pin (8, 45, 100, 0) },
          { note (0, 30, 40, 100), note (1920, 228, 45, 100, false, true), note (3830, 15, 43, 100) } },

        { "the later of two pins on one step wins", 1, 3840, 0,
          {}, { pin (2, 40, 100, 0), pin (2, 41, 100, 0) },
          { note (480, 228, 41, 100, false, true) } },

        { "absurd bars and steps stay defined", maxInt, 3840, 160,
          {}, { pin (maxInt, 40, 100, 0) },
          { note (maxInt, 15, 40, 100, false, true) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pattern line;
        line.bars = c.bars;
        line.lengthTicks = c.lengthTicks;
        line.seed = 77;
        line.notes = c.notes;

        // Only the notes change: bars, line length and seed pass through as given.
        const auto merged = BasslineGenerator::applyPins (line, c.pins, c.swing);
        EXPECT_EQ (merged.bars, c.bars);
        EXPECT_EQ (merged.lengthTicks, c.lengthTicks);
        EXPECT_EQ (merged.seed, 77);
        ASSERT_EQ (merged.notes.size(), c.expected.size());

        // Each field is compared on its own, so a failure names both the note and the field.
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto& n = merged.notes[i];
            const auto& e = c.expected[i];
            EXPECT_EQ (n.startTick, e.startTick) << "note " << i;
            EXPECT_EQ (n.lengthTicks, e.lengthTicks) << "note " << i;
            EXPECT_EQ (n.pitch, e.pitch) << "note " << i;
            EXPECT_EQ (n.velocity, e.velocity) << "note " << i;
            EXPECT_EQ (n.slide, e.slide) << "note " << i;
            EXPECT_EQ (n.pinned, e.pinned) << "note " << i;
        }
    }
}

TEST (KeptNotes, APinKeptFromOneLineSurvivesTheNext)
{
    // Default settings apart from swing, density and four bars; the 0.45 swing gives 0.45 × 160 =
    // 72 ticks, the offset both the pin and applyPins are handed.
    GeneratorParams p;
    p.swing = 0.45f;
    p.density = 0.4f;
    p.bars = 4;
    const int32_t swing = BasslineGenerator::swingTicks (p.swing);

    const auto first = BasslineGenerator::generate (p);
    ASSERT_GE (first.notes.size(), 3u);
    // The third note of the first line becomes the pin, carried by its step so it can be placed
    // into lines written from other seeds.
    const auto kept = makePinnedNote (first.notes[2], swing);

    for (int32_t seed : { 2, 3, 99, 123456 })
    {
        p.seed = seed;
        const auto written = BasslineGenerator::generate (p);
        const auto merged = BasslineGenerator::applyPins (written, { kept }, swing);

        // Exactly one merged note carries the pinned mark, at the first line's start, pitch and
        // velocity, whatever the new seed wrote on that step; its length is not compared.
        int pinnedCount = 0;
        for (const auto& n : merged.notes)
        {
            if (! n.pinned)
                continue;

            ++pinnedCount;
            EXPECT_EQ (n.startTick, first.notes[2].startTick);
            EXPECT_EQ (n.pitch, first.notes[2].pitch);
            EXPECT_EQ (n.velocity, first.notes[2].velocity);
        }
        EXPECT_EQ (pinnedCount, 1) << "seed " << seed;

        // The notes around the pin are the line's own: pins draw nothing.
        for (const auto& w : written.notes)
        {
            // Notes on the pin's own step give way to the pin; every other written note must still
            // be found by start, pitch and velocity, because its length may be refitted.
            if (BasslineGenerator::stepForTick (w.startTick, swing) == kept.step)
                continue;

            const auto same = std::find_if (merged.notes.begin(), merged.notes.end(), [&] (const GeneratedNote& m)
                                            { return m.startTick == w.startTick && m.pitch == w.pitch && m.velocity == w.velocity; });
            EXPECT_NE (same, merged.notes.end()) << "seed " << seed << ", note at " << w.startTick;
        }
    }
}

TEST (KeptNotes, PinsAsText)
{
    // Each pin is written as step:pitch:velocity:length and pins are joined by commas; an empty
    // list gives an empty text, and reading a text back returns the same pins.
    const std::vector<PinnedNote> twoPins { pin (0, 36, 100, 180), pin (6, 43, 94, 0) };
    EXPECT_EQ (pinsToStateText (twoPins), "0:36:100:180,6:43:94:0");
    EXPECT_EQ (pinsToStateText ({}), "");
    EXPECT_EQ (pinsFromStateText (pinsToStateText (twoPins)), twoPins);

    using Pins = std::vector<PinnedNote>;
    // The reader sorts pins by step and keeps equal steps in text order. It reads three fields as
    // length 0, clamps pitch to 0..127, velocity to 1..127 and negative lengths to 0, and
    // saturates long numbers, so a step of 99999999999 becomes 2147483647.
    const struct { const char* text; Pins pins; } cases[] = {
        { "", {} },
        { "0:36:100:180,6:43:94:0", twoPins },
        { "6:43:94,0:36:100:180", { pin (0, 36, 100, 180), pin (6, 43, 94, 0) } },    // sorted; 3 fields: length 0
        { "4:40:0:-5", { pin (4, 40, 1, 0) } },
        { "5:-3:300", { pin (5, 0, 127, 0) } },
        { " 7:+40:1x:12abc", { pin (7, 40, 1, 12) } },                                   // read the way atoi reads
        { "abc:40:100", { pin (0, 40, 100, 0) } },
        { "2:40:100,2:41:100", { pin (2, 40, 100, 0), pin (2, 41, 100, 0) } },           // equal steps all kept, in order
        { "99999999999:40:1:1", { pin (maxInt, 40, 1, 1) } },                            // saturates, no overflow
        { "1:99999999999:-99999999999:99999999999", { pin (1, 127, 1, maxInt) } },
        { "00000000000000000000000000000000012:40:100", { pin (12, 40, 100, 0) } },
        // Any damaged piece drops every pin.
        { "4:40", {} },
        { "4:40:90,,", {} },
        { "3:1:2:4:5", {} },
        { "0:36:100:180,-1:40:100:0", {} },
        { "-99999999999:40:1:1", {} },
        { "3:40:100:0,", {} },
        { ",3:40:100:0", {} },
        { ":::", { pin (0, 0, 1, 0) } },
        { "::", { pin (0, 0, 1, 0) } },
        { ":", {} },
    };

    // A piece with two or five fields, an empty piece or a negative step makes the whole text read
    // as no pins, while empty fields in a piece of three or four read as 0, with velocity raised
    // to 1, as ":::" shows.
    for (const auto& c : cases)
        EXPECT_EQ (pinsFromStateText (juce::String (c.text)), c.pins) << "text \"" << c.text << "\"";
}

// A restored text may hold any number of pins: at most a line's 64 steps' worth is kept (the
// first of the text), every piece is still checked, and invalid UTF-8 reads as no pins.
TEST (KeptNotes, PinTextsFromOutside)
{
    // One hundred thousand pins with steps falling from 99999 to 0, far more than one line can
    // hold.
    juce::MemoryOutputStream many;

    for (int i = 0; i < 100000; ++i)
        many << (i > 0 ? "," : "") << (99999 - i) << ":40:100:0";

    // Only the first 64 pieces of the text are kept, steps 99999 down to 99936, and they come back
    // sorted, so the front is 99936.
    const auto pins = pinsFromStateText (many.toUTF8());
    ASSERT_EQ (pins.size(), 64u);
    EXPECT_EQ (pins.front().step, 99999 - 63);
    EXPECT_EQ (pins.back().step, 99999);

    // The negative step sits after the hundred-thousandth piece, far past the 64 kept, yet it
    // still empties the result.
    EXPECT_TRUE (pinsFromStateText (many.toUTF8() + ",-1:40:100").empty());

    // Bytes that are not UTF-8 are read as bytes, never walked as characters.
    EXPECT_TRUE (pinsFromStateText (juce::String::fromUTF8 ("\xdc")).empty());
    // A stray byte after the last field leaves a three-field piece readable; on its own it leaves
    // nothing to read.
    EXPECT_EQ (pinsFromStateText (juce::String::fromUTF8 ("3:40:100\xdc")), std::vector<PinnedNote> { pin (3, 40, 100, 0) });
}
