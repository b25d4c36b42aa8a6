#include "FileReading.h"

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

} // namespace zabo
