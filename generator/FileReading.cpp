#include "FileReading.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zabo
{

int openRegularFile (const char* path, int64_t& size) noexcept
{
    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return -1;

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        errno = EINVAL;
        return -1;
    }

    size = (int64_t) info.st_size;
    return fd;
}

size_t readUpTo (int fd, void* buffer, size_t size) noexcept
{
    auto* bytes = static_cast<char*> (buffer);
    size_t numRead = 0;

    while (numRead < size)
    {
        const auto n = ::read (fd, bytes + numRead, size - numRead);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            break;

        numRead += (size_t) n;
    }

    return numRead;
}

bool readRestOfFile (int fd, int64_t size, size_t maxBytes, std::vector<uint8_t>& data)
{
    // Refused before a byte more is read, so something huge answers at once.
    if (size < 0 || (uint64_t) size > maxBytes)
        return false;

    // One byte more than its size tells a file that grew since its size was asked; it is then
    // read on, up to one byte past the cap.
    auto numRead = data.size();
    data.resize (std::max ((size_t) size, numRead) + 1);
    numRead += readUpTo (fd, data.data() + numRead, data.size() - numRead);

    if (numRead == data.size() && data.size() <= maxBytes)
    {
        data.resize (maxBytes + 1);
        numRead += readUpTo (fd, data.data() + numRead, data.size() - numRead);
    }

    data.resize (std::min (numRead, data.size()));
    return numRead <= maxBytes;
}

bool readRegularFile (const char* path, size_t maxBytes, std::vector<uint8_t>& data, bool* opened)
{
    int64_t size = 0;
    const int fd = openRegularFile (path, size);

    if (opened != nullptr)
        *opened = fd >= 0;

    if (fd < 0)
        return false;

    data.clear();
    const bool read = readRestOfFile (fd, size, maxBytes, data);
    ::close (fd);
    return read;
}

} // namespace zabo
