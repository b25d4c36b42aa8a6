#pragma once

// The saved rolls ("rolls.xml", shared by every instance of both programs on the computer) and
// the in-memory roll history behind "Previous roll" and "Next roll". Message thread only.
//
// Every change of the saved list is decided on what is on disk at that moment, under an
// inter-process lock, and the file is replaced through a checked temporary file: two instances
// (two plug-ins in one project, or a plug-in and the standalone) keep each other's rolls, and
// neither a crash mid-write nor a full disk ever leaves half a file. After a successful write the
// in-memory list is what the file holds. A file this version cannot read is copied aside before
// it is first replaced (and the user told where); a file written by a newer version is never
// written. Where the file system keeps no locks, the file is written without one.
//
// The message thread only ever tries the lock, never waits for it: a change that finds it taken
// waits in this list and is tried again from the editor's timer. A store that closes while its
// changes still wait writes them beside the list, in a file of changes of its own
// ("rolls.xml.changes-..."), without the lock, and again when it did not reach its place (no
// clean-up takes a temporary file while it is written); every store reads those files when it
// starts (its list shows them at once) and the next one to hold the lock takes them into
// rolls.xml, all of them at once and in the order the changes were made, whichever files hold
// them. The list remembers when each roll last changed and when removed rolls went (RollList), so
// a change that arrives after a newer one to the same roll is dropped. A file of changes is named
// after the wall clock's time, but never before a file of changes its store has shown: where
// changes tie (at the bound of kept times), the names order them as their writers knew them.
//
// A change is stamped with the wall clock, but never earlier than one millisecond after the latest
// change to its roll that this store has seen (stampFor), and when it is written at once, after
// every change to its roll the file shows under the lock (madeAfter): a clock that stands behind,
// jumps back or was ahead when the file was written never makes the user's change older than what
// they could see, and two changes made in one millisecond keep their order. Changes that wait
// keep their stamps (also one stamped anew by a write that then failed: the changes made after it
// are stamped later still), so stores that do not see each other's changes are ordered by the
// wall clock.
//
// The saved rolls' rooms, the Roll* units beside this one: Roll (a roll), RollList (how changes
// apply), RollFileFormat (rolls.xml and files of changes as XML), RollChangeFiles (files of changes
// on disk: found, read, written, gathered), RollMessages (what the user is told), RollHistory;
// with FileWriting and UserFileLock, which other files of the program use too.

#include "processor/Roll.h"
#include "processor/RollHistory.h"
#include "processor/RollList.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace zabo
{

class UserFileLock;

namespace rollformat  { enum class FileStatus; struct FileContents; }
namespace rollchanges { struct Gathered; }

class RollStore
{
public:
    static constexpr int maxSaved   = RollList::maxSaved;
    static constexpr int maxHistory = RollHistory::maxEntries;

    /** Loads the rolls file. */
    RollStore();

    /** Tries once more to write the changes still waiting; what still cannot be written is kept
        beside the list for the next store (see above). Never waits for the lock. */
    ~RollStore();

    /** "rolls.xml" in Korvane/ZABO under the user's application-data folder. */
    static juce::File getRollsFile();

    /** Replaces the saved list from the file (an unreadable file gives an empty list) and the
        changes waiting beside it, and takes those into the file when the lock is free. */
    void load();

    /** Rewrites the file from what it holds now (merged with this instance's list when it is
        unreadable). Returns false when the file could not be written, or must not be (newer). */
    bool save();

    /** Saves a copy stamped with the time of the write at the front, unless an equal roll is
        saved on disk (or, while the file is of a newer version, in this list). The list changes
        at once; returns false when the change could not be written to the file yet (see below). */
    bool addSaved (const Roll& roll);

    /** Removes the saved roll at that index (and any equal one on disk); an index out of range
        does nothing. Returns false when the change could not be written yet. */
    bool removeSavedAt (int index);

    /** Removes every saved roll equal to it, here and on disk. Returns false when the change
        could not be written yet. */
    bool removeSaved (const Roll& roll);

    // A change that cannot be written (the lock held elsewhere, a full disk, a folder that cannot
    // be written) stays in this list and waits: it is written with the next change, or when
    // retryPendingChanges finds its time has come. The lock is only ever tried, never waited for.

    /** Writes the waiting changes (this store's, and those other stores left beside the list)
        when their retry is due; the editor calls it from its timer. Returns true when nothing
        waits any more. */
    bool retryPendingChanges();

    bool hasPendingChanges() const noexcept     { return ! pending.empty() || changesBesideWaiting; }

    /** What the user should be told (a failed write and why, where an unreadable file was set
        aside), each once; taking them empties the list. */
    juce::StringArray takeMessages();

    /** What the user should hear about the file as it was found at start (it could not be read,
        or a newer version wrote it), once: empty after the first call, and once the file has been
        set aside or rewritten. The saved-rolls list tells it when it is first shown. */
    juce::String takeStartupNotice();

    const std::vector<Roll>& getSaved() const noexcept     { return saved.rolls; }     // newest first
    bool isReadOnly() const noexcept                        { return readOnly; }  // a newer file: never written

    bool isSaved (const Roll& roll) const;

    /** "F# HARM MINOR": the key's note name and the scale's display name. */
    static juce::String keyScaleText (const Roll& roll);

    // History (see RollHistory).
    void pushHistory (const Roll& roll)                     { history.push (roll); }
    void replaceCurrent (const Roll& roll)                  { history.replaceCurrent (roll); }
    const Roll* goBack (const Roll& current)                { return history.goBack (current); }
    const Roll* goForward (const Roll& current)             { return history.goForward (current); }
    bool canGoBack() const noexcept                         { return history.canGoBack(); }
    bool canGoForward() const noexcept                      { return history.canGoForward(); }
    const std::vector<Roll>& getHistory() const noexcept    { return history.getEntries(); }   // oldest first
    int getCursor() const noexcept                          { return history.getCursor(); }    // -1 while empty

    /** The wall clock the stores read (for stamps, saved times and the names of files of changes),
        in milliseconds since 1970: juce::Time::currentTimeMillis, unless a test has put a
        stand-in here to act out a clock that is wrong or jumps. */
    static inline juce::int64 (*wallClock)() = juce::Time::currentTimeMillis;

    /** The time a change to this roll made now is stamped with: the wall clock, but at least one
        millisecond after the latest change to an equal roll this store has seen (in its list, its
        removals remembered, or its changes still waiting), within RollList::latestTime. */
    juce::int64 stampFor (const Roll& roll) const;

    //==============================================================================
    std::function<void()> onChange;     // after every change of the saved list

private:
    enum class Outcome { written, waiting, failed, sessionOnly };

    /** Applies a change to this list at once, then writes every waiting change to the file. */
    bool change (bool add, const Roll& roll);

    /** Applies the waiting changes to the list on disk under the inter-process lock and writes
        the result: the lock, the changes gathered, the write, the clean-up. lastMadeNow: the last
        waiting change was made in this call, so what the file shows now is what it was made
        after (see madeAfter). */
    Outcome flush (bool rewrite, bool lastMadeNow = false);

    // The steps of flush.

    /** Why the write cannot go on under this lock: waiting while another program holds it,
        failed when it (or the folder) cannot be used; nothing when it can. */
    std::optional<Outcome> lockRefused (const UserFileLock& lock, const juce::String& folderError);

    /** The list the changes give, applied to what is on disk (or, when nothing readable is
        there, to this list); true when it must be written. */
    bool applyChanges (rollformat::FileContents& onDisk, const std::vector<RollChange>& changes, bool rewrite,
                       RollList& list) const;

    /** Writes the list over the file, first setting an unreadable file aside (setAside); the
        failure's outcome when it could not. */
    std::optional<Outcome> writeList (const RollList& list, rollformat::FileStatus onDisk, bool locked,
                                      juce::File& setAside);

    /** After a write: the files of changes it took in go, the unreadable ones are set aside,
        and all that was set aside is told in one message. */
    void cleanUp (const rollchanges::Gathered& gathered, const juce::File& rollsSetAside);

    /** A failed write: told once (until a write succeeds), tried again later. */
    Outcome failed (const juce::String& why);

    /** The file is a newer version's: nothing is written from now on. */
    Outcome leaveForNewerVersion();

    /** The change made now, stamped anew after every change to its roll that the file and the
        files of changes hold (gathered with the other waiting changes), and taken in among them
        in time order. */
    void madeAfter (RollChange& c, const rollformat::FileContents& onDisk, rollchanges::Gathered& gathered) const;

    /** flush, then onChange when the list now differs from before (a copy: flush replaces the
        list). */
    Outcome flushAndNotify (std::vector<Roll> before, bool rewrite, bool lastMadeNow = false);

    void tell (const juce::String& message);

    /** Applies the changes kept beside the list to this list (at start, before they are taken
        in); true when there are any. */
    bool showChangesBeside();

    RollList saved;                     // newest first, at most maxSaved
    bool readOnly = false;              // the file is of a newer version: never written
    RollHistory history;

    std::vector<RollChange> pending;
    juce::uint32 retryAt = 0;           // millisecond counter
    juce::uint32 busySince = 0;
    bool failureTold = false, busyTold = false;
    bool memoryChanged = false;         // this list holds changes the file has not had yet
    bool changesBesideWaiting = false;  // files of changes beside the list wait to be taken in
    juce::int64 newestNameTimeRead = -1;    // the latest time the files of changes this list shows name
    juce::StringArray messages;
    juce::String startupNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RollStore)
};

} // namespace zabo
