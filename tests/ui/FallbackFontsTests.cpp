// Letters the embedded faces lack, drawn from an installed font that has them: texts in several
// scripts drawn as JUCE's widgets draw them (fonts answered by the default look-and-feel) and as
// the program's own painters do (krv::Fonts), checked against the box; a text drawn while its
// letters are still looked up; the fallback letters' size and baseline; and Latin and Cyrillic
// texts, which never ask the installed fonts anything.

#include "ui/EmbeddedTypeface.h"
#include "ui/FallbackFonts.h"
#include "ui/Fonts.h"
#include "ui/KRVLookAndFeel.h"
#include "support/MessagePump.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace krv
{
namespace
{

using zabo::test::pumpUntil;

/** Whether some installed font with outlines has the letter (asked of fontconfig directly). */
bool installedFontHas (juce::juce_wchar letter)
{
    auto* pattern = FcPatternCreate();
    auto* letters = FcCharSetCreate();
    FcCharSetAddChar (letters, (FcChar32) letter);
    FcPatternAddCharSet (pattern, FC_CHARSET, letters);
    FcPatternAddBool (pattern, FC_OUTLINE, FcTrue);
    auto* objects = FcObjectSetBuild (FC_FILE, nullptr);
    auto* fonts = FcFontList (nullptr, pattern, objects);
    const bool has = fonts != nullptr && fonts->nfont > 0;

    if (fonts != nullptr)
        FcFontSetDestroy (fonts);

    FcObjectSetDestroy (objects);
    FcCharSetDestroy (letters);
    FcPatternDestroy (pattern);
    return has;
}

/** The text as JUCE draws it (through its cache of arranged texts) into an image. */
juce::Image drawn (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 420, 48, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The text with every letter but spaces drawn as the box. */
juce::String asBoxes (const juce::String& text)
{
    juce::String boxes;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        boxes += juce::String::charToString (juce::CharacterFunctions::isWhitespace (c) ? c : EmbeddedTypeface::boxLetter);
    }

    return boxes;
}

/** Every kind of font a text meets: JUCE's widgets' (by weight, through the default look-and-feel)
    and the program's own painters'. */
std::vector<std::pair<const char*, juce::Font>> everyFont()
{
    return { { "JUCE plain",    juce::Font (20.0f) },
             { "JUCE bold",     juce::Font (20.0f, juce::Font::bold) },
             { "regular",       Fonts::regular (20.0f) },
             { "semi-bold",     Fonts::semiBold (20.0f) },
             { "bold",          Fonts::bold (20.0f) } };
}

struct Script
{
    const char* name;
    const char* text;               // UTF-8
    juce::juce_wchar probe;         // a letter of it that the embedded faces lack (0: none)
};

void PrintTo (const Script& s, std::ostream* os)   { *os << s.name; }

class TextsInEveryScript : public ::testing::TestWithParam<Script>
{
protected:
    KRVLookAndFeel lookAndFeel;                                    // the default look-and-feel
    std::shared_ptr<FallbackFonts> installed = FallbackFonts::getInstance();   // the typefaces' own
};

// Drawn the first time and again once every lookup is answered (and what it asked for delivered
// on the message thread): a letter an installed font has is never drawn as the box.
TEST_P (TextsInEveryScript, AreDrawnInTheirOwnLettersNotAsBoxes)
{
    const auto& script = GetParam();
    const auto text = juce::String::fromUTF8 (script.text);

    if (script.probe != 0 && ! installedFontHas (script.probe))
        GTEST_SKIP() << "no installed font has U+" << juce::String::toHexString ((int) script.probe);

    ASSERT_TRUE (installed->waitUntilIdle (20000));
    const auto lookups = installed->getNumLookups(), files = installed->getNumFontFilesOpened();

    for (const auto& [kind, font] : everyFont())
    {
        SCOPED_TRACE (kind);
        drawn (font, text);
        ASSERT_TRUE (installed->waitUntilIdle (20000));
        zabo::test::pumpMessages (20);

        EXPECT_FALSE (samePixels (drawn (font, text), drawn (font, asBoxes (text))));
        EXPECT_NE (font.getStringWidthFloat (text), font.getStringWidthFloat (asBoxes (text)));

        if (script.probe != 0)
        {
            const auto probe = juce::String::charToString (script.probe);
            EXPECT_FALSE (samePixels (drawn (font, probe), drawn (font, asBoxes (probe))));
        }
    }

    // Latin and Cyrillic are the embedded faces' own: nothing is asked, no font file opened.
    if (script.probe == 0)
    {
        EXPECT_EQ (installed->getNumLookups(), lookups);
        EXPECT_EQ (installed->getNumFontFilesOpened(), files);
    }
}

INSTANTIATE_TEST_SUITE_P (Scripts, TextsInEveryScript, ::testing::Values (
    Script { "Greek",    u8"Ελληνικά Ηχεία",          0x03b7 },
    Script { "Hebrew",   u8"שלום כרטיס קול",           0x05e9 },
    Script { "Arabic",   u8"بطاقة الصوت",             0x0628 },
    Script { "Japanese", u8"音声ファイル",             0x97f3 },
    Script { "Latin",    u8"Déjà vu Łódź Straße ½",    0 },
    Script { "Cyrillic", u8"Звуковая карта Ёё",        0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// A text drawn while its letters' answer is pending shows boxes; once the answer comes, the texts
// are laid out again (JUCE's cached arrangement of that text is dropped) and every window is
// repainted, so the same text drawn again, and measured again, has its letters.
TEST (FallbackFonts, ATextDrawnBeforeItsAnswerCameIsDrawnAgainWithItsLetters)
{
    const auto text = juce::String::fromUTF8 (u8"Ψξ Θ");    // letters no other test draws

    if (! installedFontHas (0x03a8))
        GTEST_SKIP() << "no installed font has Greek";

    KRVLookAndFeel lookAndFeel;
    auto installed = FallbackFonts::getInstance();
    ASSERT_TRUE (installed->waitUntilIdle (20000));

    struct Window : juce::Component
    {
        void paint (juce::Graphics&) override   { ++paints; }
        int paints = 0;
    };

    Window window;
    window.setBounds (0, 0, 40, 40);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.paints > 0; }));

    const auto font = Fonts::semiBold (22.0f);
    const auto boxes = drawn (font, asBoxes (text));
    const auto boxWidth = font.getStringWidthFloat (asBoxes (text));

    installed->holdLookups (true);
    EXPECT_TRUE (samePixels (drawn (font, text), boxes));
    EXPECT_EQ (font.getStringWidthFloat (text), boxWidth);
    const auto paintsBefore = window.paints;
    installed->holdLookups (false);

    ASSERT_TRUE (installed->waitUntilIdle (20000));
    EXPECT_TRUE (pumpUntil ([&] { return window.paints > paintsBefore; }));

    EXPECT_FALSE (samePixels (drawn (font, text), boxes));
    EXPECT_NE (font.getStringWidthFloat (text), boxWidth);
}

// A letter from another font is an em of that font drawn as an em of the embedded face, on the
// same baseline: the Greek capital O stands where the Latin one does, about as tall.
TEST (FallbackFonts, LettersFromAnotherFontSitOnTheBaselineAtTheSameSize)
{
    if (! installedFontHas (0x039f))
        GTEST_SKIP() << "no installed font has Greek";

    KRVLookAndFeel lookAndFeel;
    auto installed = FallbackFonts::getInstance();

    for (const auto& typeface : { Fonts::regularTypeface(), Fonts::boldTypeface() })
    {
        const auto shape = [&typeface, &installed] (const juce::String& letter)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (letter, glyphs, offsets);
            installed->waitUntilIdle (20000);
            glyphs.clear();
            offsets.clear();
            typeface->getGlyphPositions (letter, glyphs, offsets);
            juce::Path path;
            typeface->getOutlineForGlyph (glyphs[0], path);
            return path.getBounds();
        };

        const auto latin = shape ("O"), greek = shape (juce::String::charToString (0x039f));
        const auto box = shape (juce::String::charToString (EmbeddedTypeface::boxLetter));
        SCOPED_TRACE (typeface->getStyle());
        ASSERT_FALSE (greek.isEmpty());
        EXPECT_NE (greek, box);
        EXPECT_NEAR (greek.getBottom(), latin.getBottom(), 0.02f);
        EXPECT_NEAR (greek.getHeight() / latin.getHeight(), 1.0f, 0.1f);
        EXPECT_NEAR (greek.getWidth() / latin.getWidth(), 1.0f, 0.2f);
    }
}

} // namespace
} // namespace krv
