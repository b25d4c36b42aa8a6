#pragma once

// The saved rolls as the store keeps them and as rolls.xml holds them, and how a change applies
// to them. Changes reach the list late and out of order: an instance's change waits while another
// program holds the lock, a closed store leaves its changes beside the list for whoever writes
// next, and a crash may leave a file of changes that was already taken in. So the list remembers,
// for each saved roll, when the latest change to it was made, and for each removed roll when it
// was removed; a change older than that is dropped. The last change made to a roll wins,
// whichever instance writes it and whenever, and a change applied twice changes nothing.
//
// A change's time follows what its instance knows (see RollStore::stampFor): never earlier than
// one millisecond after the latest change to its roll that the instance has seen, so a clock
// that stands behind never makes the user's change older than what their own list shows.

#include "processor/Roll.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace zabo
{

/** A change of the saved list as an instance made it. */
struct RollChange
{
    bool add = true;
    Roll roll;
    juce::int64 at = 0;         // when it was made, in milliseconds since 1970

    /** A change its maker's own list showed done already: an addition of a roll it showed saved,
        a removal of one it did not show. It still counts as the roll's latest change, but does
        not call for a write by itself (it changes nothing the user can see). Not kept in files
        of changes: a change read from one calls for a write whenever it teaches the file
        something. */
    bool shownDone = false;
};

/** A roll that was removed, and when. */
struct RollRemoval
{
    Roll roll;
    juce::int64 at = 0;
};

struct RollList
{
    static constexpr int maxSaved = 512;

    /** The removals remembered, newest first: a change older than the removal of its roll is
        dropped while the removal is remembered. */
    static constexpr int maxRemovals = 512;

    /** Times are kept within -latestTime..latestTime milliseconds: up to the last millisecond of
        the year 9999 (and as far before 1970), beyond any time a real clock shows. Every time a
        store gives (a change's stamp, a saved time, also from a clock beyond them) is kept
        within, and the files read every time within as written, so a time reads back as it was
        given. A time a file holds beyond them (a broken or hostile file) counts as unknown, as a
        missing one does, rather than as the latest time, so that such a file does not put every
        later change to its roll at the bound. A change made when its roll's latest change is already at the
        bound (only a clock or a file beyond any real one gets there) is stamped at the bound, and
        there the change applied later wins, so that no roll is left that can never change. */
    static constexpr juce::int64 latestTime = 253'402'300'799'999;

    std::vector<Roll> rolls;                // newest first, at most maxSaved
    std::vector<juce::int64> changedAt;     // for each roll, when its latest change was made
    std::vector<RollRemoval> removals;      // newest first, at most maxRemovals

    /** Applies a change made at c.at; an addition is stamped with savedAt. True when the list
        changed so that a write must keep it: also a removal that finds nothing to remove but is
        newer than the removal of its roll remembered, so that an older addition arriving later
        is dropped. A change shown done (see RollChange) only sharpens what the list knows of the
        order of changes: it stays in the list, goes out with the next write, and returns false. */
    bool apply (const RollChange& c, juce::int64 savedAt);

    /** One millisecond after the time, within latestTime. */
    static juce::int64 justAfter (juce::int64 time) noexcept     { return time < latestTime ? time + 1 : latestTime; }

    /** The time within the times kept (a clock's, which may be beyond them either way). */
    static juce::int64 kept (juce::int64 time) noexcept          { return juce::jlimit (-latestTime, latestTime, time); }

    /** Puts changes in the order they were made (equal times keep their order), leaving out each
        change at the bound that a later one to an equal roll there overrides: applied, it would
        only be undone again, and changes taken in twice (a crash before their files went) would
        make the list anew. */
    static void orderAsMade (std::vector<RollChange>& changes);

    /** When the latest change to an equal roll that the list knows of was made (its change, or
        its removal remembered); the lowest int64 when it knows of none. */
    juce::int64 latestChangeTo (const Roll& roll) const;

    /** Cuts the list to maxSaved rolls; true when it was longer. */
    bool trim();

    /** Appends a roll read from a file: changed is when its latest change was made (its saved
        time where the file does not say). */
    void append (const Roll& roll, juce::int64 changed);

    /** Remembers a removal read from a file, keeping the newest of equal rolls. */
    void appendRemoval (const Roll& roll, juce::int64 at);

    /** Removes the roll at the index (as a removal made at that time would). */
    void eraseAt (size_t index);

    int indexOf (const Roll& roll) const;

private:
    /** The removal of an equal roll remembered (one at most: remember keeps the newest). */
    const RollRemoval* removalOf (const Roll& roll) const;
    void remember (const Roll& roll, juce::int64 at);
    void forget (const Roll& roll);
};

} // namespace zabo
