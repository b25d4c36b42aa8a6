// The "DRAG MIDI OUT" area: a file is made only from 4 pixels of movement, once per press, and a
// drag that cannot start leaves the area idle; the piano roll's drag is the same gesture; on X11
// the source window offers Copy alone while a drag runs.

#include "ui/MidiDragArea.h"
#include "ui/PianoRoll.h"
#include "ui/X11DragActions.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace zabo
{
namespace
{

TEST (MidiDragArea, MakesOneFilePerPressFromFourPixelsAndStaysIdleWhenTheDragCannotStart)
{
    test::TemporaryFolder scratch;
    const auto existing = scratch.folder.getChildFile ("ZABO C minor 1bar 7.mid");
    existing.replaceWithText ("MThd");

    struct Case { juce::File file; float distance; int filesMade; };
    const Case cases[] {
        { existing, 3.0f, 0 },
        { existing, 3.49f, 0 },
        { existing, 3.5f, 1 },      // rounds to 4
        { existing, 4.0f, 1 },      // exists, but the area is on no window: the desktop refuses
        { juce::File(), 10.0f, 1 }, // the file could not be written
        { scratch.folder.getChildFile ("missing.mid"), 10.0f, 1 },
    };

    for (const auto& c : cases)
    {
        int made = 0;
        MidiDragArea area ([&] { ++made; return c.file; });
        area.setBounds (0, 0, 174, 54);

        const juce::Point<float> from (20.0f, 20.0f);
        const auto to = from + juce::Point<float> (c.distance, 0.0f);
        area.mouseDown (test::mouseEvent (area, from));
        area.mouseDrag (test::mouseEvent (area, to, from));
        area.mouseDrag (test::mouseEvent (area, to, from));     // one try per press
        EXPECT_FALSE (area.isDragging());
        area.mouseUp (test::mouseEvent (area, to, from));

        EXPECT_EQ (made, c.filesMade) << c.distance << " " << c.file.getFullPathName();
    }

    MidiDragArea noMaker ({});
    noMaker.setBounds (0, 0, 174, 54);
    test::click (noMaker, { 10.0f, 10.0f }, { 40.0f, 10.0f });
    EXPECT_FALSE (noMaker.isDragging());

    noMaker.mouseEnter (test::mouseEvent (noMaker, { 10.0f, 10.0f }));
    EXPECT_TRUE (noMaker.isHovered());
    noMaker.mouseExit (test::mouseEvent (noMaker, { 10.0f, 10.0f }));
    EXPECT_FALSE (noMaker.isHovered());
}

// The area and the roll share one gesture: the same distance, one file per press, and a file that
// could not be written (an empty path) or is missing starts no drag from either.
TEST (MidiDragArea, ThePianoRollDragsTheSameWay)
{
    test::TemporaryFolder scratch;
    const auto missing = scratch.folder.getChildFile ("missing.mid");

    struct Case { juce::File file; float distance; int filesMade; };
    const Case cases[] {
        { juce::File(), 3.0f, 0 },
        { juce::File(), 4.0f, 1 },
        { missing, 4.0f, 1 },
        { missing, 40.0f, 1 },
    };

    for (const auto& c : cases)
    {
        int madeByArea = 0, madeByRoll = 0;
        MidiDragArea area ([&] { ++madeByArea; return c.file; });
        PianoRoll roll;
        roll.getDragFile = [&] { ++madeByRoll; return c.file; };

        const auto drag = [&c] (juce::Component& component, auto&& isDragging)
        {
            component.setBounds (0, 0, 174, 54);
            const juce::Point<float> from (20.0f, 20.0f);
            const auto to = from + juce::Point<float> (c.distance, 0.0f);
            component.mouseDown (test::mouseEvent (component, from));
            component.mouseDrag (test::mouseEvent (component, to, from));
            component.mouseDrag (test::mouseEvent (component, to, from));
            EXPECT_FALSE (isDragging());
            component.mouseUp (test::mouseEvent (component, to, from));
        };

        drag (area, [&] { return area.isDragging(); });
        drag (roll, [&] { return roll.isDragging(); });
        EXPECT_EQ (madeByArea, c.filesMade) << c.distance;
        EXPECT_EQ (madeByRoll, c.filesMade) << c.distance;
    }
}

// JUCE's X11 windows list Move first among their drag actions, and a Qt drop target proposes the
// first one: while our drag runs the window lists Copy alone, and its own list comes back after.
TEST (MidiDragArea, TheSourceWindowOffersCopyAloneWhileADragRuns)
{
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    window.addToDesktop (0);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto own = X11DragActions::readActions (peer);

   #if JUCE_LINUX || JUCE_BSD
    ASSERT_FALSE (own.isEmpty()) << "JUCE lists the drag actions of every window";
    EXPECT_EQ (own[0], "XdndActionMove");

    // Two drags that overlap (the second one refused by the desktop, say): the list comes back
    // when the last one ends, not before.
    const auto first = X11DragActions::offerCopyOnly (peer);
    ASSERT_NE (first, 0u);
    EXPECT_EQ (X11DragActions::readActions (peer), juce::StringArray ("XdndActionCopy"));
    const auto second = X11DragActions::offerCopyOnly (peer);
    EXPECT_EQ (second, first);
    X11DragActions::restore (second);
    EXPECT_EQ (X11DragActions::readActions (peer), juce::StringArray ("XdndActionCopy"));
    X11DragActions::restore (first);
    EXPECT_EQ (X11DragActions::readActions (peer), own);

    // Restoring what was never offered, or nothing, changes nothing.
    X11DragActions::restore (first);
    X11DragActions::restore (0);
    EXPECT_EQ (X11DragActions::readActions (peer), own);

    // A window closed while its drag ran: the drag's end finds it gone and leaves it alone.
    const auto gone = X11DragActions::offerCopyOnly (peer);
    window.removeFromDesktop();
    X11DragActions::restore (gone);
   #else
    EXPECT_TRUE (own.isEmpty());
    EXPECT_EQ (X11DragActions::offerCopyOnly (peer), 0u);
   #endif

    EXPECT_EQ (X11DragActions::offerCopyOnly (nullptr), 0u);
    EXPECT_EQ (X11DragActions::peerForDrag (nullptr), nullptr);
}

TEST (MidiDragArea, BothLabelsFitTheirBoxWhole)
{
    // The box the editor gives the area (the panel's sizes are a transform of it).
    MidiDragArea area ({});
    area.setBounds (0, 0, 174, 54);
    const auto box = area.getLabelArea();
    ASSERT_GT (box.getWidth(), 60.0f);

    for (const juce::String text : { MidiDragArea::dragLabel, MidiDragArea::dropLabel })
    {
        auto glyphs = MidiDragArea::layoutLabel (text, box);
        juce::String shown;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            auto& glyph = glyphs.getGlyph (i);
            shown << juce::String::charToString (glyph.getCharacter());

            if (! glyph.isWhitespace())
            {
                EXPECT_TRUE (box.expanded (0.5f).contains (glyph.getBounds())) << text << " '" << glyph.getCharacter() << "'";
            }
        }

        // Every letter, none lost to an ellipsis.
        EXPECT_EQ (shown.removeCharacters (" \n"), text.removeCharacters (" ")) << text;
    }
}

} // namespace
} // namespace zabo
