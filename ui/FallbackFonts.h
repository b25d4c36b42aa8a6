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
// are dropped and every window is repainted, so no text keeps a box it no longer needs.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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
    /** Waits for a lookup under way (the fonts found are closed with this object). */
    ~FallbackFonts();

    /** The live instance, or a new one when none is alive. Any thread. The process keeps only a
        weak reference: the embedded typefaces hold it, so it lives as long as they do. */
    static std::shared_ptr<FallbackFonts> getInstance();

    /** Whether a letter is worth looking for in other fonts: not a control or format character,
        space, a surrogate, a character for private use or a noncharacter. */
    static bool mayLookUp (juce::juce_wchar) noexcept;

    /** Asks for the letters not asked before at this weight (OpenType's 100 to 900), then waits
        up to maxWaitMs until all of them are answered, unless an earlier wait ran out while its
        lookup is still going (a stale fontconfig cache is not waited for twice). Any thread. */
    void request (const std::vector<juce::juce_wchar>& letters, int weight, int maxWaitMs);

    /** What the installed fonts give for the letter so far, and its shape when found. A letter
        not asked for yet is asked for, without waiting. Any thread. */
    Answer find (juce::juce_wchar, int weight, Glyph&);

    /** How long a text waits for the answers about its letters before showing boxes. */
    static constexpr int waitForAnswersMs = 50;

    // Test hooks: deterministic waits, counts of what the lookups cost, and a lookup held back so
    // that a text is drawn while its answer is pending.
    /** Waits until no lookup is queued or under way; false when the time ran out. */
    bool waitUntilIdle (int timeoutMs);
    /** Fonts opened (one file each) and fontconfig queries (one per batch of letters) made by
        this instance. */
    int getNumFontFilesOpened() const noexcept   { return filesOpened.load(); }
    int getNumLookups() const noexcept           { return lookups.load(); }
    /** While held, asked letters wait in the queue. */
    void holdLookups (bool shouldHold);

private:
    struct Face;
    struct Entry
    {
        bool answered = false, found = false;
        Glyph glyph;
    };

    using Key = std::pair<int, juce::juce_wchar>;   // weight, letter

    /** Drops JUCE's cached arrangements of texts and repaints every window, on the message
        thread, after an answer came that some text had been drawn without. */
    struct Repainter : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override;
    };

    void enqueue (const Key&);        // with the lock held
    void work();
    std::vector<Entry> lookUp (const std::vector<juce::juce_wchar>&, int weight);
    Face* openFace (const juce::String& file, int index);

    std::mutex mutex;
    std::condition_variable workToDo, answered;
    std::map<Key, Entry> entries;
    std::deque<Key> queue;
    std::thread worker;
    bool working = false, stopping = false, held = false;
    bool slow = false;               // a wait ran out while the worker was busy
    bool pendingShown = false;       // a text was laid out without an answer it asked for

    // The worker's alone: the fonts found, each opened once, by file and face index.
    std::map<std::pair<juce::String, int>, std::unique_ptr<Face>> faces;
    void* library = nullptr;         // the FreeType library of these faces

    std::atomic<int> filesOpened { 0 }, lookups { 0 };
    Repainter repainter;

    JUCE_DECLARE_NON_COPYABLE (FallbackFonts)
};

} // namespace krv
