#include "processor/FileWriting.h"

#include "generator/FileReading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zabo
{

static int openWithSystemCall (const char* path, int flags, mode_t mode)
{
    return ::open (path, flags, mode);
}

int (*openForWriting) (const char*, int, mode_t) = openWithSystemCall;

static int renameWithSystemCall (const char* from, const char* to)
{
    return ::rename (from, to);
}

int (*renameIntoPlace) (const char*, const char*) = renameWithSystemCall;

bool isDiskFullError (int error) noexcept
{
    return error == ENOSPC || error == EDQUOT;
}

juce::String fileErrorText (int error)
{
    return juce::String (std::strerror (error)).toLowerCase();
}

bool writeAll (int fd, const void* data, size_t numBytes, juce::String& error)
{
    const auto* p = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto n = ::write (fd, p, numBytes);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            error = fileErrorText (n < 0 ? errno : ENOSPC);
            return false;
        }

        p += n;
        numBytes -= (size_t) n;
    }

    return true;
}

static int syncWithSystemCall (int fd)
{
    return ::fsync (fd);
}

int (*syncToDisk) (int) = syncWithSystemCall;

bool syncAndClose (int fd, juce::String& error)
{
    const bool synced = syncToDisk (fd) == 0;
    const int syncError = errno;
    const bool closed = ::close (fd) == 0;

    if (! synced)  { error = fileErrorText (syncError); return false; }
    if (! closed)  { error = fileErrorText (errno); return false; }
    return true;
}

bool closeAfterWriting (int fd, bool written, juce::String& error)
{
    if (written)
        return syncAndClose (fd, error);

    ::close (fd);
    return false;
}

bool syncFolder (const juce::File& folder, juce::String& error)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
    {
        error = fileErrorText (errno);
        return false;
    }

    const bool synced = syncToDisk (fd) == 0 || errno == EINVAL;
    const int syncError = errno;
    ::close (fd);

    if (! synced)
        error = fileErrorText (syncError);

    return synced;
}

juce::String makeFolder (const juce::File& folder)
{
    // JUCE gives up on a parent that another program creates at the same moment (its mkdir then
    // fails with "exists") and never makes the rest, so each level is tried again while the path
    // still lacks a folder.
    juce::String error;

    for (int attempt = 0; attempt < 16 && ! folder.isDirectory(); ++attempt)
        error = folder.createDirectory().getErrorMessage();

    return error;
}

bool isDiskFullText (const juce::String& error)
{
    return error.equalsIgnoreCase (fileErrorText (ENOSPC)) || error.equalsIgnoreCase (fileErrorText (EDQUOT));
}

/** Takes an open file description lock on the whole file without waiting (a write lock needs a
    file open for writing, a read lock one open for reading): false when another description
    holds a lock in the way, or the kernel or the file system keeps no such locks. */
static bool lockWholeFile (int fd, short type)
{
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    return ::fcntl (fd, F_OFD_SETLK, &request) == 0;
}

bool writeFileChecked (const juce::File& target, const juce::File& tempFile,
                       const void* data, size_t numBytes, juce::String& error)
{
    const auto tempPath = tempFile.getFullPathName();
    const int fd = openForWriting (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);

    if (fd < 0)
    {
        error = fileErrorText (errno);
        return false;
    }

    // The temporary file is held from now until it is renamed, so that a clean-up never takes it
    // while it is written (see removeUnlessBeingWritten). The lock lives on a second descriptor of
    // the same open file, which outlasts the checked close below. Where no such lock can be
    // taken, the write goes on: a file that goes before its rename fails it, which is told.
    struct Held
    {
        int fd = -1;
        ~Held()     { if (fd >= 0) ::close (fd); }
    } held;

    if (lockWholeFile (fd, F_WRLCK))
        held.fd = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);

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

        if (renameIntoPlace (tempPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
        {
            error = fileErrorText (errno);
            ::unlink (tempPath.toRawUTF8());
            return false;
        }

        // Until the folder is on the disk, a power cut may bring the old file back.
        return syncFolder (target.getParentDirectory(), error);
    }

    ::unlink (tempPath.toRawUTF8());
    return false;
}

bool removeUnlessBeingWritten (const juce::File& tempFile)
{
    // Opened without following a link, and without blocking (a FIFO in its place never stalls).
    const auto path = tempFile.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    // The read lock is refused while a writer holds its write lock; taken, it keeps any writer
    // from starting on this file until it has gone. The name must still be this file's.
    struct stat opened {}, named {};
    bool removed = false;

    if (lockWholeFile (fd, F_RDLCK) && ::fstat (fd, &opened) == 0 && ::lstat (path.toRawUTF8(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        removed = ::unlink (path.toRawUTF8()) == 0;

    ::close (fd);
    return removed;
}

bool copyFileChecked (const juce::File& source, const juce::File& destination, juce::String& error)
{
    int64_t size = 0;
    const int in = openRegularFile (source.getFullPathName().toRawUTF8(), size);

    if (in < 0)
    {
        error = fileErrorText (errno);
        return false;
    }

    const auto destinationPath = destination.getFullPathName();
    const int out = openForWriting (destinationPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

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

juce::File resolveLinks (const juce::File& file)
{
    auto target = file;

    for (int i = 0; i < 16 && target.isSymbolicLink(); ++i)
        target = target.getLinkedTarget();

    return target;
}

bool readRegularFileChecked (const juce::File& file, int64_t maxBytes, std::vector<uint8_t>& data,
                             juce::String& problem, bool& opened)
{
    // Opened once: what could not be read is told from that same open, for the user.
    int64_t size = 0;
    const int fd = openRegularFile (file.getFullPathName().toRawUTF8(), size);
    opened = fd >= 0;

    if (! opened)
    {
        problem = errno == EINVAL ? juce::String ("it is not a regular file") : fileErrorText (errno);
        return false;
    }

    // Over the cap, also when it grew past it while read, it is not read either.
    data.clear();
    const bool read = readRestOfFile (fd, size, (size_t) maxBytes, data);
    ::close (fd);

    if (! read)
        problem = "it is larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB";

    return read;
}

// More names taken than this means something keeps making them: give up rather than loop.
static constexpr int maxSetAsideNames = 1000;

/** The number-th name a file is set aside under: ".bak" added, "(2)" and up before it. */
static juce::File setAsideName (const juce::File& file, int number)
{
    return file.getSiblingFile (file.getFileName() + (number > 1 ? "(" + juce::String (number) + ")" : juce::String()) + ".bak");
}

juce::File setAsideFileFor (const juce::File& file)
{
    auto candidate = setAsideName (file, 1);

    // A link in the way counts as taken, also a broken one.
    for (int number = 2; number <= maxSetAsideNames && (candidate.exists() || candidate.isSymbolicLink()); ++number)
        candidate = setAsideName (file, number);

    return candidate;
}

/** A rename that never replaces anything at the new path (false with EEXIST when something,
    even a broken link, is there). A file system that cannot rename so (NFS says EINVAL) gets a
    hard link and an unlink, which refuse to replace as well. */
static bool renameWithoutReplacing (const char* from, const char* to, int& error)
{
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;

    error = errno;

    if (error != EINVAL && error != ENOSYS)
        return false;

    if (::link (from, to) != 0)
    {
        error = errno;
        return false;
    }

    if (::unlink (from) == 0)
        return true;

    error = errno;
    ::unlink (to);
    return false;
}

bool moveAside (const juce::File& file, juce::File& setAside, int& error)
{
    const auto from = file.getFullPathName();
    error = EEXIST;

    for (int number = 1; number <= maxSetAsideNames && error == EEXIST; ++number)
    {
        const auto candidate = setAsideName (file, number);

        if (renameWithoutReplacing (from.toRawUTF8(), candidate.getFullPathName().toRawUTF8(), error))
        {
            // The move lasts through a power cut once the folder is on the disk; if it cannot be
            // synced, the file is still where it was or where it went, both of them kept.
            juce::String ignored;
            syncFolder (file.getParentDirectory(), ignored);
            setAside = candidate;
            return true;
        }
    }

    return false;
}

} // namespace zabo
