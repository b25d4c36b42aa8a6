#include "RollChangeFiles.h"

#include "processor/FileWriting.h"
#include "processor/RollFileFormat.h"

#include "processor/LockedSet.h"
#include "generator/FileReading.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// The files of changes beside the saved rolls: the changes a store could not write before it
// closed, found, read within a bound, written, and gathered for a write in the order made.

namespace zabo::rollchanges
{

namespace
{
    // What one write reads of the files of changes: every file of them at once (so that their
    // changes apply in the order they were made), up to this many bytes; files beyond wait for
    // the next write. Sixteen full files, far more than sessions ever leave.
    constexpr size_t maxChangesBytesPerWrite = 16 * (size_t) rollformat::maxChangesFileBytes;

    // The start of a file of changes read to learn its version: the declaration and the root's
    // start tag.
    constexpr size_t changesHeadBytes = 4096;

    // How often a file of changes that did not reach its place is written before giving up.
    constexpr int maxWriteAttempts = 4;

    // The latest time a name holds: the most its 15 digits write.
    constexpr juce::int64 latestNameTime = 999'999'999'999'999;

    bool isChangesFileName (const juce::String& name)
    {
        const auto prefixLength = (int) std::strlen (prefix);
        return name.startsWith (prefix) && name.length() > prefixLength
            && name.substring (prefixLength).containsOnly ("0123456789-");
    }

    /** The time a file of changes' name holds (the latest a name holds, for more digits). */
    juce::int64 nameTimeOf (const juce::File& file)
    {
        const auto digits = file.getFileName().fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf ("-", false, false);
        return digits.length() > 15 ? latestNameTime : digits.getLargeIntValue();
    }

    /** The files of changes that a newer version wrote, found once per process and not read
        again while they stay as they are (see keyOf). Bounded: a folder of endless such files
        costs a look at each one's start again. */
    LockedSet<std::string>& newerChangesFiles()
    {
        static LockedSet<std::string> known;
        return known;
    }

    constexpr size_t maxNewerChangesFilesKnown = 4096;

    /** A file as it stands: its path, device, inode, size and modification time. */
    std::string keyOf (const juce::File& file, const struct stat& info)
    {
        return file.getFullPathName().toStdString() + '\n' + std::to_string (info.st_dev) + ':' + std::to_string (info.st_ino)
             + ':' + std::to_string (info.st_size) + ':' + std::to_string (info.st_mtim.tv_sec)
             + '.' + std::to_string (info.st_mtim.tv_nsec);
    }
}

juce::Array<juce::File> findBeside (const juce::File& rollsFile)
{
    juce::Array<juce::File> found;

    for (const auto& f : rollsFile.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                         juce::String (prefix) + "*"))
        if (isChangesFileName (f.getFileName()) && ! f.isSymbolicLink())
            found.add (f);

    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compare (b.getFileName()) < 0; });
    return found;
}

bool writeBeside (const juce::File& rollsFile, const std::vector<RollChange>& changes, juce::String& error)
{
    return writeBeside (rollsFile, changes, error, juce::Time::currentTimeMillis());
}

bool writeBeside (const juce::File& rollsFile, const std::vector<RollChange>& changes, juce::String& error,
                  juce::int64 nameTime)
{
    static std::atomic<int> written { 0 };
    const auto folder = rollsFile.getParentDirectory();
    makeFolder (folder);
    bool allWritten = true;

    for (size_t first = 0; first < changes.size(); first += (size_t) rollformat::maxChangesPerFile)
    {
        const auto end = std::min (changes.size(), first + (size_t) rollformat::maxChangesPerFile);
        const std::vector<RollChange> part (changes.begin() + (std::ptrdiff_t) first, changes.begin() + (std::ptrdiff_t) end);

        juce::MemoryOutputStream out;
        rollformat::createChangesDocument (part)->writeTo (out);

        // The file must reach its place: one whose temporary file went before the rename (taken
        // by a clean-up that could not tell it was being written: a release before this one, or
        // one where no lock could be taken) is written again, under a new name. A write that
        // fails otherwise (a full disk) fails again, so it stops after a few.
        for (int attempt = 1;; ++attempt)
        {
            const auto name = juce::String (prefix)
                            + juce::String (juce::jlimit ((juce::int64) 0, latestNameTime, nameTime)).paddedLeft ('0', 15)
                            + "-" + juce::String ((int) ::getpid()) + "-" + juce::String (++written).paddedLeft ('0', 10);
            const auto target = folder.getChildFile (name);

            if (writeFileChecked (target, target.getSiblingFile (name + ".tmp"), out.getData(), out.getDataSize(), error))
                break;

            if (target.existsAsFile())
            {
                allWritten = false;     // in place, but the folder could not be synced
                break;
            }

            if (attempt == maxWriteAttempts)
                return false;
        }
    }

    return allWritten;
}

Contents readFile (const juce::File& file)
{
    Contents result;
    int64_t size = 0;
    const int fd = openRegularFile (file.getFullPathName().toRawUTF8(), size);

    if (fd < 0)
        return result;

    struct stat info {};
    const auto key = ::fstat (fd, &info) == 0 ? keyOf (file, info) : std::string();

    if (! key.empty() && newerChangesFiles().contains (key))
    {
        ::close (fd);
        result.status = Status::newer;
        return result;
    }

    // Its start tells a newer version's file, however large, without reading the rest.
    std::vector<uint8_t> data (changesHeadBytes);
    data.resize (readUpTo (fd, data.data(), data.size()));
    const auto version = rollformat::changesVersionAtStart (data.data(), data.size());
    bool newer = version.has_value() && *version > 1;

    if (! newer && readRestOfFile (fd, size, (size_t) rollformat::maxChangesFileBytes, data)
          && rollformat::parseChanges (data.data(), data.size(), result.changes, newer))
        result.status = Status::read;

    ::close (fd);
    result.bytesRead = data.size();

    if (newer)
    {
        result.status = Status::newer;

        if (! key.empty())
            newerChangesFiles().insert (key, maxNewerChangesFilesKnown);
    }

    return result;
}

Gathered gather (const juce::File& rollsFile, const std::vector<RollChange>& alsoThese)
{
    Gathered gathered;
    size_t bytesRead = 0;

    for (const auto& f : findBeside (rollsFile))
    {
        if (bytesRead >= maxChangesBytesPerWrite)
        {
            gathered.more = true;
            break;
        }

        auto contents = readFile (f);
        bytesRead += contents.bytesRead;

        if (contents.status == Status::read)
        {
            gathered.changes.insert (gathered.changes.end(), contents.changes.begin(), contents.changes.end());
            gathered.taken.add (f);
            gathered.newestNameTime = std::max (gathered.newestNameTime, nameTimeOf (f));
        }
        else if (contents.status == Status::unreadable)
        {
            gathered.damaged.add (f);   // a newer version's file is left for it
        }
    }

    gathered.changes.insert (gathered.changes.end(), alsoThese.begin(), alsoThese.end());
    RollList::orderAsMade (gathered.changes);
    return gathered;
}

} // namespace zabo::rollchanges
