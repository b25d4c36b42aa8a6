#include "FileReading.h"

#include <cerrno>

#include <unistd.h>

namespace zabo
{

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
