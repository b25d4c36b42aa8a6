#pragma once

// Rolls for the tests and benchmarks of the saved rolls: a roll told by its seed alone, the seeds
// of a list in its order, and a file system that keeps no locks.

#include "processor/Roll.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>

namespace zabo::test
{

/** The default roll with this seed. */
inline Roll rollWithSeed (int seed)
{
    Roll r;
    r.seed = seed;
    return r;
}

inline std::vector<int> seedsOf (const std::vector<Roll>& rolls)
{
    std::vector<int> seeds;

    for (const auto& r : rolls)
        seeds.push_back (r.seed);

    return seeds;
}

/** A stand-in for UserFileLock::setLockCall: a file system without locks (a network folder
    mounted without them). */
inline int noFileLocks (int, struct flock*)
{
    errno = ENOLCK;
    return -1;
}

} // namespace zabo::test
