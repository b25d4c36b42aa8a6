#pragma once

// A lock between processes of the same user, held on a lock file in the user's own folder.
// JUCE's InterProcessLock keeps its lock file in the system's shared temporary folder, where
// another user could plant the file first (or a link in its place) and so block or redirect it;
// a lock file beside the data it guards, opened without following links and checked to be this
// user's own regular file, has neither problem.

#include <juce_core/juce_core.h>

#include <fcntl.h>

namespace zabo
{

class UserFileLock
{
public:
    enum class State
    {
        locked,
        busy,           // another process holds it for longer than the time allowed
        unsupported,    // the file system keeps no locks (ENOLCK: a network folder without them)
        failed          // the lock file cannot be opened, or is not this user's regular file
    };

    /** Tries for up to timeoutMs to take the lock on lockFile (created with owner-only access);
        with 0 it tries once and never waits. */
    UserFileLock (const juce::File& lockFile, int timeoutMs);
    ~UserFileLock();

    bool isLocked() const noexcept { return state == State::locked; }
    State getState() const noexcept { return state; }

    /** When failed: the error number of the open that failed (ENOSPC: no room for the lock
        file), or 0 when the file opened but is not this user's regular file. */
    int getError() const noexcept { return error; }

    /** The call that takes the lock (fcntl's F_SETLK); tests replace it to act out file systems
        that keep no locks. */
    static int (*setLockCall) (int fd, struct flock* request);

private:
    int fd = -1;
    int error = 0;
    State state = State::failed;

    JUCE_DECLARE_NON_COPYABLE (UserFileLock)
};

} // namespace zabo
