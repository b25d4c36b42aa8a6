// Every widget drawn in both themes: the images go into <build>/ui-snapshots as PNG files for a
// look by eye, and a few pixels that lie wholly inside one shape are checked for its colour.

#include "ui/GearButton.h"
#include "ui/GlyphButton.h"
#include "ui/KRVLookAndFeel.h"
#include "processor/ParameterLayout.h"
#include "ui/LcdSelector.h"
#include "ui/MidiDragArea.h"
#include "ui/PianoRoll.h"
#include "ui/RollBank.h"
#include "UiTestSupport.h"

#include "support/TestNotes.h"

#include <gtest/gtest.h>

using zabo::test::note;

namespace zabo
{
namespace
{

::testing::AssertionResult colourNear (juce::uint32 actual, juce::uint32 expected, int tolerance = 0)
{
    // The result is the largest of the four absolute channel differences, alpha included. For
    // example, 0xff161515 against 0xff161513 differs by 2 in blue, so it passes only with a
    // tolerance of 2 or more; the default of 0 demands an exact match.
    const juce::Colour a (actual), e (expected);
    const auto diff = std::max ({ std::abs (a.getAlpha() - e.getAlpha()), std::abs (a.getRed() - e.getRed()),
                                  std::abs (a.getGreen() - e.getGreen()), std::abs (a.getBlue() - e.getBlue()) });
    if (diff <= tolerance)
        return ::testing::AssertionSuccess();

    // Both values go into the failure message in hex, so a failing pixel can be read off against
    // the expected one.
    return ::testing::AssertionFailure() << juce::String::toHexString ((int) actual) << " is not "
                                         << juce::String::toHexString ((int) expected);
}

// The fixture takes a bool meaning dark theme; the instantiation at the end runs every test once
// with false and once with true.
struct Themes : ::testing::TestWithParam<bool>
{
    // The flag is set before the look-and-feel applies its colours. The destructor puts it back to
    // false, so nothing run after a dark case inherits the dark setting.
    Themes()  { krv::darkTheme = GetParam(); lnf.applyColours(); }
    ~Themes() override { krv::darkTheme = false; }

    // Each theme writes its own file, e.g. "knob" becomes "knob-dark" or "knob-light".
    juce::String name (const juce::String& widget) const { return widget + (GetParam() ? "-dark" : "-light"); }
    juce::uint32 secondary() const  { return GetParam() ? 0xffb4ae9f : 0xff656054; }
    juce::uint32 panel() const      { return GetParam() ? 0xff1d1c1b : 0xffcac7c0; }

    // Members are built before the constructor body runs, so lnf exists before the flag is set;
    // the explicit applyColours call comes after.
    krv::KRVLookAndFeel lnf;
};

// None of the expected colours here depends on GetParam, so both themes must give the same pixels
// at these points.
TEST_P (Themes, PianoRollIsTheSameInBothThemes)
{
    PianoRoll roll;
    roll.setBounds (0, 0, 720, 176);
    auto empty = test::snapshot (roll, name ("pianoroll-empty"));
    EXPECT_TRUE (colourNear (test::argbAt (empty, 3, 90), 0xff161513));
    EXPECT_TRUE (colourNear (test::argbAt (empty, 360, 0), 0xff433c34));

    // Two bars over 7680 ticks is 3840 ticks a bar, so the fourth note starts exactly at bar two.
    // The last note runs from 6000 to 8000, past the 7680-tick end.
    Pattern p;
    p.bars = 2;
    p.lengthTicks = 7680;
    p.notes = { note (0, 480, 36, 127), note (960, 240, 43, 90, true, true), note (1440, 720, 40, 60, true, true),
                note (3840, 960, 48, 110), note (6000, 2000, 41, 127, true, false) };
    roll.setPattern (p);
    // The mouse enters before the snapshot, so the top-edge check below sees the hovered state.
    roll.setPlayhead (0.3f);
    roll.mouseEnter (test::mouseEvent (roll, { 100.0f, 100.0f }));
    const auto image = test::snapshot (roll, name ("pianoroll-line"));

    EXPECT_TRUE (colourNear (test::argbAt (image, 360, 0), 0xffdc9636));                // hovered border
    // Note 0 is the velocity-127 note; its centre is sampled, with a tolerance of 2 per channel.
    const auto first = roll.getNoteBounds (0).getCentre().toInt();
    EXPECT_TRUE (colourNear (test::argbAt (image, first.x, first.y), 0xffdc9636, 2));   // velocity 127: full accent
    // The bottom-left card pixel must keep the colour it had in the empty roll.
    EXPECT_TRUE (colourNear (test::argbAt (image, 3, 170), 0xff161513));

    // A black-key row (pitch 37) between two step lines: black at 0x38 over the card.
    const auto y = (int) (roll.getRowTop (37) + roll.getRowHeight() / 2.0f);
    // The y is the row's top plus half its height, truncated to int, so the sample sits mid-row.
    EXPECT_TRUE (colourNear (test::argbAt (image, 50 + 10, y), 0xff11100f, 2));
}

// x 87 is half of 174, the middle of the top edge; the three y values at x 25 hit the three bars.
TEST_P (Themes, MidiDragAreaIdleAndHovered)
{
    MidiDragArea area ({});
    area.setBounds (0, 0, 174, 54);
    auto idle = test::snapshot (area, name ("dragarea-idle"));
    EXPECT_TRUE (colourNear (test::argbAt (idle, 87, 0), 0xff433c34));
    EXPECT_TRUE (colourNear (test::argbAt (idle, 25, 26), 0xff8a8074));
    EXPECT_TRUE (colourNear (test::argbAt (idle, 25, 21), 0xff8a8074));   // bars at y 20.5, 26 and 31.5, 2 high
    EXPECT_TRUE (colourNear (test::argbAt (idle, 25, 32), 0xff8a8074));
    EXPECT_TRUE (colourNear (test::argbAt (idle, 160, 40), 0xff161513));

    // Once hovered, both the edge and the middle bar must turn the same colour as the piano roll's
    // hovered border.
    area.mouseEnter (test::mouseEvent (area, { 10.0f, 10.0f }));
    auto hovered = test::snapshot (area, name ("dragarea-hovered"));
    EXPECT_TRUE (colourNear (test::argbAt (hovered, 87, 0), 0xffdc9636));
    EXPECT_TRUE (colourNear (test::argbAt (hovered, 25, 26), 0xffdc9636));
}

// The processor exists only to own a value tree holding the two choice parameters the selectors
// bind to. Their defaults are index 3 for scale and index 1 for genre.
TEST_P (Themes, SelectorsBothForms)
{
    struct Proc : test::BareProcessor
    {
        // layout() is static, so it can be called in the initialiser list; no undo manager is
        // given.
        Proc() : apvts (*this, nullptr, "T", layout()) {}
        static juce::AudioProcessorValueTreeState::ParameterLayout layout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout l;
            l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIds::scale, 1 }, "Scale",
                       juce::StringArray { "MINOR", "PHRYGIAN", "DORIAN", "HARM MINOR", "PENTATONIC", "MAJOR" }, 3));
            l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIds::genre, 1 }, "Genre",
                       juce::StringArray { "TECH HOUSE", "FUNK / DISCO HOUSE" }, 1));
            return l;
        }
        juce::AudioProcessorValueTreeState apvts;
    } proc;

    // The last argument is 0 here and 1 for the second selector; the snapshots are named stepper
    // and style to match.
    LcdSelector scale (proc.apvts, ParamIds::scale, "SCALE", 0);
    scale.setBounds (0, 0, 224, 52);
    const auto stepper = test::snapshot (scale, name ("selector-stepper"));
    EXPECT_TRUE (colourNear (test::argbAt (stepper, 112, 20), 0xff161513));
    EXPECT_TRUE (colourNear (test::argbAt (stepper, 112, 18), 0xff433c34));
    // An exact 0 means fully transparent, so nothing was painted at that pixel.
    EXPECT_EQ (test::argbAt (stepper, 2, 2), 0u);    // the caption row has no fill

    LcdSelector style (proc.apvts, ParamIds::genre, "STYLE", 1);
    style.setBounds (0, 0, 180, 54);
    const auto menu = test::snapshot (style, name ("selector-style"));
    EXPECT_TRUE (colourNear (test::argbAt (menu, 90, 3), 0xff161513));
    EXPECT_TRUE (colourNear (test::argbAt (menu, 90, 0), 0xff433c34));

    // Disabling must leave the fill sampled at (90, 3) unchanged.
    style.setEnabled (false);
    const auto dimmed = test::snapshot (style, name ("selector-style-disabled"));
    EXPECT_TRUE (colourNear (test::argbAt (dimmed, 90, 3), 0xff161513));   // the box is not dimmed
}

TEST_P (Themes, GlyphsAndGear)
{
    // Every glyph idle, lit and disabled, four times enlarged on the panel colour, in one sheet.
    juce::Image sheet (juce::Image::ARGB, 7 * 24 * 4, 3 * 18 * 4, true);
    {
        // The Graphics lives in its own block, so drawing into the sheet is finished before the
        // sheet is saved.
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (panel()));

        // Seven kinds by three rows (idle, lit, disabled). Each 24×18 button is snapshotted at
        // scale 4 into a 96×72 tile, placed at (kind × 96, row × 72), filling the 672×216 sheet.
        for (int kind = 0; kind <= 6; ++kind)
        {
            for (int row = 0; row < 3; ++row)
            {
                // A fresh button for each cell means no lit or enabled state carries over between
                // cells.
                GlyphButton b (kind);
                b.setBounds (0, 0, 24, 18);
                b.setLit (row == 1);
                b.setEnabled (row != 2);
                const auto image = b.createComponentSnapshot (b.getLocalBounds(), true, 4.0f);
                g.drawImageAt (image, kind * 24 * 4, row * 18 * 4);
            }
        }
    }
    test::savePng (sheet, name ("glyphs"));

    // The same pixel (10, 3) is checked three times: default ink, then the theme's secondary after
    // setThemedInk, then secondary at alpha 89 once disabled.
    GlyphButton bars (GlyphButton::savedRolls);
    bars.setBounds (0, 0, 24, 18);
    EXPECT_TRUE (colourNear (test::argbAt (test::snapshot (bars, name ("glyph-bars")), 10, 3), 0xff8a8074));
    bars.setThemedInk();
    EXPECT_TRUE (colourNear (test::argbAt (test::snapshot (bars, name ("glyph-bars-themed")), 10, 3), secondary()));
    bars.setEnabled (false);
    EXPECT_TRUE (colourNear (test::argbAt (test::snapshot (bars, name ("glyph-bars-disabled")), 10, 3),
                             juce::Colour (secondary()).withAlpha ((juce::uint8) 89).getARGB(), 3));   // 89/255 loses precision

    GlyphButton star (GlyphButton::saveRoll);
    star.setBounds (0, 0, 24, 18);
    // The unlit star must leave (11, 8) fully transparent; lighting it must fill that same pixel.
    EXPECT_EQ (test::argbAt (test::snapshot (star, name ("glyph-star")), 11, 8), 0u);      // outlined: hollow
    star.setLit (true);
    EXPECT_TRUE (colourNear (test::argbAt (test::snapshot (star, name ("glyph-star-lit")), 11, 8), 0xffdc9636));


    GearButton gear;
    gear.setBounds (0, 0, 34, 34);
    const auto image = test::snapshot (gear, name ("gear"));
    // The gear's centre shows the panel colour, while points 10 and 4 pixels above it show
    // secondary.
    EXPECT_TRUE (colourNear (test::argbAt (image, 16, 16), panel()));
    EXPECT_TRUE (colourNear (test::argbAt (image, 16, 6), secondary()));
    EXPECT_TRUE (colourNear (test::argbAt (image, 16, 12), secondary()));    // the ring
}

TEST_P (Themes, KnobScaleFollowsTheFlagWhileDrawing)
{
    // lnf is attached for drawing and cleared before the test ends, so no component is left
    // pointing at it.
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lnf);
    knob.setBounds (0, 0, 104, 90);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5, juce::dontSendNotification);
    const auto image = test::snapshot (knob, name ("knob"));

    // The pointer points straight up at the middle of the range.
    EXPECT_TRUE (colourNear (test::argbAt (image, 51, 30), 0xffdc9636));

    // The top tick (x 51.3 .. 52.7, y 2 .. 7): partly covered, so compare its colour, not its alpha.
    const auto tick = juce::Colour (test::argbAt (image, 51, 4));
    // Both colours are forced to alpha 255, so only RGB is compared, within 3. The separate alpha
    // check only requires the pixel to be more than 100/255 covered.
    const juce::Colour expected (GetParam() ? 0xd98a8478 : 0xd96b665c);
    EXPECT_TRUE (colourNear (tick.withAlpha ((juce::uint8) 255).getARGB(), expected.withAlpha ((juce::uint8) 255).getARGB(), 3));
    EXPECT_GT (tick.getAlpha(), 100);

    knob.setLookAndFeel (nullptr);
}

TEST_P (Themes, SavedRollsOverlay)
{
    // HOME points at an empty temporary folder before the store is built, and is restored after
    // the inner block.
    test::TemporaryFolder home;
    const juce::String oldHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    ::setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);

    {
        // The inner block destroys bank and store before HOME is put back.
        RollStore store;
        RollBank bank (store);
        bank.setLookAndFeel (&lnf);
        bank.setBounds (0, 0, 760, 672);
        bank.rebuildRows();
        const auto empty = test::snapshot (bank, name ("rollbank-empty"));
        // An alpha of exactly 140 at the top-left shows a translucent overlay rather than an
        // opaque fill.
        EXPECT_EQ (juce::Colour (test::argbAt (empty, 5, 5)).getAlpha(), 140);
        EXPECT_TRUE (colourNear (test::argbAt (empty, 110, 545), 0xff161513));
        EXPECT_TRUE (colourNear (test::argbAt (empty, 300, 164), 0xff34302a));

        // Worked values: 4242 gives key 6 and bars 0; 17 gives key 5 and bars 2; 999999 gives key
        // 3 and bars 0.
        for (int seed : { 4242, 17, 999999 })
        {
            Roll r;
            r.seed = seed;
            r.key = seed % 12;
            r.bars = seed % 3;
            store.addSaved (r);
        }

        // The rows are rebuilt again after the saves; the first rebuild only drew the empty state.
        bank.rebuildRows();
        const auto rows = test::snapshot (bank, name ("rollbank-rows"));
        // Row 0's star lies at (114 + 504, 165 + 28) on the overlay.
        EXPECT_TRUE (colourNear (test::argbAt (rows, 114 + 503, 165 + 28), 0xffdc9636));
        // The look-and-feel is detached while the bank still exists, before the block destroys it.
        bank.setLookAndFeel (nullptr);
    }

    if (oldHome.isNotEmpty())
        ::setenv ("HOME", oldHome.toRawUTF8(), 1);
}

// The name generator gives each case a Light or Dark suffix, e.g.
// LightAndDark/Themes.GlyphsAndGear/Dark.
INSTANTIATE_TEST_SUITE_P (LightAndDark, Themes, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace zabo
