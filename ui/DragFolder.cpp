#include "DragFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zabo
{

static bool isPrivateDirectory (const struct stat& info)
{
    return S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

/** Opens the entry as a folder, never through a symlink in its place: everything done inside a
    folder of ours goes through such a descriptor, so that swapping the path for a link to
    somewhere else (possible wherever others may write to the temporary folder) changes nothing. */
static int openFolderAt (int parent, const char* path)
{
    return ::openat (parent, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openPrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (path.isEmpty())
        return -1;

    const int fd = openFolderAt (AT_FDCWD, path.toRawUTF8());
    struct stat info {};

    if (fd >= 0 && ::fstat (fd, &info) == 0 && isPrivateDirectory (info))
        return fd;

    if (fd >= 0)
        ::close (fd);

    return -1;
}

bool isPrivateFolder (const juce::File& folder)
{
    const int fd = openPrivateFolder (folder);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}

juce::File chooseDragFolder (const juce::String& runtimeFolder, const juce::File& temporaryFolder)
{
    if (runtimeFolder.startsWithChar ('/'))
    {
        const juce::File runtime (runtimeFolder);

        if (isPrivateFolder (runtime))
            return runtime.getChildFile ("ZABO");
    }

    return temporaryFolder.getChildFile ("ZABO-" + juce::String ((juce::int64) ::getuid()));
}

juce::File getDragFolder()
{
    const auto* runtime = std::getenv ("XDG_RUNTIME_DIR");
    return chooseDragFolder (runtime != nullptr ? juce::String (juce::CharPointer_UTF8 (runtime)) : juce::String(),
                             juce::File::getSpecialLocation (juce::File::tempDirectory));
}

bool prepareDragFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (path.isEmpty())
        return false;

    // mkdir never follows a symlink in the last component: an existing entry of any kind is left
    // as it is and examined below, through a descriptor (so the access narrowed is the folder's).
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    const int fd = openFolderAt (AT_FDCWD, path.toRawUTF8());

    if (fd < 0)
        return false;

    struct stat info {};
    const auto ours = ::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
    const auto narrowed = ours && ((info.st_mode & 077) == 0 || ::fchmod (fd, 0700) == 0);
    const auto usable = narrowed && ::fstat (fd, &info) == 0 && isPrivateDirectory (info);

    ::close (fd);
    return usable;
}

/** A new private folder "ZABO-<uid>-XXXXXX" inside the temporary folder, or an invalid File. */
static juce::File makeFreshDragFolder (const juce::File& temporaryFolder)
{
    const auto pattern = temporaryFolder.getChildFile ("ZABO-" + juce::String ((juce::int64) ::getuid()) + "-XXXXXX")
                             .getFullPathName();

    if (! temporaryFolder.isDirectory() || ! pattern.startsWithChar ('/'))
        return {};

    // mkdtemp makes a new folder of a name nobody can have planted, with owner-only access.
    juce::HeapBlock<char> path (pattern.getNumBytesAsUTF8() + 1, true);
    std::memcpy (path.get(), pattern.toRawUTF8(), pattern.getNumBytesAsUTF8());

    if (::mkdtemp (path.get()) == nullptr)
        return {};

    const juce::File fresh (juce::String (juce::CharPointer_UTF8 (path.get())));
    return isPrivateFolder (fresh) ? fresh : juce::File();
}

juce::File usableDragFolder (const juce::File& preferred, const juce::File& temporaryFolder)
{
    return prepareDragFolder (preferred) ? preferred : makeFreshDragFolder (temporaryFolder);
}

static juce::File& fallbackDragFolder()
{
    static juce::File folder;
    return folder;
}

juce::File getFallbackDragFolder()
{
    return fallbackDragFolder();
}

juce::File getUsableDragFolder()
{
    const auto preferred = getDragFolder();

    if (prepareDragFolder (preferred))
        return preferred;

    auto& fallback = fallbackDragFolder();

    if (fallback != juce::File() && isPrivateFolder (fallback))
        return fallback;

    // The preferred folder was refused just above; it is not tried a second time.
    fallback = makeFreshDragFolder (juce::File::getSpecialLocation (juce::File::tempDirectory));
    return fallback;
}

bool isDragFileName (const juce::String& fileName)
{
    return fileName.startsWith ("ZABO ") && fileName.endsWith (".mid");
}

static juce::int64 modifiedMillis (const struct stat& info)
{
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) (info.st_mtim.tv_nsec / 1000000);
}

static bool isOlderThanAnHour (juce::int64 modified, juce::int64 nowMillis)
{
    return (double) (nowMillis - modified) * 0.001 / 3600.0 > 1.0;
}

/** The entries of the open folder whose names pass the test, each with what fstatat tells of the
    entry itself (never of what a symlink points at). The descriptor stays the caller's. */
static std::vector<std::pair<std::string, struct stat>> entriesNamed (int folder, bool (*nameMatches) (const juce::String&))
{
    std::vector<std::pair<std::string, struct stat>> found;

    // fdopendir takes over the descriptor it is given: a copy, so the caller's stays open.
    const int copy = ::fcntl (folder, F_DUPFD_CLOEXEC, 0);

    if (copy < 0)
        return found;

    auto* dir = ::fdopendir (copy);

    if (dir == nullptr)
    {
        ::close (copy);
        return found;
    }

    while (auto* entry = ::readdir (dir))
    {
        struct stat info {};

        if (nameMatches (juce::String (juce::CharPointer_UTF8 (entry->d_name)))
            && ::fstatat (folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            found.emplace_back (entry->d_name, info);
    }

    ::closedir (dir);
    return found;
}

/** purgeOldDragFiles inside a folder already opened and checked. */
static int purgeOldDragFilesIn (int folder, juce::int64 nowMillis)
{
    int deleted = 0;

    // Names are read and examined first, then removed: unlinking while readdir runs may skip entries.
    for (const auto& [name, info] : entriesNamed (folder, isDragFileName))
        if (S_ISREG (info.st_mode) && info.st_uid == ::getuid() && isOlderThanAnHour (modifiedMillis (info), nowMillis)
            && ::unlinkat (folder, name.c_str(), 0) == 0)
            ++deleted;

    return deleted;
}

int purgeOldDragFiles (const juce::File& folder, juce::int64 nowMillis)
{
    const int fd = openPrivateFolder (folder);

    if (fd < 0)
        return 0;

    const auto deleted = purgeOldDragFilesIn (fd, nowMillis);
    ::close (fd);
    return deleted;
}

bool isFreshDragFolderName (const juce::String& folderName)
{
    // mkdtemp's six characters are letters and digits.
    const auto prefix = "ZABO-" + juce::String ((juce::int64) ::getuid()) + "-";

    return folderName.length() == prefix.length() + 6
        && folderName.startsWith (prefix)
        && folderName.substring (prefix.length()).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

int purgeStaleFreshDragFolders (const juce::File& temporaryFolder, juce::int64 nowMillis, const juce::File& inUse)
{
    // The temporary folder itself is taken as the user named it (it may be a link, as /tmp is on
    // some systems); everything below it is reached through descriptors, never followed.
    const auto temporaryPath = temporaryFolder.getFullPathName();
    const int parent = temporaryPath.isNotEmpty()
                           ? ::open (temporaryPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : -1;

    if (parent < 0)
        return 0;

    int removed = 0;

    for (const auto& [name, entry] : entriesNamed (parent, isFreshDragFolderName))
    {
        // A symlink of our naming is never opened; a folder of somebody else, or one opened to
        // others, is left alone.
        if (! S_ISDIR (entry.st_mode))
            continue;

        const int folder = openFolderAt (parent, name.c_str());

        if (folder < 0)
            continue;

        struct stat info {};

        if (::fstat (folder, &info) == 0 && isPrivateDirectory (info))
        {
            // The folder's own time changes with every file written into it: taken before the
            // purge below changes it.
            const auto idle = isOlderThanAnHour (modifiedMillis (info), nowMillis);

            purgeOldDragFilesIn (folder, nowMillis);

            // Removed only while the entry is still the folder examined here (not one swapped into
            // its place); rmdir removes only an empty folder, whatever appeared in it meanwhile,
            // and never a symlink.
            struct stat current {};

            if (idle && temporaryFolder.getChildFile (juce::String (juce::CharPointer_UTF8 (name.c_str()))) != inUse
                && ::fstatat (parent, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0
                && current.st_dev == info.st_dev && current.st_ino == info.st_ino
                && ::unlinkat (parent, name.c_str(), AT_REMOVEDIR) == 0)
                ++removed;
        }

        ::close (folder);
    }

    ::close (parent);
    return removed;
}

void purgeOldDragFiles()
{
    const auto now = juce::Time::currentTimeMillis();
    purgeOldDragFiles (getDragFolder(), now);

    if (getFallbackDragFolder() != juce::File())
        purgeOldDragFiles (getFallbackDragFolder(), now);

    purgeStaleFreshDragFolders (juce::File::getSpecialLocation (juce::File::tempDirectory), now, getFallbackDragFolder());
}

} // namespace zabo
