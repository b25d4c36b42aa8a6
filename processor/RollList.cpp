#include "RollList.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace zabo
{

bool RollList::apply (const RollChange& c, juce::int64 savedAt)
{
    if (c.add)
    {
        const auto index = indexOf (c.roll);

        if (index >= 0)
        {
            // Saved already: only a newer change to it moves its time on, so that an older
            // removal that arrives later cannot undo it.
            if (c.at <= changedAt[(size_t) index])
                return false;

            changedAt[(size_t) index] = c.at;
            return ! c.shownDone;
        }

        // Removed since (a removal made at the same moment counts as the later one, except at
        // the bound of times, where the change applied later wins).
        const auto* removal = removalOf (c.roll);

        if (removal != nullptr && (removal->at > c.at || (removal->at == c.at && c.at < latestTime)))
            return false;

        forget (c.roll);

        auto copy = c.roll;
        copy.saved = savedAt;
        rolls.insert (rolls.begin(), copy);
        changedAt.insert (changedAt.begin(), c.at);
        trim();
        return true;
    }

    // Every equal roll goes, unless one of them was saved again after this removal was made.
    bool found = false;
    auto latest = std::numeric_limits<juce::int64>::min();

    for (size_t i = 0; i < rolls.size(); ++i)
    {
        if (rolls[i] == c.roll)
        {
            found = true;
            latest = std::max (latest, changedAt[i]);
        }
    }

    if (! found)
    {
        // Nothing to remove, but an older addition that arrives later must not bring it back: the
        // file must learn of this removal unless it knows of one as late.
        const auto* known = removalOf (c.roll);
        const bool newer = known == nullptr || known->at < c.at;
        remember (c.roll, c.at);
        return newer && ! c.shownDone;
    }

    if (latest > c.at)
        return false;

    for (size_t i = rolls.size(); i-- > 0;)
        if (rolls[i] == c.roll)
            eraseAt (i);

    remember (c.roll, c.at);
    return true;
}

void RollList::orderAsMade (std::vector<RollChange>& changes)
{
    std::stable_sort (changes.begin(), changes.end(), [] (const RollChange& a, const RollChange& b) { return a.at < b.at; });

    // The changes at the bound come last. Of each equal roll's there, the last is kept: sorted by
    // roll rather than each compared with each, so that files of thousands stay quick.
    const auto first = std::lower_bound (changes.begin(), changes.end(), latestTime,
                                         [] (const RollChange& c, juce::int64 at) { return c.at < at; });
    const auto atTheBound = (size_t) (first - changes.begin());

    std::vector<size_t> order (changes.size() - atTheBound);

    for (size_t i = 0; i < order.size(); ++i)
        order[i] = atTheBound + i;

    auto key = [&changes] (size_t i)
    {
        const auto& r = changes[i].roll;
        return std::tie (r.seed, r.density, r.length, r.slide, r.swing, r.key, r.scale, r.octave, r.range, r.bars, r.genre);
    };

    std::stable_sort (order.begin(), order.end(), [&key] (size_t a, size_t b) { return key (a) < key (b); });
    std::vector<bool> overridden (changes.size(), false);

    for (size_t i = 0; i + 1 < order.size(); ++i)
        if (changes[order[i]].roll == changes[order[i + 1]].roll)
            overridden[order[i]] = true;    // a later change to an equal roll follows

    size_t remaining = 0;

    for (size_t i = 0; i < changes.size(); ++i)
        if (! overridden[i])
            changes[remaining++] = std::move (changes[i]);

    changes.resize (remaining);
}

bool RollList::trim()
{
    if (rolls.size() <= (size_t) maxSaved)
        return false;

    rolls.resize ((size_t) maxSaved);
    changedAt.resize ((size_t) maxSaved);
    return true;
}

void RollList::append (const Roll& roll, juce::int64 changed)
{
    rolls.push_back (roll);
    changedAt.push_back (changed);
}

void RollList::appendRemoval (const Roll& roll, juce::int64 at)
{
    for (auto& r : removals)
    {
        if (r.roll == roll)
        {
            r.at = std::max (r.at, at);
            return;
        }
    }

    if (removals.size() < (size_t) maxRemovals)
        removals.push_back ({ roll, at });
}

void RollList::eraseAt (size_t index)
{
    rolls.erase (rolls.begin() + (std::ptrdiff_t) index);
    changedAt.erase (changedAt.begin() + (std::ptrdiff_t) index);
}

juce::int64 RollList::latestChangeTo (const Roll& roll) const
{
    auto latest = std::numeric_limits<juce::int64>::min();

    for (size_t i = 0; i < rolls.size(); ++i)
        if (rolls[i] == roll)
            latest = std::max (latest, changedAt[i]);

    if (const auto* removal = removalOf (roll))
        latest = std::max (latest, removal->at);

    return latest;
}

const RollRemoval* RollList::removalOf (const Roll& roll) const
{
    const auto found = std::find_if (removals.begin(), removals.end(),
                                     [&roll] (const RollRemoval& r) { return r.roll == roll; });
    return found != removals.end() ? &*found : nullptr;
}

int RollList::indexOf (const Roll& roll) const
{
    const auto found = std::find (rolls.begin(), rolls.end(), roll);
    return found != rolls.end() ? (int) (found - rolls.begin()) : -1;
}

void RollList::remember (const Roll& roll, juce::int64 at)
{
    for (const auto& r : removals)
        if (r.roll == roll)
            at = std::max (at, r.at);

    forget (roll);
    auto stored = roll;
    stored.saved = 0;
    removals.insert (removals.begin(), { stored, at });

    if (removals.size() > (size_t) maxRemovals)
        removals.resize ((size_t) maxRemovals);
}

void RollList::forget (const Roll& roll)
{
    removals.erase (std::remove_if (removals.begin(), removals.end(),
                                    [&roll] (const RollRemoval& r) { return r.roll == roll; }),
                    removals.end());
}

} // namespace zabo
