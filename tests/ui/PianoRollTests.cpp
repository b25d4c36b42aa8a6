// The piano roll through its geometry and JUCE mouse events: rows, note bounds, hit testing,
// the 4-pixel drag threshold, the kept-notes chip and the play head.

#include "ui/PianoRoll.h"
#include "UiTestSupport.h"

#include "support/TestNotes.h"

#include <gtest/gtest.h>

namespace zabo
{
namespace
{

using test::note;

// Same bar-length rule as the writer tests. The seed is fixed because the roll does not use it in
// these checks.
Pattern line (std::vector<GeneratedNote> notes, int bars = 1)
{
    Pattern p;
    p.notes = std::move (notes);
    p.bars = bars;
    p.lengthTicks = bars * ticksPerBar;
    p.seed = 42;
    return p;
}

// The roll is 720 by 176 px. The callbacks only count drag-file requests, chip clicks and clicked
// notes. dragFile starts with an empty path, so a drag is asked for but cannot start.
struct RollFixture : ::testing::Test
{
    RollFixture()
    {
        roll.setBounds (0, 0, 720, 176);
        roll.getDragFile = [this] { ++dragFilesMade; return dragFile; };
        roll.onNoteClicked = [this] (GeneratedNote n) { clicked.push_back (n); };
        roll.onClearPinsClicked = [this] { ++clearClicks; };
    }

    PianoRoll roll;
    juce::File dragFile;
    int dragFilesMade = 0;
    int clearClicks = 0;
    std::vector<GeneratedNote> clicked;
};

TEST_F (RollFixture, RowsSpanTheLineWithAMarginAndAtLeastElevenRows)
{
    struct Case { std::vector<int> pitches; int low, high; };
    // The range runs from one below the lowest pitch to one above the highest, widened to at least
    // eleven rows. A lone 48 gives 43..53. 40 and 47 give 39..48, only ten rows, so the top grows
    // to 49. 40 and 48 already give eleven rows. An empty line shows 36..48. Pitch 0 gives -5..5,
    // so the range is not clamped at zero.
    const Case cases[] {
        { {}, 36, 48 },
        { { 48 }, 43, 53 },
        { { 40, 47 }, 39, 49 },
        { { 40, 48 }, 39, 49 },
        { { 30, 60 }, 29, 61 },
        { { 0 }, -5, 5 },
    };

    for (const auto& c : cases)
    {
        std::vector<GeneratedNote> notes;
        for (auto p : c.pitches)
            notes.push_back (note (0, 240, p));

        roll.setPattern (line (notes));
        EXPECT_EQ (roll.getPitchRange().low, c.low) << c.pitches.size();
        EXPECT_EQ (roll.getPitchRange().high, c.high);
    }

    // One note at 48: eleven rows of 160 / 11 px under the 8 px margin, the highest at the top.
    roll.setPattern (line ({ note (0, 240, 48) }));
    // The grid starts at x 50 with 8 px margins at the other sides: 176 - 16 = 160 px tall and 720
    // - 50 - 8 = 662 px wide.
    EXPECT_EQ (roll.getGridArea(), juce::Rectangle<float> (50.0f, 8.0f, 662.0f, 160.0f));
    EXPECT_FLOAT_EQ (roll.getRowHeight(), 160.0f / 11.0f);
    EXPECT_FLOAT_EQ (roll.getRowTop (53), 8.0f);
    // Pitch 48 lies five rows under the top row (53).
    EXPECT_FLOAT_EQ (roll.getRowTop (48), 8.0f + 5.0f * 160.0f / 11.0f);
}

TEST_F (RollFixture, NoteBoundsAreClippedAtTheLoopEnd)
{
    roll.setPattern (line ({ note (3600, 480, 48), note (0, 240, 50), note (960, 0, 49) }));
    const auto rowHeight = 160.0f / 11.0f;

    const auto clipped = roll.getNoteBounds (0);
    // x maps a tick linearly across the grid: 50 + tick / 3840 * 662 for a one-bar line. The note
    // from 3600 to 4080 is cut at the loop end, one pixel short of the grid's right edge.
    EXPECT_FLOAT_EQ (clipped.getX(), 50.0f + 3600.0f / 3840.0f * 662.0f);
    EXPECT_FLOAT_EQ (clipped.getRight(), 50.0f + 662.0f - 1.0f);
    // A note sits one pixel inside its row at the top and at the bottom.
    EXPECT_FLOAT_EQ (clipped.getY(), roll.getRowTop (48) + 1.0f);
    EXPECT_FLOAT_EQ (clipped.getHeight(), rowHeight - 2.0f);

    EXPECT_FLOAT_EQ (roll.getNoteBounds (1).getWidth(), 240.0f / 3840.0f * 662.0f - 1.0f);
    EXPECT_FLOAT_EQ (roll.getNoteBounds (2).getWidth(), 2.5f);   // never thinner than 2.5
    // Index 3 is past the last note and -1 is before the first, and both give empty bounds.
    EXPECT_TRUE (roll.getNoteBounds (3).isEmpty());
    EXPECT_TRUE (roll.getNoteBounds (-1).isEmpty());

    // With zero length no tick maps into the grid. The note sits at the grid's left edge at the
    // minimum width, and tickToX gives 0.
    auto zeroLength = line ({ note (960, 240, 48) });
    zeroLength.lengthTicks = 0;
    roll.setPattern (zeroLength);
    EXPECT_FLOAT_EQ (roll.getNoteBounds (0).getX(), 50.0f);
    EXPECT_FLOAT_EQ (roll.getNoteBounds (0).getWidth(), 2.5f);
    EXPECT_FLOAT_EQ (roll.tickToX (960.0f), 0.0f);
}

// Pitches 20..100 give rows 19..101, which is 83 rows of under 2 px. The note height is still 2,
// and the hit band is 5.5 px either side of the centre.
TEST_F (RollFixture, ThinNotesAreHitWithinAnElevenPixelBandAndTheLaterNoteWins)
{
    // 83 rows in 160 px: notes are 2 px tall.
    roll.setPattern (line ({ note (0, 960, 20), note (0, 960, 60), note (480, 960, 60), note (3000, 240, 100) }));
    const auto b = roll.getNoteBounds (1);
    ASSERT_FLOAT_EQ (b.getHeight(), 2.0f);
    const auto centre = b.getCentreY();

    const auto at = [&] (float x, float dy) { return roll.getNoteIndexAt ({ x, centre + dy }); };
    EXPECT_EQ (at (b.getX() + 1.0f, 0.0f), 1);
    EXPECT_EQ (at (b.getX() + 1.0f, 5.45f), 1);
    EXPECT_EQ (at (b.getX() + 1.0f, -5.45f), 1);
    EXPECT_EQ (at (b.getX() + 1.0f, 5.55f), -1);
    EXPECT_EQ (at (b.getX() + 1.0f, -5.55f), -1);
    EXPECT_EQ (at (b.getX() - 0.1f, 0.0f), -1);
    // Notes 1 and 2 share pitch 60 and overlap from tick 480. The later index wins there.
    EXPECT_EQ (at (roll.getNoteBounds (2).getX() + 1.0f, 0.0f), 2);   // overlap: the later note
    // x 700 lies right of every note; the last one ends near x 608.
    EXPECT_EQ (at (700.0f, 0.0f), -1);
}

TEST_F (RollFixture, APressUnderFourPixelsIsAClickFromFourItIsADrag)
{
    test::TemporaryFolder scratch;
    dragFile = scratch.folder.getChildFile ("missing.mid");   // a drag that the desktop refuses
    roll.setPattern (line ({ note (0, 960, 48) }));
    const auto start = roll.getNoteBounds (0).getCentre();

    struct Case { float dx, dy; bool drag; };
    // The distance is measured diagonally and rounded, and 4 or more is a drag. For example, 2.1
    // by 2.1 is 2.97 and counts as a click, while 2.8 by 2.8 is 3.96 and rounds to 4, so it is a
    // drag. Likewise 3.4 rounds to 3 (a click) and 3.6 rounds to 4 (a drag).
    const Case cases[] {
        { 0.0f, 0.0f, false }, { 3.0f, 0.0f, false }, { 0.0f, -3.4f, false }, { 2.1f, 2.1f, false },
        { 4.0f, 0.0f, true }, { 0.0f, 3.6f, true }, { 2.8f, 2.8f, true }, { 40.0f, 10.0f, true },
    };

    for (const auto& c : cases)
    {
        clicked.clear();
        dragFilesMade = 0;
        const auto end = start + juce::Point<float> (c.dx, c.dy);

        roll.mouseDown (test::mouseEvent (roll, start));
        roll.mouseDrag (test::mouseEvent (roll, end, start));
        roll.mouseDrag (test::mouseEvent (roll, end, start));   // one try per press
        EXPECT_FALSE (roll.isDragging());       // refused: cleared at once
        roll.mouseUp (test::mouseEvent (roll, end, start));

        // The second mouseDrag of the same press must not ask for another file.
        EXPECT_EQ (dragFilesMade, c.drag ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ (clicked.size(), c.drag ? 0u : 1u) << c.dx << "," << c.dy;
    }
}

TEST_F (RollFixture, TheClickedNoteIsPassedByValue)
{
    const auto n = note (240, 480, 50, 77);
    roll.setPattern (line ({ n }));

    GeneratedNote received;
    roll.onNoteClicked = [&] (GeneratedNote clickedNote)
    {
        // The pattern is replaced while the callback runs. The note must reach the callback as its
        // own copy, or it would refer to a note that is gone.
        roll.setPattern (line ({}));    // what a regenerate does while the callback runs
        received = clickedNote;
    };

    test::click (roll, roll.getNoteBounds (0).getCentre());
    EXPECT_EQ (received, n);
}

TEST_F (RollFixture, TheChipCountsKeptNotesAndItsClickClearsThemInsteadOfClickingANote)
{
    // The sixth argument of the note helper marks a note as kept. Two of the three notes are kept,
    // so the chip shows at the top left.
    roll.setPattern (line ({ note (0, 240, 60, 100, false, true), note (240, 240, 40, 100, false, true), note (480, 240, 45) }));
    EXPECT_EQ (roll.getPinnedCount(), 2);
    EXPECT_EQ (roll.getClearChipBounds(), juce::Rectangle<float> (5.0f, 7.0f, 40.0f, 16.0f));

    test::click (roll, { 20.0f, 15.0f });
    EXPECT_EQ (clearClicks, 1);
    EXPECT_TRUE (clicked.empty());

    // A roll so narrow that a note lies under the chip: the chip still wins.
    roll.setBounds (0, 0, 30, 176);
    // At 30 px wide, note 0 lies under the chip. The chip takes the click anyway, so no note is
    // reported.
    ASSERT_EQ (roll.getNoteIndexAt ({ 23.0f, 18.0f }), 0);
    test::click (roll, { 23.0f, 18.0f });
    EXPECT_EQ (clearClicks, 2);
    EXPECT_TRUE (clicked.empty());

    roll.setPattern (line ({ note (0, 240, 60) }));
    // With no kept notes, the chip has empty bounds and takes no clicks.
    EXPECT_TRUE (roll.getClearChipBounds().isEmpty());
}

TEST_F (RollFixture, AnEmptyLineHasNoNotesNoChipButStillAsksForTheDragFile)
{
    roll.setPattern (line ({}));
    test::click (roll, { 20.0f, 15.0f });
    test::click (roll, { 300.0f, 80.0f });
    EXPECT_TRUE (clicked.empty());
    EXPECT_EQ (clearClicks, 0);

    // A 10 px move on an empty line still asks for a drag file, since the file is requested
    // whether or not there are notes.
    test::click (roll, { 300.0f, 80.0f }, { 310.0f, 80.0f });
    EXPECT_EQ (dragFilesMade, 1);
}

TEST_F (RollFixture, PlayheadIgnoresTinyMovesAndHoverFollowsTheMouse)
{
    roll.setPlayhead (0.5f);
    // A move of 0.001 is ignored. 0.502 is measured against the stored 0.5, not against 0.501, so
    // it is taken.
    roll.setPlayhead (0.501f);
    EXPECT_FLOAT_EQ (roll.getPlayhead(), 0.5f);
    roll.setPlayhead (0.502f);
    EXPECT_FLOAT_EQ (roll.getPlayhead(), 0.502f);
    // -1 is accepted like any other large move.
    roll.setPlayhead (-1.0f);
    EXPECT_FLOAT_EQ (roll.getPlayhead(), -1.0f);

    roll.mouseEnter (test::mouseEvent (roll, { 10.0f, 10.0f }));
    EXPECT_TRUE (roll.isHovered());
    roll.mouseExit (test::mouseEvent (roll, { 10.0f, 10.0f }));
    EXPECT_FALSE (roll.isHovered());
}

} // namespace
} // namespace zabo
