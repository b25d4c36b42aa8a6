#include "FallbackFonts.h"
#include "GlyphOutline.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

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

/** What the lookup thread works on. The thread and its FallbackFonts share it; when that object
    goes while a lookup is under way, the thread keeps it alone, finds it stopping once fontconfig
    returns and frees it as it ends, touching nothing else. */
struct FallbackFonts::Shared
{
    ~Shared()
    {
        faces.clear();

        if (library != nullptr)
            FT_Done_FreeType (static_cast<FT_Library> (library));
    }

    void work();
    std::vector<Entry> lookUp (const std::vector<juce::juce_wchar>&, int weight);
    Face* openFace (const juce::String& file, int index);

    std::mutex mutex;
    std::condition_variable answered;
    std::map<Key, Entry> entries;
    std::deque<Key> queue;
    bool working = false, stopping = false;
    bool insideLookup = false;       // the thread has left the lock for fontconfig and the fonts
    bool slow = false;               // a wait ran out while the worker was busy
    bool pendingShown = false;       // a text was laid out without an answer it asked for
    juce::AsyncUpdater* repainter = nullptr;   // the owner's, until it stops

    // The thread's alone: the fonts found, each opened once, by file and face index.
    std::map<std::pair<juce::String, int>, std::unique_ptr<Face>> faces;
    void* library = nullptr;         // the FreeType library of these faces

    std::atomic<int> filesOpened { 0 }, lookups { 0 };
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

    std::atomic<int> lookupThreads { 0 };

    /** The lookup thread's hold on the code it runs. The thread may still be inside fontconfig
        when its FallbackFonts goes, and in the plug-in the host may unload the module right after
        releasing it. glibc counts, for each loaded object, the thread_local objects with a
        destructor defined in it that threads have made (__cxa_thread_atexit_impl); dlclose leaves
        an object whose count is not zero loaded, and every library it needs (fontconfig,
        FreeType) with it, and the count drops only after the destructor has run, once the
        thread's function has returned. So each lookup thread makes one before anything else: the
        module's code stays mapped until the thread has left it for good, and is unloaded at the
        host's next dlclose after that. */
    struct CodeKeeper
    {
        CodeKeeper() noexcept    { ++lookupThreads; }
        ~CodeKeeper()            { --lookupThreads; }
    };

    void keepCodeLoaded()
    {
        thread_local CodeKeeper keeper;
    }

    /** The test hook's hold on lookups. Never destroyed: a lookup thread may wait in it while the
        process ends. */
    struct LookupHold
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        int atMostMs = -1;
    };

    LookupHold& lookupHold()
    {
        static auto* hold = new LookupHold();
        return *hold;
    }

    /** Where a held lookup stays: as long as the hold lasts, or at most its time. */
    void waitWhileHeld()
    {
        auto& hold = lookupHold();
        std::unique_lock<std::mutex> lock (hold.mutex);

        if (! hold.held)
            return;

        if (hold.atMostMs < 0)
            hold.changed.wait (lock, [&hold] { return ! hold.held; });
        else
            hold.changed.wait_for (lock, std::chrono::milliseconds (hold.atMostMs), [&hold] { return ! hold.held; });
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
    : shared (std::make_shared<Shared>())
{
    FT_Library lib = nullptr;

    if (FT_Init_FreeType (&lib) == 0)
        shared->library = lib;

    shared->repainter = &repainter;
}

FallbackFonts::~FallbackFonts()
{
    bool busy = false;
    std::map<Key, Entry> answers;

    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        shared->stopping = true;
        shared->repainter = nullptr;
        busy = shared->insideLookup;

        // The answers go with this object; a lookup under way ends without storing its own.
        answers.swap (shared->entries);
        shared->queue.clear();
    }

    // A thread inside a lookup goes on alone: fontconfig may take seconds to return, and this may
    // be the program's quit or the host's release of the plug-in. Any other thread is about to
    // start or ending, and sees the stop at once.
    if (worker.joinable())
    {
        if (busy)
            worker.detach();
        else
            worker.join();
    }

    repainter.cancelPendingUpdate();
    passEnd.cancelPendingUpdate();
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
    shared->entries.emplace (key, Entry {});
    shared->queue.push_back (key);

    if (shared->working)
        return;

    // The last thread has finished (it leaves once the queue is empty): start another.
    if (worker.joinable())
        worker.join();

    shared->working = true;
    worker = std::thread ([work = shared] { work->work(); });
}

std::chrono::steady_clock::time_point FallbackFonts::waitDeadline (int maxWaitMs)
{
    const auto now = std::chrono::steady_clock::now();
    const auto own = now + std::chrono::milliseconds (maxWaitMs);
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return own;

    // The first wait of a pass opens its allowance, and a message posted now closes it when the
    // loop comes round again. Without a loop to deliver it, each text waits on its own.
    if (! passEnd.isUpdatePending())
    {
        passEnd.triggerAsyncUpdate();

        if (! passEnd.isUpdatePending())
            return own;

        passDeadline = own;
    }

    return std::min (own, passDeadline);
}

void FallbackFonts::request (const std::vector<juce::juce_wchar>& letters, int weight, int maxWaitMs)
{
    auto& s = *shared;
    std::unique_lock<std::mutex> lock (s.mutex);
    std::vector<Key> asked;

    for (const auto letter : letters)
    {
        const Key key (weight, letter);

        if (s.entries.count (key) == 0)
            enqueue (key);

        asked.push_back (key);
    }

    const auto allAnswered = [&s, &asked]
    {
        for (const auto& key : asked)
            if (! s.entries[key].answered)
                return false;

        return true;
    };

    if (allAnswered() || maxWaitMs <= 0 || s.slow || s.stopping)
        return;

    const auto deadline = waitDeadline (maxWaitMs);

    // The allowance of this pass is spent: no wait, and the lookup is not taken for a slow one.
    if (deadline <= std::chrono::steady_clock::now())
        return;

    if (! s.answered.wait_until (lock, deadline, allAnswered))
        s.slow = true;
}

FallbackFonts::Answer FallbackFonts::find (juce::juce_wchar letter, int weight, Glyph& glyph)
{
    auto& s = *shared;
    const std::lock_guard<std::mutex> lock (s.mutex);
    const Key key (weight, letter);
    auto known = s.entries.find (key);

    if (known == s.entries.end() || ! known->second.answered)
    {
        if (known == s.entries.end() && ! s.stopping)
            enqueue (key);

        s.pendingShown = true;
        return Answer::pending;
    }

    if (! known->second.found)
        return Answer::none;

    glyph = known->second.glyph;
    return Answer::found;
}

void FallbackFonts::Shared::work()
{
    keepCodeLoaded();
    std::unique_lock<std::mutex> lock (mutex);

    // The thread leaves once the queue is empty (the next letter asked starts another).
    while (! stopping && ! queue.empty())
    {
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

        insideLookup = true;
        lock.unlock();
        auto answers = lookUp (letters, weight);
        lock.lock();
        insideLookup = false;

        // The owner went meanwhile: nobody asks any more.
        if (stopping)
            break;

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
    if (std::exchange (pendingShown, false) && ! stopping && repainter != nullptr)
        repainter->triggerAsyncUpdate();
}

std::vector<FallbackFonts::Entry> FallbackFonts::Shared::lookUp (const std::vector<juce::juce_wchar>& letters, int weight)
{
    ++lookups;
    waitWhileHeld();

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

FallbackFonts::Face* FallbackFonts::Shared::openFace (const juce::String& file, int index)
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
    auto& s = *shared;
    std::unique_lock<std::mutex> lock (s.mutex);
    return s.answered.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&s] { return ! s.working && s.queue.empty(); });
}

int FallbackFonts::getNumFontFilesOpened() const noexcept   { return shared->filesOpened.load(); }
int FallbackFonts::getNumLookups() const noexcept           { return shared->lookups.load(); }

void FallbackFonts::holdLookups (bool shouldHold, int atMostMs)
{
    auto& hold = lookupHold();

    {
        const std::lock_guard<std::mutex> lock (hold.mutex);
        hold.held = shouldHold;
        hold.atMostMs = atMostMs;
    }

    hold.changed.notify_all();
}

int FallbackFonts::getNumLookupThreads() noexcept
{
    return lookupThreads.load();
}

void FallbackFonts::Repainter::handleAsyncUpdate()
{
    forgetArrangedTexts();

    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> boxes;

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        if (auto* window = desktop.getComponent (i))
        {
            // JUCE's message box lays its text out once, when it is made (its look-and-feel
            // changing lays it out again).
            if (dynamic_cast<juce::AlertWindow*> (window) != nullptr)
                boxes.add (window);

            window->repaint();
        }
    }

    for (auto& box : boxes)
        if (box != nullptr)
            box->sendLookAndFeelChange();
}

} // namespace krv
