#pragma once

// A lock between processes of the same user, held on a lock file in the user's own folder.
// JUCE's InterProcessLock keeps its lock file in the system's shared temporary folder, where
// another user could plant the file first (or a link in its place) and so block or redirect it;
// a lock file beside the data it guards, opened without following links and checked to be this
// user's own regular file, has neither problem.

#include <juce_core/juce_core.h>

namespace zabo
{

class UserFileLock
{
public:
    /** Tries for up to timeoutMs to take the lock on lockFile (created with owner-only access). */
    UserFileLock (const juce::File& lockFile, int timeoutMs);
    ~UserFileLock();

    bool isLocked() const noexcept { return fd >= 0; }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (UserFileLock)
};

} // namespace zabo
