#include "UserFileLock.h"

#include "processor/FileWriting.h"
#include "processor/LockedSet.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zabo
{

namespace
{
    /** The lock files that locks of this process hold (or, without lock support, stand for),
        by path. */
    LockedSet<juce::String>& claims()
    {
        static LockedSet<juce::String> paths;
        return paths;
    }

    int setLockWithFcntl (int fd, struct flock* request)
    {
        request->l_pid = 0;     // as open file description locks require

        if (::fcntl (fd, F_OFD_SETLK, request) == 0)
            return 0;

        // A kernel older than these locks (Linux 3.15) does not know the command: the classic
        // lock, which the claim keeps apart within the process, still excludes other processes.
        if (errno != EINVAL)
            return -1;

        return ::fcntl (fd, F_SETLK, request);
    }
}

int (*UserFileLock::setLockCall) (int, struct flock*) = setLockWithFcntl;

UserFileLock::UserFileLock (const juce::File& lockFile, int timeoutMs)
{
    const auto path = lockFile.getFullPathName();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    // This process's claim comes first, before the file is opened (see the header).
    while (! claims().insert (path))
    {
        if (juce::Time::getMillisecondCounter() >= end)
        {
            state = State::busy;
            return;
        }

        juce::Thread::sleep (2);
    }

    claimedPath = path;
    const int handle = openForWriting (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (handle < 0)
    {
        error = errno;
        claims().erase (std::exchange (claimedPath, {}));
        return;
    }

    struct stat info {};

    if (::fstat (handle, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::getuid())
    {
        ::close (handle);
        claims().erase (std::exchange (claimedPath, {}));
        return;
    }

    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;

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
            // No lock on this file system; the claim keeps the other locks of this process out
            // until this object goes all the same.
            ::close (handle);
            state = State::unsupported;
            return;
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
    claims().erase (std::exchange (claimedPath, {}));
}

UserFileLock::~UserFileLock()
{
    // The descriptor goes first (closing it releases the lock), so that no other lock of this
    // process opens the file while it is still open here.
    if (fd >= 0)
        ::close (fd);

    if (claimedPath.isNotEmpty())
        claims().erase (claimedPath);
}

} // namespace zabo
