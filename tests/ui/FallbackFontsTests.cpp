// Letters the embedded faces lack, drawn from an installed font that has them: texts in several
// scripts drawn as JUCE's widgets draw them (fonts answered by the default look-and-feel) and as
// the program's own painters do (krv::Fonts), checked against the box; a text drawn while its
// letters are still looked up; the fallback letters' size and baseline; and Latin and Cyrillic
// texts, which never ask the installed fonts anything.

#include "ui/EmbeddedTypeface.h"
#include "ui/FallbackFonts.h"
#include "ui/Fonts.h"
#include "ui/InfoMessage.h"
#include "ui/KRVLookAndFeel.h"
#include "support/MessagePump.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
    if (a.getBounds() != b.getBounds())
        return false;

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

    FallbackFonts::holdLookups (true);
    EXPECT_TRUE (samePixels (drawn (font, text), boxes));
    EXPECT_EQ (font.getStringWidthFloat (text), boxWidth);
    const auto paintsBefore = window.paints;
    FallbackFonts::holdLookups (false);

    ASSERT_TRUE (installed->waitUntilIdle (20000));
    EXPECT_TRUE (pumpUntil ([&] { return window.paints > paintsBefore; }));

    EXPECT_FALSE (samePixels (drawn (font, text), boxes));
    EXPECT_NE (font.getStringWidthFloat (text), boxWidth);
}

// JUCE's message box lays its text out once, when it is made. The program's box shown while the
// answer about its letters is pending is laid out again once the answer comes: it then shows
// what a box made after the answer shows, not the boxes it was made with.
TEST (FallbackFonts, AMessageBoxShownBeforeItsAnswerCameShowsItsLettersOnceItComes)
{
    const auto message = juce::String::fromUTF8 (u8"/home/Φωτεινή/.config/ZABO.settings: Ϛϐϑ");   // most letters drawn by no other test

    if (! installedFontHas (0x03a6))
        GTEST_SKIP() << "no installed font has Greek";

    KRVLookAndFeel lookAndFeel;
    auto installed = FallbackFonts::getInstance();
    ASSERT_TRUE (installed->waitUntilIdle (20000));

    juce::Component owner;
    owner.setBounds (0, 0, 700, 500);
    owner.addToDesktop (0);
    owner.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return owner.isShowing(); }));

    // The program's message box for the owner, found among the windows.
    const auto showBox = [&owner, &message]() -> juce::AlertWindow*
    {
        auto& desktop = juce::Desktop::getInstance();
        juce::Array<juce::Component*> before;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.add (desktop.getComponent (i));

        zabo::showInfoMessage (owner, message);

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && ! before.contains (box))
                return box;

        return nullptr;
    };

    const auto look = [] (juce::AlertWindow& box)   { return box.createComponentSnapshot (box.getLocalBounds()); };

    FallbackFonts::holdLookups (true);
    juce::Component::SafePointer<juce::AlertWindow> held (showBox());
    ASSERT_NE (held, nullptr);
    const auto withBoxes = look (*held);
    FallbackFonts::holdLookups (false);
    ASSERT_TRUE (installed->waitUntilIdle (20000));

    EXPECT_TRUE (pumpUntil ([&] { return held != nullptr && ! samePixels (look (*held), withBoxes); }))
        << "the box kept the text it was laid out with";
    ASSERT_NE (held, nullptr);
    const auto laidOutAgain = look (*held);

    // Alone on the screen (and so with the keyboard focus) as the held box was.
    held->exitModalState (0);
    ASSERT_TRUE (pumpUntil ([&] { return held == nullptr; }));

    juce::Component::SafePointer<juce::AlertWindow> fresh (showBox());
    ASSERT_NE (fresh, nullptr);
    zabo::test::pumpMessages (50);
    EXPECT_TRUE (samePixels (laidOutAgain, look (*fresh)));

    fresh->exitModalState (0);
    EXPECT_TRUE (pumpUntil ([&] { return fresh == nullptr; }));
}

// On the message thread the waits of one pass of its loop share one allowance. Texts in four
// scripts whose lookups take 40 ms each are laid out in one pass: each waited for on its own
// (up to 50 ms), all four would be answered after 160 ms; sharing 50 ms, at most the first is.
// In the next pass a text is waited for again.
TEST (FallbackFonts, TheTextsOfOnePassOfTheMessageLoopWaitOneAllowanceTogether)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    FallbackFonts fonts;                           // its own answers: none asked before
    const juce::juce_wchar letters[] { 0x0531, 0x10d0, 0x05d0, 0x0628 };   // Armenian, Georgian, Hebrew, Arabic
    const auto answered = [&fonts] (juce::juce_wchar letter)
    {
        FallbackFonts::Glyph glyph;
        return fonts.find (letter, 400, glyph) != FallbackFonts::Answer::pending;
    };

    FallbackFonts::holdLookups (true, 40);
    const auto start = std::chrono::steady_clock::now();

    for (const auto letter : letters)
        fonts.request ({ letter }, 400, FallbackFonts::waitForAnswersMs);

    const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    int inTime = 0;

    for (const auto letter : letters)
        inTime += answered (letter) ? 1 : 0;

    FallbackFonts::holdLookups (false);

    EXPECT_LE (inTime, 1);
    EXPECT_LT (waitedMs, 150) << "each text waited on its own";

    ASSERT_TRUE (fonts.waitUntilIdle (20000));
    zabo::test::pumpMessages (20);

    fonts.request ({ 0x0532 }, 400, FallbackFonts::waitForAnswersMs);
    EXPECT_TRUE (answered (0x0532)) << "the next pass did not wait";
}

// The last holder letting go while the lookup thread is inside a lookup that does not return (a
// stale fontconfig cache while the program quits or the host releases the plug-in) returns at
// once; the thread, let go of later, ends on its own.
TEST (FallbackFonts, TheLastHolderLettingGoDuringALookupWaitsForNothing)
{
    const auto threadsBefore = FallbackFonts::getNumLookupThreads();
    auto fonts = std::make_shared<FallbackFonts>();

    FallbackFonts::holdLookups (true);
    fonts->request ({ 0x0394 }, 400, 0);
    ASSERT_TRUE (pumpUntil ([&] { return fonts->getNumLookups() == 1; }));    // the lookup has begun

    std::atomic<bool> gone { false };
    std::thread lettingGo ([&fonts, &gone] { fonts = nullptr; gone = true; });
    const auto prompt = pumpUntil ([&gone] { return gone.load(); }, 5000);

    FallbackFonts::holdLookups (false);
    lettingGo.join();

    EXPECT_TRUE (prompt) << "the last holder waited for the lookup";
    EXPECT_TRUE (pumpUntil ([&] { return FallbackFonts::getNumLookupThreads() <= threadsBefore; }, 20000));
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
