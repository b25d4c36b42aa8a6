#pragma once

// The letters the embedded typefaces lack (Greek, Hebrew, Arabic, Japanese ...), taken from a
// font of the system that has them: a device name, a JACK client or a dropped file's name is shown
// in the user's own script rather than as boxes.
//
// A letter is looked up the first time a text holding it is laid out, together with the other
// letters of that text the embedded faces lack: fontconfig's sans-serif fonts at the weight of the
// face that lacks them, best first, and for each letter the first of them that has it. Each font
// found is opened once (one file) and kept; answers are kept too, so nothing is asked twice.
// Nothing of this runs for a text the embedded faces can draw: the first window opens no font
// file, and the number of fonts installed costs nothing.
//
// fontconfig answers in about a millisecond, but seconds when its cache is stale, so the lookups
// run on a thread of their own. Whoever lays a text out waits a little for the answer; when it
// does not come in time the box is drawn, and once it comes JUCE's cached arrangements of texts
// are dropped, the message boxes laid out again and every window repainted, so no text keeps a
// box it no longer needs. On the message thread the waits of one pass of its loop share one
// allowance: a menu of names in many scripts stalls no longer than one text.
//
// Nobody waits for a lookup that is under way when the last holder lets go (the program quits, a
// host releases the plug-in): the thread keeps what it works on to itself, ends once fontconfig
// returns, and keeps the code it runs (the plug-in's module) loaded until then.

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace krv
{

class FallbackFonts
{
public:
    /** A letter's shape from an installed font, in ems (one em is 1.0), the origin on the
        baseline and y pointing down. */
    struct Glyph
    {
        juce::Path shape;
        float advance = 0.0f;
    };

    enum class Answer { found, none, pending };

    FallbackFonts();
    /** Waits for no lookup: one under way goes on alone and ends when fontconfig returns. */
    ~FallbackFonts();

    /** The live instance, or a new one when none is alive. Any thread. The process keeps only a
        weak reference: the embedded typefaces hold it, so it lives as long as they do. */
    static std::shared_ptr<FallbackFonts> getInstance();

    /** Whether a letter is worth looking for in other fonts: not a control or format character,
        space, a surrogate, a character for private use or a noncharacter. */
    static bool mayLookUp (juce::juce_wchar) noexcept;

    /** Asks for the letters not asked before at this weight (OpenType's 100 to 900), then waits
        up to maxWaitMs until all of them are answered, unless an earlier wait ran out while its
        lookup is still going (a stale fontconfig cache is not waited for twice). On the message
        thread, the waits of one pass of its loop come to maxWaitMs together. Any thread. */
    void request (const std::vector<juce::juce_wchar>& letters, int weight, int maxWaitMs);

    /** What the installed fonts give for the letter so far, and its shape when found. A letter
        not asked for yet is asked for, without waiting. Any thread. */
    Answer find (juce::juce_wchar, int weight, Glyph&);

    /** How long a text waits for the answers about its letters before showing boxes, and how
        long all the texts of one pass of the message loop wait together. */
    static constexpr int waitForAnswersMs = 50;

    // Test hooks: deterministic waits, counts of what the lookups cost, and lookups held back so
    // that a text is drawn while its answer is pending or this object goes while one is under way.
    /** Waits until no lookup is queued or under way; false when the time ran out. */
    bool waitUntilIdle (int timeoutMs);
    /** Fonts opened (one file each) and fontconfig queries (one per batch of letters, counted when
        it begins) made by this instance. */
    int getNumFontFilesOpened() const noexcept;
    int getNumLookups() const noexcept;
    /** For the whole process: while held, a lookup that has begun stays where a slow fontconfig
        would keep it, until the hold ends (also after its FallbackFonts is gone); with a time
        given, each lookup stays at most that long. */
    static void holdLookups (bool shouldHold, int atMostMs = -1);
    /** Lookup threads of the process that have not ended yet (their last step included). */
    static int getNumLookupThreads() noexcept;

private:
    struct Face;
    struct Entry
    {
        bool answered = false, found = false;
        Glyph glyph;
    };

    using Key = std::pair<int, juce::juce_wchar>;   // weight, letter

    /** What the lookup thread shares with this object, and keeps when this object goes. */
    struct Shared;

    /** Drops JUCE's cached arrangements of texts, lays the message boxes out again and repaints
        every window, on the message thread, after an answer came that some text had been drawn
        without. */
    struct Repainter : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override;
    };

    /** Delivered when the message loop comes round: the pass whose waits share an allowance has
        ended. */
    struct PassEnd : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override {}
    };

    void enqueue (const Key&);        // with the lock held
    /** When a wait of up to maxWaitMs must end: on the message thread, at the latest when the
        allowance of this pass of its loop is spent. */
    std::chrono::steady_clock::time_point waitDeadline (int maxWaitMs);

    std::shared_ptr<Shared> shared;
    std::thread worker;
    Repainter repainter;
    PassEnd passEnd;                  // pending while a pass's allowance is open
    std::chrono::steady_clock::time_point passDeadline;

    JUCE_DECLARE_NON_COPYABLE (FallbackFonts)
};

} // namespace krv
