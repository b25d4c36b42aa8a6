#include "UserFileLock.h"

#include "processor/FileWriting.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zabo
{

static int setLockWithFcntl (int fd, struct flock* request)
{
    return ::fcntl (fd, F_SETLK, request);
}

int (*UserFileLock::setLockCall) (int, struct flock*) = setLockWithFcntl;

UserFileLock::UserFileLock (const juce::File& lockFile, int timeoutMs)
{
    const int handle = openForWriting (lockFile.getFullPathName().toRawUTF8(),
                                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (handle < 0)
    {
        error = errno;
        return;
    }

    struct stat info {};

    if (::fstat (handle, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::getuid())
    {
        ::close (handle);
        return;
    }

    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (setLockCall (handle, &request) == 0)
        {
            fd = handle;
            state = State::locked;
            return;
        }

        if (errno == ENOLCK)
        {
            state = State::unsupported;
            break;
        }

        if (errno != EACCES && errno != EAGAIN)
            break;

        if (juce::Time::getMillisecondCounter() >= end)
        {
            state = State::busy;
            break;
        }

        juce::Thread::sleep (2);
    }

    ::close (handle);
}

UserFileLock::~UserFileLock()
{
    if (fd >= 0)
        ::close (fd);   // closing the descriptor releases the lock
}

} // namespace zabo
