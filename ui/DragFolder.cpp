#include "DragFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zabo
{

static bool lstatPath (const juce::File& path, struct stat& info)
{
    return path.getFullPathName().isNotEmpty()
        && ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0;
}

bool isPrivateFolder (const juce::File& folder)
{
    struct stat info {};

    return lstatPath (folder, info)
        && S_ISDIR (info.st_mode)
        && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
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
    // as it is and examined below.
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat info {};

    if (! lstatPath (folder, info) || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;

    if ((info.st_mode & 077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return false;

    return isPrivateFolder (folder);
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

/** The entries of a folder whose names pass the test, read with readdir so that nothing is
    followed or looked at beyond its name; empty when the folder cannot be opened. */
static juce::Array<juce::File> entriesNamed (const juce::File& folder, bool (*nameMatches) (const juce::String&))
{
    juce::Array<juce::File> found;

    if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (auto* entry = ::readdir (dir))
        {
            const auto name = juce::String (juce::CharPointer_UTF8 (entry->d_name));

            if (nameMatches (name))
                found.add (folder.getChildFile (name));
        }

        ::closedir (dir);
    }

    return found;
}

int purgeOldDragFiles (const juce::File& folder, juce::int64 nowMillis)
{
    if (! isPrivateFolder (folder))
        return 0;

    juce::Array<juce::File> old;

    for (const auto& file : entriesNamed (folder, isDragFileName))
    {
        struct stat info {};

        if (! lstatPath (file, info) || ! S_ISREG (info.st_mode) || info.st_uid != ::getuid())
            continue;

        if (isOlderThanAnHour (modifiedMillis (info), nowMillis))
            old.add (file);
    }

    int deleted = 0;

    for (const auto& file : old)
        if (::unlink (file.getFullPathName().toRawUTF8()) == 0)
            ++deleted;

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
    int removed = 0;

    for (const auto& folder : entriesNamed (temporaryFolder, isFreshDragFolderName))
    {
        // lstat: a symlink of our naming is never followed; a folder of somebody else, or one
        // opened to others, is left alone (isPrivateFolder, checked again by the purge).
        struct stat info {};

        if (! lstatPath (folder, info) || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid()
            || (info.st_mode & 077) != 0)
            continue;

        // The folder's own time changes with every file written into it: taken before the purge
        // below changes it.
        const auto idle = isOlderThanAnHour (modifiedMillis (info), nowMillis);

        purgeOldDragFiles (folder, nowMillis);

        // rmdir removes only an empty folder, whatever appeared in it meanwhile.
        if (idle && folder != inUse && ::rmdir (folder.getFullPathName().toRawUTF8()) == 0)
            ++removed;
    }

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
