#include "FallbackFonts.h"
#include "GlyphOutline.h"

#include <fontconfig/fontconfig.h>

#include <chrono>

namespace krv
{

/** An installed font found for some letter: opened once, by the worker alone. */
struct FallbackFonts::Face
{
    FT_Face face = nullptr;

    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face (face);
    }
};

namespace
{
    /** The letter's shape from the face, in ems; false when the face has no outline for it. */
    bool glyphFrom (FT_Face face, juce::juce_wchar letter, FallbackFonts::Glyph& glyph)
    {
        if (face->units_per_EM == 0)
            return false;

        const auto index = FT_Get_Char_Index (face, (FT_ULong) letter);

        if (index == 0
             || FT_Load_Glyph (face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
             || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        const auto scale = 1.0f / (float) face->units_per_EM;
        juce::Path shape;

        if (! glyphOutlineToPath (face->glyph->outline, scale, shape))
            return false;

        glyph.shape = std::move (shape);
        glyph.advance = (float) face->glyph->metrics.horiAdvance * scale;
        return true;
    }

    /** fontconfig's fonts for these letters, best first: a sans-serif of that weight, upright,
        with outlines, and the letters (the desktop's own preferences for their language take part).
        Every font is in the list, those that lack the letters later. */
    FcFontSet* fontsFor (const std::vector<juce::juce_wchar>& wanted, int weight)
    {
        auto* pattern = FcPatternCreate();
        auto* letters = FcCharSetCreate();

        if (pattern == nullptr || letters == nullptr)
        {
            if (pattern != nullptr)   FcPatternDestroy (pattern);
            if (letters != nullptr)   FcCharSetDestroy (letters);
            return nullptr;
        }

        for (const auto letter : wanted)
            FcCharSetAddChar (letters, (FcChar32) letter);

        FcPatternAddCharSet (pattern, FC_CHARSET, letters);
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
        FcPatternAddInteger (pattern, FC_WEIGHT, FcWeightFromOpenType (weight));
        FcPatternAddInteger (pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool (pattern, FC_OUTLINE, FcTrue);
        FcCharSetDestroy (letters);

        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result = FcResultNoMatch;
        auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy (pattern);
        return fonts;
    }

    /** JUCE's Graphics keeps up to 128 arrangements of texts for each of its four ways of drawing
        text, by font and text: one laid out while a letter's answer was pending keeps its box.
        Drawing 128 new texts each way pushes every kept arrangement out (they are dropped oldest
        first); the texts are new every time, so none of them is found kept from the last time.
        They are digits of a typeface of empty shapes, drawn into one pixel: cheap, and no font is
        looked up for them. */
    void forgetArrangedTexts()
    {
        constexpr int keptPerWay = 128;
        static int round = 0;
        ++round;

        struct Blank : juce::CustomTypeface
        {
            Blank()
            {
                setCharacteristics ("ZABO blank", "Regular", 0.8f, L'0');

                for (auto c = L'0'; c <= L'9'; ++c)
                    addGlyph (c, {}, 0.5f);
            }
        };

        const juce::Typeface::Ptr blank (new Blank());
        juce::Image pixel (juce::Image::SingleChannel, 1, 1, true, juce::SoftwareImageType());
        juce::Graphics g (pixel);
        g.setFont (juce::Font (blank).withHeight (1.0f));
        const juce::Rectangle<int> area (0, 0, 1, 1);

        for (int i = 0; i < keptPerWay; ++i)
        {
            const auto text = juce::String (round) + juce::String (1000 + i);
            g.drawSingleLineText (text, 0, 0);
            g.drawMultiLineText (text, 0, 0, 1);
            g.drawText (text, area.toFloat(), juce::Justification::left, false);
            g.drawFittedText (text, area, juce::Justification::left, 1);
        }
    }
}

//==============================================================================
FallbackFonts::FallbackFonts()
{
    FT_Library lib = nullptr;

    if (FT_Init_FreeType (&lib) == 0)
        library = lib;
}

FallbackFonts::~FallbackFonts()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    workToDo.notify_all();

    if (worker.joinable())
        worker.join();

    repainter.cancelPendingUpdate();
    faces.clear();

    if (library != nullptr)
        FT_Done_FreeType (static_cast<FT_Library> (library));
}

std::shared_ptr<FallbackFonts> FallbackFonts::getInstance()
{
    struct Slot
    {
        std::mutex lock;
        std::weak_ptr<FallbackFonts> instance;
    };

    static Slot slot;
    const std::lock_guard<std::mutex> lock (slot.lock);

    if (auto live = slot.instance.lock())
        return live;

    auto fresh = std::make_shared<FallbackFonts>();
    slot.instance = fresh;
    return fresh;
}

bool FallbackFonts::mayLookUp (juce::juce_wchar c) noexcept
{
    const auto u = (juce::uint32) c;

    if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0x10ffff)
        return false;

    if (u >= 0xd800 && u < 0xe000)                                  return false;   // surrogates
    if ((u >= 0xe000 && u < 0xf900) || u >= 0xf0000)                return false;   // private use
    if ((u >= 0xfdd0 && u <= 0xfdef) || (u & 0xfffe) == 0xfffe)     return false;   // noncharacters
    if ((u >= 0x200b && u <= 0x200f) || (u >= 0x2028 && u <= 0x202e)
         || (u >= 0x2060 && u <= 0x206f) || u == 0xfeff)            return false;   // format characters
    if ((u >= 0xfe00 && u <= 0xfe0f) || (u >= 0xe0100 && u <= 0xe01ef)) return false; // variation selectors

    return ! juce::CharacterFunctions::isWhitespace (c);
}

void FallbackFonts::enqueue (const Key& key)
{
    entries.emplace (key, Entry {});
    queue.push_back (key);

    if (working)
    {
        workToDo.notify_all();
        return;
    }

    // The last worker has finished (it leaves once the queue is empty): start another.
    if (worker.joinable())
        worker.join();

    working = true;
    worker = std::thread ([this] { work(); });
}

void FallbackFonts::request (const std::vector<juce::juce_wchar>& letters, int weight, int maxWaitMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    std::vector<Key> asked;

    for (const auto letter : letters)
    {
        const Key key (weight, letter);

        if (entries.count (key) == 0)
            enqueue (key);

        asked.push_back (key);
    }

    const auto allAnswered = [this, &asked]
    {
        for (const auto& key : asked)
            if (! entries[key].answered)
                return false;

        return true;
    };

    if (allAnswered())
        return;

    if (maxWaitMs > 0 && ! slow && ! stopping)
        if (! answered.wait_for (lock, std::chrono::milliseconds (maxWaitMs), allAnswered))
            slow = true;
}

FallbackFonts::Answer FallbackFonts::find (juce::juce_wchar letter, int weight, Glyph& glyph)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const Key key (weight, letter);
    auto known = entries.find (key);

    if (known == entries.end() || ! known->second.answered)
    {
        if (known == entries.end() && ! stopping)
            enqueue (key);

        pendingShown = true;
        return Answer::pending;
    }

    if (! known->second.found)
        return Answer::none;

    glyph = known->second.glyph;
    return Answer::found;
}

void FallbackFonts::work()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        workToDo.wait (lock, [this] { return stopping || queue.empty() || ! held; });

        if (stopping || queue.empty())
            break;

        // The letters waiting at the weight of the first are asked together (one query for the
        // letters of a text): each gets the best font that has it.
        const auto weight = queue.front().first;
        std::vector<juce::juce_wchar> letters;

        for (auto waiting = queue.begin(); waiting != queue.end();)
        {
            if (waiting->first == weight)
            {
                letters.push_back (waiting->second);
                waiting = queue.erase (waiting);
            }
            else
            {
                ++waiting;
            }
        }

        lock.unlock();
        auto answers = lookUp (letters, weight);
        lock.lock();

        for (size_t i = 0; i < letters.size(); ++i)
        {
            answers[i].answered = true;
            entries[Key (weight, letters[i])] = std::move (answers[i]);
        }

        answered.notify_all();
    }

    working = false;
    slow = false;
    answered.notify_all();

    // Some text was drawn with a box while its answer was pending: lay texts out again.
    if (std::exchange (pendingShown, false) && ! stopping)
        repainter.triggerAsyncUpdate();
}

std::vector<FallbackFonts::Entry> FallbackFonts::lookUp (const std::vector<juce::juce_wchar>& letters, int weight)
{
    ++lookups;
    std::vector<Entry> answers (letters.size());
    auto* fonts = fontsFor (letters, weight);

    if (fonts == nullptr)
        return answers;

    for (size_t n = 0; n < letters.size(); ++n)
    {
        const auto letter = letters[n];
        auto& entry = answers[n];

        for (int i = 0; i < fonts->nfont && ! entry.found; ++i)
        {
            auto* font = fonts->fonts[i];
            FcCharSet* has = nullptr;
            FcBool outline = FcTrue;
            FcChar8* file = nullptr;
            int index = 0;

            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &has) != FcResultMatch || ! FcCharSetHasChar (has, (FcChar32) letter))
                continue;

            if (FcPatternGetBool (font, FC_OUTLINE, 0, &outline) == FcResultMatch && ! outline)
                continue;

            if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
                continue;

            FcPatternGetInteger (font, FC_INDEX, 0, &index);

            if (auto* face = openFace (juce::String::fromUTF8 (reinterpret_cast<const char*> (file)), index))
                entry.found = glyphFrom (face->face, letter, entry.glyph);
        }
    }

    FcFontSetDestroy (fonts);
    return answers;
}

FallbackFonts::Face* FallbackFonts::openFace (const juce::String& file, int index)
{
    const auto key = std::make_pair (file, index);

    if (auto known = faces.find (key); known != faces.end())
        return known->second.get();

    // A file that does not open is not tried again either.
    auto& slot = faces[key];

    if (library == nullptr)
        return nullptr;

    ++filesOpened;
    FT_Face face = nullptr;

    if (FT_New_Face (static_cast<FT_Library> (library), file.toRawUTF8(), index, &face) != 0)
        return nullptr;

    slot = std::make_unique<Face>();
    slot->face = face;
    return slot.get();
}

bool FallbackFonts::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    return answered.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return ! working && queue.empty(); });
}

void FallbackFonts::holdLookups (bool shouldHold)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        held = shouldHold;
    }

    workToDo.notify_all();
}

void FallbackFonts::Repainter::handleAsyncUpdate()
{
    forgetArrangedTexts();

    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            window->repaint();
}

} // namespace krv
