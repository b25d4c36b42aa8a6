// The embedded fonts and their shared cache, the typefaces read from their bytes, the default
// look-and-feel that answers every font from them, and the look-and-feel's fonts and colour table.

#include "ui/DefaultLookAndFeel.h"
#include "ui/EmbeddedTypeface.h"
#include "ui/Fonts.h"
#include "ui/KRVLookAndFeel.h"
#include "ui/GlyphButton.h"
#include "support/ThemeProbes.h"

#include <gtest/gtest.h>

#include <BinaryData.h>

namespace krv
{
namespace
{

using zabo::test::ThemeGuard;

TEST (Fonts, OneCacheAndOneTypefacePerFontWhileALookAndFeelLives)
{
    auto first = std::make_unique<KRVLookAndFeel>();
    auto cache = Fonts::getTypefaceCache();
    auto second = std::make_unique<KRVLookAndFeel>();
    EXPECT_EQ (Fonts::getTypefaceCache(), cache);

    const auto regular = Fonts::regularTypeface();
    EXPECT_EQ (Fonts::regular (12.0f).getTypefacePtr(), regular);
    EXPECT_EQ (Fonts::regular (30.0f).getTypefacePtr(), regular);
    EXPECT_NE (Fonts::semiBoldTypeface(), regular);
    EXPECT_NE (Fonts::boldTypeface(), regular);
    EXPECT_NE (Fonts::boldTypeface(), Fonts::semiBoldTypeface());
    EXPECT_EQ (cache->getNumTypefaces(), 3);

    // Closing every editor lets the cache go; the next one makes the typefaces again.
    std::weak_ptr<Fonts::TypefaceCache> weak = cache;
    cache.reset();
    first.reset();
    EXPECT_FALSE (weak.expired());
    second.reset();
    EXPECT_TRUE (weak.expired());

    KRVLookAndFeel third;
    auto fresh = Fonts::getTypefaceCache();
    EXPECT_EQ (fresh->getNumTypefaces(), 0);
    Fonts::bold (10.0f);
    EXPECT_EQ (fresh->getNumTypefaces(), 1);
}

TEST (Fonts, FontsKeepTheEmbeddedTypefaceWhateverTheyAreGiven)
{
    KRVLookAndFeel lnf;
    const auto semiBold = Fonts::semiBoldTypeface();
    ASSERT_NE (semiBold, nullptr);
    EXPECT_EQ (semiBold->getStyle(), "SemiBold");

    juce::TextButton button;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    juce::Label caption;
    caption.setFont (Fonts::semiBold (14.0f));
    slider.setLookAndFeel (&lnf);

    const std::vector<std::pair<juce::Font, float>> cases {
        { lnf.getTextButtonFont (button, 40), 16.8f },
        { lnf.getTextButtonFont (button, 43), 18.0f },
        { lnf.getTextButtonFont (button, 54), 18.0f },
        { lnf.getPopupMenuFont(), 19.5f },
        { lnf.getAlertWindowTitleFont(), 17.0f },
        { lnf.getAlertWindowMessageFont(), 15.0f },
        { lnf.getAlertWindowFont(), 14.0f },
        { lnf.getLabelFont (caption), 14.0f },
        { Fonts::semiBold (24.0f).withExtraKerningFactor (0.08f).withHorizontalScale (0.8f), 24.0f },
    };

    for (const auto& [font, height] : cases)
    {
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        EXPECT_TRUE (font.getTypefacePtr() == semiBold || font.getTypefacePtr() == Fonts::regularTypeface()
                     || font.getTypefacePtr() == Fonts::boldTypeface())
            << font.getTypefaceName() << " " << font.getTypefaceStyle();
    }

    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 40).getExtraKerningFactor(), 0.08f);
    EXPECT_EQ (lnf.getPopupMenuFont().getTypefacePtr(), Fonts::regularTypeface());

    // A slider's text box uses the semi-bold 24 whatever it was given; a caption keeps its own.
    juce::Label* textBox = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;

    ASSERT_NE (textBox, nullptr);
    textBox->setFont (juce::Font (40.0f));
    const auto boxFont = lnf.getLabelFont (*textBox);
    EXPECT_FLOAT_EQ (boxFont.getHeight(), 24.0f);
    EXPECT_EQ (boxFont.getTypefacePtr(), semiBold);
    EXPECT_EQ (lnf.getLabelFont (caption).getTypefacePtr(), semiBold);

    // Text is measured with the embedded glyphs: the three weights give three widths.
    const juce::String text ("DRAG MIDI OUT");
    const auto w1 = Fonts::regular (15.0f).getStringWidthFloat (text);
    const auto w2 = Fonts::semiBold (15.0f).getStringWidthFloat (text);
    const auto w3 = Fonts::bold (15.0f).getStringWidthFloat (text);
    EXPECT_GT (w1, 50.0f);
    EXPECT_LT (w1, w2);
    EXPECT_LT (w2, w3);

    slider.setLookAndFeel (nullptr);
}

// The typefaces are read from the bytes without JUCE's list of system fonts, yet draw exactly as
// JUCE's own typeface from the same bytes did: the same names, ascent, advances, kerning and glyph
// outlines, also for letters no font has (the fonts' own missing-glyph shape).
TEST (Fonts, EmbeddedTypefacesDrawAsJuceReadingTheSameBytes)
{
    const std::pair<const char*, int> fonts[] {
        { BinaryData::MontserratRegular_ttf,  BinaryData::MontserratRegular_ttfSize },
        { BinaryData::MontserratSemiBold_ttf, BinaryData::MontserratSemiBold_ttfSize },
        { BinaryData::MontserratBold_ttf,     BinaryData::MontserratBold_ttfSize },
    };

    juce::String ascii;
    for (juce::juce_wchar c = 32; c < 127; ++c)
        ascii += juce::String::charToString (c);

    const juce::String texts[] {
        ascii,
        "AVATAR To Wa Ty 7 NOTES   F# HARM MINOR",
        juce::String::fromUTF8 (u8"Déjà vu Ñ ß Å Łódź ½"),
        juce::String::fromUTF8 (u8"Звуковая карта"),   // Cyrillic: in the fonts
        juce::String::fromUTF8 (u8"\uE000 \uF8FF"),          // private use: in no font, never looked up
    };

    for (const auto& [data, size] : fonts)
    {
        const juce::Typeface::Ptr ours (new EmbeddedTypeface (data, (size_t) size));
        const auto juces = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        SCOPED_TRACE (juces->getName() + " " + juces->getStyle());

        EXPECT_TRUE (dynamic_cast<EmbeddedTypeface&> (*ours).isValid());
        EXPECT_EQ (ours->getName(), juces->getName());
        EXPECT_EQ (ours->getStyle(), juces->getStyle());
        EXPECT_EQ (ours->getAscent(), juces->getAscent());

        for (const auto& text : texts)
        {
            EXPECT_EQ (ours->getStringWidth (text), juces->getStringWidth (text)) << text;

            juce::Array<int> glyphs, juceGlyphs;
            juce::Array<float> offsets, juceOffsets;
            ours->getGlyphPositions (text, glyphs, offsets);
            juces->getGlyphPositions (text, juceGlyphs, juceOffsets);
            EXPECT_EQ (glyphs, juceGlyphs) << text;
            EXPECT_EQ (offsets, juceOffsets) << text;

            for (const auto glyph : glyphs)
            {
                juce::Path shape, juceShape;
                EXPECT_EQ (ours->getOutlineForGlyph (glyph, shape), juces->getOutlineForGlyph (glyph, juceShape));
                EXPECT_TRUE (shape == juceShape) << "glyph " << glyph;
            }
        }
    }

    // Bytes that are no font give a typeface without glyphs of its own, never a crash: its text
    // comes from the font JUCE falls back on, the regular face while a look-and-feel of ours lives.
    KRVLookAndFeel lnf;
    const char junk[] = "not a font";
    EmbeddedTypeface unreadable (junk, sizeof (junk));
    EXPECT_FALSE (unreadable.isValid());
    EXPECT_EQ (unreadable.getStringWidth ("abc"), Fonts::regularTypeface()->getStringWidth ("abc"));
}

// While a look-and-feel of ours lives, JUCE's default look-and-feel is one that answers every font
// from the embedded faces by its weight (what JUCE's own widgets and menus draw with); once the last
// goes, JUCE's own default is back and its typeface cache keeps none of ours.
TEST (DefaultLookAndFeel, AnswersEveryFontFromTheEmbeddedFacesWhileALookAndFeelLives)
{
    ASSERT_EQ (DefaultLookAndFeel::Holder::getInstalled(), nullptr);
    juce::Typeface::Ptr regularThen;

    {
        auto first = std::make_unique<KRVLookAndFeel>();
        KRVLookAndFeel second;
        auto* installed = DefaultLookAndFeel::Holder::getInstalled();
        ASSERT_NE (installed, nullptr);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed);

        const auto regular = Fonts::regularTypeface(), semiBold = Fonts::semiBoldTypeface(), bold = Fonts::boldTypeface();
        regularThen = regular;

        const std::vector<std::pair<juce::Font, juce::Typeface::Ptr>> cases {
            { juce::Font(),                                                         regular },
            { juce::Font (15.0f),                                                   regular },
            { juce::Font (13.0f, juce::Font::bold),                                 bold },       // a window's title
            { juce::Font (13.0f, juce::Font::italic),                               regular },
            { juce::Font (13.0f, juce::Font::bold | juce::Font::italic),            bold },
            { juce::Font ("DejaVu Serif", 12.0f, juce::Font::plain),                regular },
            { juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, 0),    regular },
            { juce::Font ("Noto Sans", "SemiBold", 14.0f),                          semiBold },
            { juce::Font ("Noto Sans", "Demi Bold", 14.0f),                         semiBold },
            { juce::Font ("Noto Sans", "ExtraBold", 14.0f),                         bold },
            { juce::Font ("Noto Sans", "Black", 14.0f),                             bold },
            { juce::Font ("Noto Sans", "Light", 14.0f),                             regular },
            { juce::Font ("Noto Sans", "Medium", 14.0f),                            regular },
            { juce::Font ("Montserrat SemiBold", "Regular", 14.0f),                 semiBold },
            { Fonts::regular (14.0f).boldened(),                                    bold },
            { Fonts::semiBold (14.0f).withTypefaceStyle ("Regular"),                regular },
        };

        for (const auto& [font, face] : cases)
            EXPECT_EQ (font.getTypefacePtr(), face) << font.getTypefaceName() << " / " << font.getTypefaceStyle();

        // The font JUCE falls back on for a letter a typeface cannot give: the regular face.
        EXPECT_EQ (juce::Font (juce::Font::getFallbackFontName(), juce::Font::getFallbackFontStyle(), 10.0f).getTypefacePtr(),
                   regular);

        first.reset();
        EXPECT_EQ (DefaultLookAndFeel::Holder::getInstalled(), installed);   // the second still holds it
    }

    EXPECT_EQ (DefaultLookAndFeel::Holder::getInstalled(), nullptr);
    EXPECT_EQ (dynamic_cast<DefaultLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Nothing keeps the typefaces of then: JUCE's typeface cache was emptied too.
    EXPECT_EQ (regularThen->getReferenceCount(), 1);
}

TEST (KRVLookAndFeel, ColourTableFollowsTheThemeOnlyWhenApplied)
{
    ThemeGuard guard;
    darkTheme = false;
    KRVLookAndFeel lnf;

    EXPECT_EQ (lnf.findColour (juce::Label::textColourId).getARGB(), 0xff656054u);
    EXPECT_EQ (lnf.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xff656054u);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x38dc9636u);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff232220u);
    EXPECT_EQ (lnf.findColour (juce::ComboBox::outlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (lnf.findColour (juce::Slider::thumbColourId).getARGB(), 0xffdc9636u);

    darkTheme = true;
    EXPECT_EQ (lnf.findColour (juce::Label::textColourId).getARGB(), 0xff656054u);   // not yet applied
    lnf.applyColours();
    EXPECT_EQ (lnf.findColour (juce::Label::textColourId).getARGB(), 0xffb4ae9fu);
    EXPECT_EQ (lnf.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffb4ae9fu);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff232220u);

    // Tooltips, the message box and scroll bars: the shared table's colours, dark in both themes.
    for (const auto dark : { true, false })
    {
        darkTheme = dark;
        lnf.applyColours();
        EXPECT_EQ (lnf.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), Colours::menuFill);
        EXPECT_EQ (lnf.findColour (juce::TooltipWindow::textColourId).getARGB(), Colours::cardValue);
        EXPECT_EQ (lnf.findColour (juce::TooltipWindow::outlineColourId).getARGB(), Colours::cardOutline);
        EXPECT_EQ (lnf.findColour (juce::AlertWindow::backgroundColourId).getARGB(), Colours::menuFill);
        EXPECT_EQ (lnf.findColour (juce::AlertWindow::textColourId).getARGB(), Colours::cardValue);
        EXPECT_EQ (lnf.findColour (juce::ScrollBar::thumbColourId).getARGB(), Colours::scrollThumb);
    }

    // A label with its own colour keeps it.
    juce::Label own;
    own.setLookAndFeel (&lnf);
    own.setColour (juce::Label::textColourId, juce::Colours::red);
    EXPECT_EQ (own.findColour (juce::Label::textColourId), juce::Colours::red);
    own.setLookAndFeel (nullptr);
}

TEST (GlyphButton, InkAndLitColoursByStateAndTheme)
{
    ThemeGuard guard;
    using zabo::GlyphButton;

    GlyphButton save (GlyphButton::saveRoll);
    EXPECT_EQ (save.getTooltip(), "Save this roll");
    EXPECT_EQ (save.getInkColour (false, false).getARGB(), 0xff8a8074u);
    EXPECT_EQ (save.getInkColour (true, false).getARGB(), 0xffdc9636u);
    EXPECT_EQ (save.getLitColour (false, false).getARGB(), 0xff8a8074u);
    save.setLit (true);
    EXPECT_EQ (save.getLitColour (false, false).getARGB(), 0xffdc9636u);
    EXPECT_EQ (save.getLitColour (false, true).getARGB(), 0xffe8b55bu);

    GlyphButton previous (GlyphButton::previousRoll);
    previous.setEnabled (false);
    EXPECT_EQ (previous.getInkColour (true, true).getARGB(), 0x598a8074u);   // no accent while disabled

    GlyphButton forget (GlyphButton::forgetFile);
    forget.setThemedInk();
    darkTheme = false;
    EXPECT_EQ (forget.getInkColour (false, false).getARGB(), 0xff656054u);
    darkTheme = true;
    EXPECT_EQ (forget.getInkColour (false, false).getARGB(), 0xffb4ae9fu);
    EXPECT_EQ (previous.getInkColour (false, false).getARGB(), 0x598a8074u);   // the header glyphs stay fixed

    const std::vector<std::pair<int, const char*>> tooltips {
        { 0, "Previous roll" }, { 1, "Next roll" }, { 3, "Saved rolls" }, { 4, "Forget this file" },
        { 5, "Follow project: play in time with your DAW" }, { 6, "Mute the preview, without stopping it" }, { 9, "" } };

    for (const auto& [kind, tip] : tooltips)
        EXPECT_EQ (GlyphButton::tooltipForKind (kind), tip);
}

} // namespace
} // namespace krv
