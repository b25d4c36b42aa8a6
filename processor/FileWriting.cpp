#include "processor/FileWriting.h"

#include "generator/FileReading.h"

#include <cerrno>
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

} // namespace zabo
