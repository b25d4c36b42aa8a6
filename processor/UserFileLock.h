#pragma once

// A lock between processes of the same user, held on a lock file in the user's own folder.
// JUCE's InterProcessLock keeps its lock file in the system's shared temporary folder, where
// another user could plant the file first (or a link in its place) and so block or redirect it;
// a lock file beside the data it guards, opened without following links and checked to be this
// user's own regular file, has neither problem.
//
// It also keeps apart the locks of one process: hosts make and destroy plug-in instances on
// threads of their own, and two instances of one process must not both hold it. A classic
// record lock (F_SETLK) belongs to the whole process, so it takes an open file description lock
// (F_OFD_SETLK), which belongs to this lock alone and conflicts with the classic locks that
// older versions take on the same file. Within the process the lock file's path is claimed
// first, before the file is opened: where the kernel knows no such locks and the classic one is
// taken instead, no other lock of the process then opens and closes the file while this one
// holds it (a close drops the process's classic lock), and where the file system keeps no locks
// at all, the instances of one process still write one at a time.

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
        busy,           // another process, or another lock of this one, holds it for longer than the time allowed
        unsupported,    // the file system keeps no locks (ENOLCK: a network folder without them);
                        // the other locks of this process are kept out all the same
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

    /** The call that takes the lock (fcntl's F_OFD_SETLK, or F_SETLK where the kernel refuses
        that); tests replace it to act out file systems that keep no locks, or kernels without
        open file description locks. */
    static int (*setLockCall) (int fd, struct flock* request);

private:
    int fd = -1;
    int error = 0;
    State state = State::failed;
    juce::String claimedPath;   // this process's claim of the lock file, while held

    JUCE_DECLARE_NON_COPYABLE (UserFileLock)
};

} // namespace zabo
