// The "DRAG MIDI OUT" area: a file is made only from 4 pixels of movement, once per press, and a
// drag that cannot start leaves the area idle.

#include "ui/MidiDragArea.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace zabo
{
namespace
{

TEST (MidiDragArea, MakesOneFilePerPressFromFourPixelsAndStaysIdleWhenTheDragCannotStart)
{
    test::ScratchFolder scratch;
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
