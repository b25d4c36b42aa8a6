#include "RollStore.h"

#include "processor/FileWriting.h"
#include "processor/InputSanitising.h"
#include "processor/UserFileLock.h"
#include "generator/FileReading.h"
#include "generator/Vocabulary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zabo
{

namespace
{
    /** Makes the folder and any missing parents. JUCE gives up on a parent that another program
        creates at the same moment (its mkdir then fails with "exists") and never makes the rest,
        so each level is tried again while the path still lacks a folder. */
    void makeFolder (const juce::File& folder)
    {
        for (int attempt = 0; attempt < 16 && ! folder.isDirectory(); ++attempt)
            folder.createDirectory();
    }

    // The lock that serialises every read-change-write of the rolls file across processes: a
    // lock file beside the rolls file, in the user's own folder.
    constexpr const char* lockFileName = "rolls.xml.lock";

    // A change waiting for the lock is tried again this often; the user hears of it once it has
    // waited longer than busyTellMs. One that failed to write is tried again after failedRetryMs.
    constexpr juce::uint32 busyRetryMs = 250;
    constexpr juce::uint32 busyTellMs = 5000;
    constexpr juce::uint32 failedRetryMs = 10000;

    bool hasAttribute (const juce::XmlElement& e, const char* name)
    {
        return e.hasAttribute (name);
    }

    int32_t readIndex (const juce::XmlElement& e, const char* name, int32_t fallback, int32_t lo, int32_t hi)
    {
        return hasAttribute (e, name) ? readClampedInt (e.getStringAttribute (name), lo, hi) : fallback;
    }

    float readShare (const juce::XmlElement& e, const char* name, float fallback)
    {
        if (! hasAttribute (e, name))
            return fallback;

        return clampToFloat (readFiniteDouble (e.getStringAttribute (name), (double) fallback), 0.0f, 1.0f, fallback);
    }

    void eraseEqual (std::vector<Roll>& list, const Roll& roll)
    {
        list.erase (std::remove (list.begin(), list.end(), roll), list.end());
    }
}

RollStore::RollStore()
{
    load();
}

RollStore::~RollStore()
{
    // Only changes that waited for the lock: one that failed to write has been told already.
    if (! pending.empty() && ! readOnly && busySince != 0)
    {
        lockWaitMs = juce::jmax (lockWaitMs, 1000);
        flush (false);
    }
}

juce::File RollStore::getRollsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Korvane")
               .getChildFile ("ZABO")
               .getChildFile ("rolls.xml");
}

//==============================================================================
RollStore::FileContents RollStore::readFile (const juce::File& file)
{
    FileContents contents;

    if (! file.exists() || file.isDirectory())
        return contents;    // missing, or a folder in its place

    contents.status = FileStatus::unreadable;

    // Over the cap, also when it grew past it while read, it is not read either.
    std::vector<uint8_t> data;

    if (! readRegularFile (file.getFullPathName().toRawUTF8(), (size_t) maxFileBytes, data))
        return contents;

    return parseBytes (data.data(), data.size());
}

RollStore::FileContents RollStore::parseBytes (const void* data, size_t numBytes)
{
    FileContents contents;
    contents.status = FileStatus::unreadable;

    // The bytes are checked before they become a juce::String (see isValidUtf8).
    const auto* bytes = static_cast<const char*> (data);
    const auto* zero = bytes != nullptr ? static_cast<const char*> (std::memchr (bytes, 0, numBytes)) : nullptr;
    const auto length = zero != nullptr ? (size_t) (zero - bytes) : numBytes;

    if (bytes == nullptr || length > (size_t) maxFileBytes || ! isValidUtf8 (bytes, length))
        return contents;

    if (auto root = parseXmlSafely (juce::String::fromUTF8 (bytes, (int) length)))
        return parseDocument (*root);

    return contents;
}

RollStore::FileContents RollStore::parseDocument (const juce::XmlElement& root)
{
    FileContents contents;
    contents.status = FileStatus::unreadable;

    if (! root.hasTagName ("ZaboRolls"))
        return contents;

    const auto version = root.hasAttribute ("version") ? readLeadingInt64 (root.getStringAttribute ("version")) : 1;

    if (version > 1)
    {
        contents.status = FileStatus::newer;
        return contents;
    }

    contents.status = FileStatus::ok;

    for (auto* child : root.getChildIterator())
    {
        if ((int) contents.rolls.size() >= maxSaved)
            break;

        if (child->hasTagName ("Roll"))
            contents.rolls.push_back (rollFromXml (*child));
    }

    return contents;
}

Roll RollStore::rollFromXml (const juce::XmlElement& e)
{
    Roll r;
    r.seed    = readIndex (e, "seed", minSeed, minSeed, maxSeed);
    r.density = readShare (e, "density", 0.5f);
    r.length  = readShare (e, "length", 0.35f);
    r.slide   = readShare (e, "slide", 0.25f);
    r.swing   = readShare (e, "swing", 0.0f);
    r.key     = readIndex (e, "key", 0, 0, 11);
    r.scale   = readIndex (e, "scale", 0, 0, 5);
    r.octave  = readIndex (e, "octave", 1, 0, 3);
    r.range   = readIndex (e, "range", 1, 0, 2);
    r.bars    = readIndex (e, "bars", 1, 0, 2);

    const auto genre = e.getStringAttribute ("genre", "techhouse");
    r.genre = genreId (genreIndexFromId (genre.toRawUTF8()));

    r.saved = hasAttribute (e, "saved") ? truncateToInt64 (readFiniteDouble (e.getStringAttribute ("saved"), 0.0), 0) : 0;
    return r;
}

std::unique_ptr<juce::XmlElement> RollStore::createDocument (const std::vector<Roll>& rolls)
{
    auto root = std::make_unique<juce::XmlElement> ("ZaboRolls");
    root->setAttribute ("version", 1);

    for (const auto& r : rolls)
    {
        auto* e = root->createNewChildElement ("Roll");
        e->setAttribute ("seed", r.seed);
        e->setAttribute ("density", (double) r.density);
        e->setAttribute ("length", (double) r.length);
        e->setAttribute ("slide", (double) r.slide);
        e->setAttribute ("swing", (double) r.swing);
        e->setAttribute ("key", r.key);
        e->setAttribute ("scale", r.scale);
        e->setAttribute ("octave", r.octave);
        e->setAttribute ("range", r.range);
        e->setAttribute ("bars", r.bars);
        e->setAttribute ("genre", r.genre);
        e->setAttribute ("saved", (double) r.saved);
    }

    return root;
}

//==============================================================================
void RollStore::load()
{
    saved.clear();
    readOnly = false;

    auto contents = readFile (getRollsFile());

    if (contents.status == FileStatus::newer)
        readOnly = true;
    else if (contents.status == FileStatus::ok)
        saved = std::move (contents.rolls);
}

juce::File RollStore::resolveLinks (const juce::File& file)
{
    auto target = file;

    for (int i = 0; i < 16 && target.isSymbolicLink(); ++i)
        target = target.getLinkedTarget();

    return target;
}

bool RollStore::writeFileChecked (const juce::File& target, const juce::File& tempFile,
                                  const void* data, size_t numBytes, juce::String& error)
{
    const auto tempPath = tempFile.getFullPathName();
    const int fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);

    if (fd < 0)
    {
        error = fileErrorText (errno);
        return false;
    }

    struct stat info {};
    bool ok = closeAfterWriting (fd, writeAll (fd, data, numBytes, error), error);

    if (ok && (::stat (tempPath.toRawUTF8(), &info) != 0 || (size_t) info.st_size != numBytes))
    {
        error = "the written file came out short";
        ok = false;
    }

    if (ok)
    {
        const auto targetPath = target.getFullPathName();

        // An empty folder in place of the file gives way to it; one that holds anything stays.
        if (target.isDirectory() && ! target.isSymbolicLink())
            ::rmdir (targetPath.toRawUTF8());

        if (::rename (tempPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
        {
            error = fileErrorText (errno);
            ok = false;
        }
    }

    if (! ok)
        ::unlink (tempPath.toRawUTF8());

    return ok;
}

bool RollStore::copyFileChecked (const juce::File& source, const juce::File& destination, juce::String& error)
{
    int64_t size = 0;
    const int in = openRegularFile (source.getFullPathName().toRawUTF8(), size);

    if (in < 0)
    {
        error = fileErrorText (errno);
        return false;
    }

    const auto destinationPath = destination.getFullPathName();
    const int out = ::open (destinationPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (out < 0)
    {
        error = fileErrorText (errno);
        ::close (in);
        return false;
    }

    bool ok = true;
    char buffer[65536];

    for (;;)
    {
        const auto n = ::read (in, buffer, sizeof (buffer));

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            error = fileErrorText (errno);
            ok = false;
            break;
        }

        if (n == 0 || ! (ok = writeAll (out, buffer, (size_t) n, error)))
            break;
    }

    ::close (in);

    ok = closeAfterWriting (out, ok, error);

    if (! ok)
        ::unlink (destinationPath.toRawUTF8());

    return ok;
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

bool RollStore::apply (std::vector<Roll>& list, const Change& c, juce::int64 now)
{
    if (c.add)
    {
        if (std::find (list.begin(), list.end(), c.roll) != list.end())
            return false;

        auto copy = c.roll;
        copy.saved = now;
        list.insert (list.begin(), copy);

        if ((int) list.size() > maxSaved)
            list.resize ((size_t) maxSaved);

        return true;
    }

    const auto before = list.size();
    eraseEqual (list, c.roll);
    return list.size() != before;
}

RollStore::Outcome RollStore::flush (bool rewrite)
{
    if (readOnly)
    {
        pending.clear();
        return Outcome::sessionOnly;
    }

    const auto file = getRollsFile();
    const auto folder = file.getParentDirectory();
    makeFolder (folder);

    const UserFileLock lock (file.getSiblingFile (lockFileName), lockWaitMs);
    const auto lockState = lock.getState();
    const auto nowCounter = juce::Time::getMillisecondCounter();

    if (lockState == UserFileLock::State::busy)
    {
        // Another program is writing: the change waits and is tried again shortly.
        if (busySince == 0)
            busySince = nowCounter;

        if (! busyTold && nowCounter - busySince >= busyTellMs)
        {
            busyTold = true;
            tell ("Saved rolls could not be written yet: another program has kept "
                  + file.getSiblingFile (lockFileName).getFullPathName()
                  + " locked for a while. ZABO keeps your changes and keeps trying.");
        }

        retryAt = nowCounter + busyRetryMs;
        return Outcome::waiting;
    }

    busySince = 0;
    busyTold = false;

    auto fail = [this, &file] (const juce::String& why)
    {
        if (! failureTold)
        {
            failureTold = true;
            tell ("Saved rolls could not be written to " + file.getFullPathName() + ": " + why
                  + ". ZABO keeps your changes while it runs and tries again later.");
        }

        retryAt = juce::Time::getMillisecondCounter() + failedRetryMs;
        return Outcome::failed;
    };

    if (! folder.isDirectory())
        return fail ("its folder " + folder.getFullPathName() + " could not be made");

    if (lockState == UserFileLock::State::failed)
        return fail ("the lock file " + file.getSiblingFile (lockFileName).getFullPathName()
                     + " cannot be used (it must be a file of your own)");

    // Without locks (a network folder mounted without them) the file is still written, through a
    // temporary file of this process's own.
    const bool locked = lockState == UserFileLock::State::locked;
    const auto target = resolveLinks (file);

    if (locked)
    {
        // Temporary files that a write killed midway left behind (this version's and the ones
        // earlier versions named after the file) are removed while no other writer can be busy.
        for (const auto& stale : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "rolls_temp*.xml"))
            if (! stale.isSymbolicLink())
                stale.deleteFile();
    }

    const auto tempFile = target.getSiblingFile (target.getFileName()
                                                 + (locked ? juce::String (".tmp")
                                                           : ".tmp-" + juce::String ((int) ::getpid())));

    auto onDisk = readFile (file);

    if (onDisk.status == FileStatus::newer)
    {
        // A newer version wrote the file since this one read it: leave it alone from now on.
        readOnly = true;
        pending.clear();
        return Outcome::sessionOnly;
    }

    // The changes apply to what is on disk; when there is nothing readable there, to this
    // instance's own list (which holds them already), so no roll this instance knows of is lost.
    const bool fromDisk = onDisk.status == FileStatus::ok;
    auto list = fromDisk ? std::move (onDisk.rolls) : saved;

    // The waiting additions are made again below, stamped with the time of this write.
    if (! fromDisk)
        for (const auto& c : pending)
            if (c.add)
                eraseEqual (list, c.roll);

    bool changed = rewrite || (! fromDisk && memoryChanged);
    const auto now = juce::Time::currentTimeMillis();   // taken under the lock: saved times stay in order

    for (const auto& c : pending)
        changed = apply (list, c, now) || changed;

    if ((int) list.size() > maxSaved)
    {
        list.resize ((size_t) maxSaved);
        changed = true;
    }

    juce::File setAside;

    if (changed && onDisk.status == FileStatus::unreadable)
    {
        // Keep what cannot be read before replacing it; if it cannot be kept, do not replace it.
        setAside = file.getSiblingFile ("rolls.xml.bak").getNonexistentSibling();
        juce::String error;

        if (! copyFileChecked (file, setAside, error))
            return fail ("the unreadable file could not be set aside (" + error + ")");
    }

    if (changed)
    {
        juce::MemoryOutputStream out;
        createDocument (list)->writeTo (out);
        juce::String error;

        if (! writeFileChecked (target, tempFile, out.getData(), out.getDataSize(), error))
        {
            if (setAside != juce::File())
                setAside.deleteFile();

            return fail (error);
        }
    }

    if (setAside != juce::File())
        tell ("The saved rolls file " + file.getFullPathName() + " could not be read. It was set aside as "
              + setAside.getFullPathName() + " and a new one was written.");

    saved = std::move (list);
    pending.clear();
    memoryChanged = false;
    failureTold = false;
    return Outcome::written;
}

bool RollStore::change (bool add, const Roll& roll)
{
    auto before = saved;
    Change c { add, roll };

    // The list shows the change at once, whatever becomes of the write.
    if (apply (saved, c, juce::Time::currentTimeMillis()))
        memoryChanged = true;

    if (! readOnly)
        pending.push_back (c);

    return flushAndNotify (std::move (before), false) == Outcome::written;
}

RollStore::Outcome RollStore::flushAndNotify (std::vector<Roll> before, bool rewrite)
{
    const auto outcome = flush (rewrite);

    if (saved != before && onChange)
        onChange();

    return outcome;
}

bool RollStore::retryPendingChanges()
{
    if (pending.empty())
        return true;

    if ((juce::int32) (juce::Time::getMillisecondCounter() - retryAt) < 0)
        return false;

    const auto outcome = flushAndNotify (saved, false);
    return outcome == Outcome::written || pending.empty();
}

bool RollStore::save()
{
    if (readOnly)
        return false;

    return flushAndNotify (saved, true) == Outcome::written;
}

bool RollStore::addSaved (const Roll& roll)
{
    return change (true, roll);
}

bool RollStore::removeSavedAt (int index)
{
    if (index < 0 || index >= (int) saved.size())
        return true;

    return change (false, saved[(size_t) index]);
}

bool RollStore::removeSaved (const Roll& roll)
{
    return change (false, roll);
}

bool RollStore::isSaved (const Roll& roll) const
{
    return std::find (saved.begin(), saved.end(), roll) != saved.end();
}

juce::String RollStore::keyScaleText (const Roll& roll)
{
    return juce::String (noteName (((roll.key % 12) + 12) % 12)) + " "
         + juce::String (scaleDisplayName (roll.scale)).toUpperCase();
}

//==============================================================================
void RollStore::pushHistory (const Roll& roll)
{
    if (cursor >= 0 && cursor + 1 < (int) history.size())
        history.erase (history.begin() + cursor + 1, history.end());

    history.push_back (roll);

    if ((int) history.size() > maxHistory)
        history.erase (history.begin(), history.end() - maxHistory);

    cursor = (int) history.size() - 1;
}

void RollStore::replaceCurrent (const Roll& roll)
{
    if (cursor >= 0 && cursor < (int) history.size())
        history[(size_t) cursor] = roll;
}

const Roll* RollStore::goBack (const Roll& current)
{
    if (cursor < 1)
        return nullptr;

    replaceCurrent (current);
    --cursor;
    return &history[(size_t) cursor];
}

const Roll* RollStore::goForward (const Roll& current)
{
    if (! canGoForward())
        return nullptr;

    replaceCurrent (current);
    ++cursor;
    return &history[(size_t) cursor];
}

} // namespace zabo
