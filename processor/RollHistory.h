#pragma once

// The rolls heard in one instance, behind "Previous roll" and "Next roll": in memory only, with a
// cursor on the current one.

#include "processor/Roll.h"

#include <vector>

namespace zabo
{

class RollHistory
{
public:
    static constexpr int maxEntries = 64;

    /** Drops every entry after the cursor, appends the roll (keeping the newest maxEntries) and
        makes it the current one. */
    void push (const Roll& roll);

    /** The current entry becomes the roll; nothing while the history is empty. */
    void replaceCurrent (const Roll& roll);

    /** The entry before (after) the current one, which becomes current once the current entry has
        been replaced by current; null (and nothing changes) at the start (end). The pointer is
        valid until the history next changes. */
    const Roll* goBack (const Roll& current);
    const Roll* goForward (const Roll& current);

    bool canGoBack() const noexcept       { return cursor > 0; }
    bool canGoForward() const noexcept    { return cursor >= 0 && cursor + 1 < (int) entries.size(); }

    const std::vector<Roll>& getEntries() const noexcept    { return entries; }  // oldest first
    int getCursor() const noexcept                          { return cursor; }   // -1 while empty

private:
    std::vector<Roll> entries;
    int cursor = -1;
};

} // namespace zabo
