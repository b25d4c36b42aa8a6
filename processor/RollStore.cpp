#include "RollStore.h"

#include "processor/FileWriting.h"
#include "processor/RollChangeFiles.h"
#include "processor/RollFileFormat.h"
#include "processor/RollMessages.h"
#include "processor/UserFileLock.h"
#include "generator/Vocabulary.h"

#include <algorithm>
#include <limits>

#include <unistd.h>

// The store: the list read at start, and every change written under the lock, together with the
// changes that closed stores left beside the list.

namespace zabo
{

namespace
{
    // The lock that serialises every read-change-write of the rolls file across processes and
    // stores: a lock file beside the rolls file, in the user's own folder.
    constexpr const char* lockFileName = "rolls.xml.lock";

    // A change waiting for the lock is tried again this often; the user hears of it once it has
    // waited longer than busyTellMs. One that failed to write is tried again after failedRetryMs.
    constexpr juce::uint32 busyRetryMs = 250;
    constexpr juce::uint32 busyTellMs = 5000;
    constexpr juce::uint32 failedRetryMs = 10000;

    // Temporary files written without the lock (another process may be writing one right now) are
    // removed only when no write holds them (see removeUnlessBeingWritten), and not before they
    // are this old either: a release before this one writes them without holding them. No clock
    // decides alone: a file that merely looks old (a clock ahead, a network home's server stamping
    // times from a clock behind) stays while it is written.
    constexpr juce::int64 staleTemporaryMs = 10 * 60 * 1000;

    /** Whether a leftover's name is one written without the lock: per process, or a file of
        changes. */
    bool writtenWithoutTheLock (const juce::String& name, const juce::File& target)
    {
        return name.startsWith (target.getFileName() + ".tmp-")
            || (name.startsWith (rollchanges::prefix) && name.endsWith (".tmp"));
    }

    /** Temporary files that writes killed midway left behind: the one written under the lock
        ("rolls.xml.tmp"), the names of earlier versions ("rolls_temp*.xml"), and, once they are
        old, the ones written without the lock (per process, and files of changes), which may
        still be written now (removeLeftovers looks). */
    juce::Array<juce::File> findLeftovers (const juce::File& rollsFile, const juce::File& target)
    {
        juce::Array<juce::File> found;
        const auto now = juce::Time::getCurrentTime();
        const auto name = target.getFileName();

        auto isOld = [&now] (const juce::File& f)
        {
            return (now - f.getLastModificationTime()).inMilliseconds() > staleTemporaryMs;
        };

        juce::Array<juce::File> folders { rollsFile.getParentDirectory() };
        folders.addIfNotAlreadyThere (target.getParentDirectory());

        for (const auto& folder : folders)
        {
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            {
                const auto n = f.getFileName();
                const bool leftover = n.matchesWildcard ("rolls_temp*.xml", false)
                                   || n == name + ".tmp" || n == rollsFile.getFileName() + ".tmp"
                                   || (writtenWithoutTheLock (n, target) && isOld (f));

                if (leftover && ! f.isSymbolicLink() && ! found.contains (f))
                    found.add (f);
            }
        }

        return found;
    }

    /** Removes the temporary files that writes killed midway left behind (see findLeftovers); only
        while the lock is held, so that no other writer can be busy with one written under it,
        and those written without it only when no write holds them. */
    void removeLeftovers (const juce::File& rollsFile, const juce::File& target)
    {
        for (const auto& stale : findLeftovers (rollsFile, target))
        {
            if (writtenWithoutTheLock (stale.getFileName(), target))
                removeUnlessBeingWritten (stale);
            else
                stale.deleteFile();
        }
    }
}

RollStore::RollStore()
{
    load();
}

RollStore::~RollStore()
{
    if (pending.empty() || readOnly)
        return;

    // One more try, without waiting; what still waits is kept beside the list for the next store
    // that holds the lock (nobody is left to tell of a failure).
    if (flush (false) == Outcome::written || pending.empty())
        return;

    // Its name sorts after every file of changes this store has read, whatever the clock says:
    // where changes tie (at the bound of kept times), the names order them as this store knew them.
    juce::String error;
    rollchanges::writeBeside (getRollsFile(), pending, error, std::max (wallClock(), newestNameTimeRead + 1));
}

juce::File RollStore::getRollsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Korvane")
               .getChildFile ("ZABO")
               .getChildFile ("rolls.xml");
}

//==============================================================================
void RollStore::load()
{
    saved = {};
    readOnly = false;
    memoryChanged = false;
    changesBesideWaiting = false;
    startupNotice.clear();

    const auto file = getRollsFile();
    auto contents = rollformat::readFile (file);

    if (contents.status == rollformat::FileStatus::newer)
    {
        readOnly = true;
        startupNotice = rollmessages::newerFileAtStart (file);
        return;
    }

    if (contents.status == rollformat::FileStatus::ok)
        saved = std::move (static_cast<RollList&> (contents));

    if (contents.status == rollformat::FileStatus::unreadable)
        startupNotice = rollmessages::unreadableFileAtStart (file, contents.problem, contents.opened);

    // Changes that closed stores left beside the list show at once; they and any leftover
    // temporary file are taken care of now if the lock is free, else from the retries.
    changesBesideWaiting = showChangesBeside();

    if (changesBesideWaiting)
    {
        flush (false);
    }
    else if (! findLeftovers (file, resolveLinks (file)).isEmpty())
    {
        const UserFileLock lock (file.getSiblingFile (lockFileName), 0);

        if (lock.isLocked())
            removeLeftovers (file, resolveLinks (file));
    }
}

bool RollStore::showChangesBeside()
{
    const auto gathered = rollchanges::gather (getRollsFile(), {});
    newestNameTimeRead = std::max (newestNameTimeRead, gathered.newestNameTime);

    for (const auto& c : gathered.changes)
        if (saved.apply (c, c.at))
            memoryChanged = true;

    return ! gathered.taken.isEmpty() || ! gathered.damaged.isEmpty() || gathered.more;
}

//==============================================================================
RollStore::Outcome RollStore::flush (bool rewrite, bool lastMadeNow)
{
    if (readOnly)
        return leaveForNewerVersion();

    const auto file = getRollsFile();
    const auto folderError = makeFolder (file.getParentDirectory());

    // The lock: only tried, never waited for, so that the message thread never stalls while
    // another program writes (or hangs with the lock held). Without locks (a network folder
    // mounted without them) the file is still written, through a temporary file of this
    // process's own.
    const UserFileLock lock (file.getSiblingFile (lockFileName), 0);

    if (const auto refused = lockRefused (lock, folderError))
        return *refused;

    if (lock.isLocked())
        removeLeftovers (file, resolveLinks (file));

    auto onDisk = rollformat::readFile (file);

    if (onDisk.status == rollformat::FileStatus::newer)
        return leaveForNewerVersion();  // a newer version wrote it since this one read it

    // The changes gathered: those that closed stores left beside the list go in with this
    // store's own, all in the order they were made.
    lastMadeNow = lastMadeNow && ! pending.empty();
    auto gathered = rollchanges::gather (file, lastMadeNow ? std::vector<RollChange> (pending.begin(), pending.end() - 1)
                                                           : pending);

    if (lastMadeNow)
        madeAfter (pending.back(), onDisk, gathered);

    RollList list;
    const bool changed = applyChanges (onDisk, gathered.changes, rewrite, list);

    // The write.
    juce::File setAside;

    if (changed)
        if (const auto notWritten = writeList (list, onDisk.status, lock.isLocked(), setAside))
            return *notWritten;

    // The clean-up: the file now holds what the files of changes held.
    cleanUp (gathered, setAside);

    changesBesideWaiting = gathered.more;
    newestNameTimeRead = std::max (newestNameTimeRead, gathered.newestNameTime);
    saved = std::move (list);
    pending.clear();
    memoryChanged = false;
    failureTold = false;
    return Outcome::written;
}

std::optional<RollStore::Outcome> RollStore::lockRefused (const UserFileLock& lock, const juce::String& folderError)
{
    const auto lockFile = getRollsFile().getSiblingFile (lockFileName);
    const auto folder = lockFile.getParentDirectory();
    const auto nowCounter = juce::Time::getMillisecondCounter();

    if (lock.getState() == UserFileLock::State::busy)
    {
        // Another program (or another store of this one) is writing: the change waits and is
        // tried again shortly.
        if (busySince == 0)
            busySince = nowCounter;

        if (! busyTold && nowCounter - busySince >= busyTellMs)
        {
            busyTold = true;
            tell (rollmessages::lockBusy (lockFile));
        }

        retryAt = nowCounter + busyRetryMs;
        return Outcome::waiting;
    }

    busySince = 0;
    busyTold = false;

    if (! folder.isDirectory())
        return isDiskFullText (folderError) ? failed (folderError)
                                            : failed ("its folder " + folder.getFullPathName() + " could not be made");

    if (lock.getState() == UserFileLock::State::failed)
    {
        // No room for the lock file is the disk's fault, not the lock file's.
        if (isDiskFullError (lock.getError()))
            return failed (fileErrorText (lock.getError()));

        if (lock.getError() != 0)
            return failed ("the lock file " + lockFile.getFullPathName() + " cannot be made ("
                           + fileErrorText (lock.getError()) + ")");

        return failed ("the lock file " + lockFile.getFullPathName()
                       + " cannot be used (it must be a file of your own)");
    }

    return {};
}

bool RollStore::applyChanges (rollformat::FileContents& onDisk, const std::vector<RollChange>& changes, bool rewrite,
                              RollList& list) const
{
    // The changes apply to what is on disk; when there is nothing readable there, to this
    // instance's own list (which holds them already), so no roll this instance knows of is lost.
    const bool fromDisk = onDisk.status == rollformat::FileStatus::ok;
    list = fromDisk ? std::move (static_cast<RollList&> (onDisk)) : saved;

    // The additions are made again below, stamped with the time of this write.
    if (! fromDisk)
        for (const auto& c : changes)
            if (c.add)
                for (auto i = list.rolls.size(); i-- > 0;)
                    if (list.rolls[i] == c.roll)
                        list.eraseAt (i);

    bool changed = rewrite || (! fromDisk && memoryChanged);
    const auto now = RollList::kept (wallClock());  // taken under the lock: saved times follow the writes while the clock does

    for (const auto& c : changes)
        changed = list.apply (c, now) || changed;

    return list.trim() || changed;
}

std::optional<RollStore::Outcome> RollStore::writeList (const RollList& list, rollformat::FileStatus onDisk, bool locked,
                                                        juce::File& setAside)
{
    const auto file = getRollsFile();
    const auto target = resolveLinks (file);
    const auto tempFile = target.getSiblingFile (target.getFileName()
                                                 + (locked ? juce::String (".tmp")
                                                           : ".tmp-" + juce::String ((int) ::getpid())));

    if (onDisk == rollformat::FileStatus::unreadable)
    {
        // Keep what cannot be read before replacing it; if it cannot be kept, do not replace it.
        setAside = setAsideFileFor (file);
        juce::String error;

        if (! copyFileChecked (file, setAside, error))
            return isDiskFullText (error) ? failed (error)
                                          : failed ("the unreadable file could not be set aside (" + error + ")");
    }

    juce::MemoryOutputStream out;
    rollformat::createDocument (list)->writeTo (out);
    juce::String error;

    if (! writeFileChecked (target, tempFile, out.getData(), out.getDataSize(), error))
    {
        if (setAside != juce::File())
            setAside.deleteFile();

        return failed (error);
    }

    startupNotice.clear();  // what it said of the file is over
    return {};
}

void RollStore::cleanUp (const rollchanges::Gathered& gathered, const juce::File& rollsSetAside)
{
    // A crash between these removals leaves files whose changes the list already holds: taken
    // in again, they change nothing (see RollList).
    for (const auto& f : gathered.taken)
        f.deleteFile();

    juce::Array<juce::File> changesSetAside;

    for (const auto& f : gathered.damaged)
    {
        juce::File kept;
        int error = 0;

        if (moveAside (f, kept, error))
            changesSetAside.add (kept);
    }

    // The removals last once the folder is on the disk (a set-aside syncs it itself); a failure
    // costs nothing but the work of taking the same changes in again.
    if (! gathered.taken.isEmpty())
    {
        juce::String ignored;
        syncFolder (getRollsFile().getParentDirectory(), ignored);
    }

    if (rollsSetAside != juce::File() || ! changesSetAside.isEmpty())
        tell (rollmessages::setAside (getRollsFile(), rollsSetAside, changesSetAside));
}

RollStore::Outcome RollStore::failed (const juce::String& why)
{
    if (! failureTold)
    {
        failureTold = true;
        tell (rollmessages::writeFailed (getRollsFile(), why));
    }

    retryAt = juce::Time::getMillisecondCounter() + failedRetryMs;
    return Outcome::failed;
}

RollStore::Outcome RollStore::leaveForNewerVersion()
{
    readOnly = true;
    pending.clear();
    changesBesideWaiting = false;   // left for the newer version
    return Outcome::sessionOnly;
}

//==============================================================================
bool RollStore::change (bool add, const Roll& roll)
{
    auto before = saved.rolls;
    RollChange c { add, roll, stampFor (roll) };
    c.shownDone = add == isSaved (roll);

    // The list shows the change at once, whatever becomes of the write.
    if (saved.apply (c, c.at))
        memoryChanged = true;

    if (! readOnly)
        pending.push_back (c);

    return flushAndNotify (std::move (before), false, ! readOnly) == Outcome::written;
}

void RollStore::madeAfter (RollChange& c, const rollformat::FileContents& onDisk, rollchanges::Gathered& gathered) const
{
    // The user made this change after everything the file shows them now, whatever the clock
    // says: another instance's change it has not seen before may carry a later time from a
    // clock that is right where this one is behind.
    auto latest = onDisk.status == rollformat::FileStatus::ok ? onDisk.latestChangeTo (c.roll)
                                                              : std::numeric_limits<juce::int64>::min();

    for (const auto& other : gathered.changes)
        if (other.roll == c.roll)
            latest = std::max (latest, other.at);

    c.at = std::max (c.at, RollList::justAfter (latest));
    const auto later = std::upper_bound (gathered.changes.begin(), gathered.changes.end(), c.at,
                                         [] (juce::int64 at, const RollChange& other) { return at < other.at; });
    gathered.changes.insert (later, c);
}

RollStore::Outcome RollStore::flushAndNotify (std::vector<Roll> before, bool rewrite, bool lastMadeNow)
{
    const auto outcome = flush (rewrite, lastMadeNow);

    if (saved.rolls != before && onChange)
        onChange();

    return outcome;
}

bool RollStore::retryPendingChanges()
{
    if (! hasPendingChanges())
        return true;

    if ((juce::int32) (juce::Time::getMillisecondCounter() - retryAt) < 0)
        return false;

    flushAndNotify (saved.rolls, false);
    return ! hasPendingChanges();
}

bool RollStore::save()
{
    if (readOnly)
        return false;

    return flushAndNotify (saved.rolls, true) == Outcome::written;
}

bool RollStore::addSaved (const Roll& roll)
{
    return change (true, roll);
}

bool RollStore::removeSavedAt (int index)
{
    if (index < 0 || index >= (int) saved.rolls.size())
        return true;

    return change (false, saved.rolls[(size_t) index]);
}

bool RollStore::removeSaved (const Roll& roll)
{
    return change (false, roll);
}

juce::int64 RollStore::stampFor (const Roll& roll) const
{
    // Every change the user makes is later than what their own list shows of its roll, whatever
    // the clock says (it may stand behind a time another instance wrote, or have jumped back),
    // and later than their changes to it that still wait: one made at once was stamped after what
    // the file showed (madeAfter), which their list does not show when that write failed.
    auto latest = saved.latestChangeTo (roll);

    for (const auto& c : pending)
        if (c.roll == roll)
            latest = std::max (latest, c.at);

    return RollList::kept (std::max (wallClock(), RollList::justAfter (latest)));
}

bool RollStore::isSaved (const Roll& roll) const
{
    return saved.indexOf (roll) >= 0;
}

void RollStore::tell (const juce::String& message)
{
    messages.addIfNotAlreadyThere (message);
}

juce::StringArray RollStore::takeMessages()
{
    auto taken = messages;
    messages.clear();
    return taken;
}

juce::String RollStore::takeStartupNotice()
{
    auto notice = startupNotice;
    startupNotice.clear();
    return notice;
}

juce::String RollStore::keyScaleText (const Roll& roll)
{
    return juce::String (noteName (((roll.key % 12) + 12) % 12)) + " "
         + juce::String (scaleDisplayName (roll.scale)).toUpperCase();
}

} // namespace zabo
