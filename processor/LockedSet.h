#pragma once

// A set shared by every thread of the process, each call made whole under a mutex: for what holds
// for the process as a whole (a lock file one of its locks has claimed, a file already known to
// be a newer version's). Never used on the audio thread.

#include <cstddef>
#include <limits>
#include <mutex>
#include <set>

namespace zabo
{

template <typename Key>
class LockedSet
{
public:
    /** Adds the key; false when it was there already. A set that holds limit keys is emptied
        first: what it remembered is learnt again. */
    bool insert (const Key& key, size_t limit = std::numeric_limits<size_t>::max())
    {
        const std::lock_guard<std::mutex> guard (mutex);

        if (keys.size() >= limit)
            keys.clear();

        return keys.insert (key).second;
    }

    bool contains (const Key& key) const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return keys.count (key) != 0;
    }

    void erase (const Key& key)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        keys.erase (key);
    }

private:
    mutable std::mutex mutex;
    std::set<Key> keys;
};

} // namespace zabo
