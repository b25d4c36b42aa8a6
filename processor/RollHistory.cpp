/*
 * Keeps the rolls heard in a capped list with a cursor: push drops the forward entries and
 * appends, while goBack and goForward save the caller's current roll over the cursor's entry
 * before stepping.
 */
#include "RollHistory.h"

namespace zabo
{

void RollHistory::push (const Roll& roll)
{
    if (cursor >= 0 && cursor + 1 < (int) entries.size())
        entries.erase (entries.begin() + cursor + 1, entries.end());

    entries.push_back (roll);

    // At 65 entries the oldest is dropped, so the cursor lands on index 63.
    if ((int) entries.size() > maxEntries)
        entries.erase (entries.begin(), entries.end() - maxEntries);

    cursor = (int) entries.size() - 1;
}

void RollHistory::replaceCurrent (const Roll& roll)
{
    if (cursor >= 0 && cursor < (int) entries.size())
        entries[(size_t) cursor] = roll;
}

const Roll* RollHistory::goBack (const Roll& current)
{
    if (cursor < 1)
        return nullptr;

    replaceCurrent (current);
    --cursor;
    return &entries[(size_t) cursor];
}

const Roll* RollHistory::goForward (const Roll& current)
{
    if (! canGoForward())
        return nullptr;

    replaceCurrent (current);
    ++cursor;
    return &entries[(size_t) cursor];
}

} // namespace zabo
