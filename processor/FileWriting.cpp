#include "processor/FileWriting.h"

#include "generator/FileReading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zabo
{

static int openWithSystemCall (const char* path, int flags, mode_t mode)
{
    return ::open (path, flags, mode);
}

int (*openForWriting) (const char*, int, mode_t) = openWithSystemCall;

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

bool syncAndClose (int fd, juce::String& error)
{
    const bool synced = ::fsync (fd) == 0;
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

juce::File setAsideFileFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".bak").getNonexistentSibling();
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
    // More names taken than this means something keeps making them: give up rather than loop.
    constexpr int maxNames = 1000;
    const auto from = file.getFullPathName();
    error = EEXIST;

    for (int number = 1; number <= maxNames && error == EEXIST; ++number)
    {
        const auto name = file.getFileName() + (number > 1 ? "(" + juce::String (number) + ")" : juce::String()) + ".bak";
        const auto candidate = file.getSiblingFile (name);

        if (renameWithoutReplacing (from.toRawUTF8(), candidate.getFullPathName().toRawUTF8(), error))
        {
            setAside = candidate;
            return true;
        }
    }

    return false;
}

} // namespace zabo
