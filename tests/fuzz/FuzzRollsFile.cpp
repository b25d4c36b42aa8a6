// The saved rolls file: any bytes, read as the store reads "rolls.xml", and read again as a file
// of changes that a closing store left beside it (also by its start alone, which must never call
// a file of this version's changes a newer version's, nor the reverse). What both give together
// must hold the rule of the list: the changes taken in once more, in the order made, change nothing
// (also at the bound of kept times, where the change applied later wins); and no time read is
// beyond the times kept (such a time is read as none). Bytes after a
// zero byte (where both readers stop) are read as the file of changes, so one input can give a
// list and changes to apply to it.

#include "processor/RollFileFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
    bool sameList (const zabo::RollList& a, const zabo::RollList& b)
    {
        if (a.rolls != b.rolls || a.changedAt != b.changedAt || a.removals.size() != b.removals.size())
            return false;

        for (size_t i = 0; i < a.rolls.size(); ++i)
            if (a.rolls[i].saved != b.rolls[i].saved)
                return false;

        for (size_t i = 0; i < a.removals.size(); ++i)
            if (! (a.removals[i].roll == b.removals[i].roll) || a.removals[i].at != b.removals[i].at)
                return false;

        return true;
    }

    bool withinKeptTimes (juce::int64 time)
    {
        return time >= -zabo::RollList::latestTime && time <= zabo::RollList::latestTime;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto contents = zabo::rollformat::parseBytes (data, size);

    if (contents.rolls.size() > (size_t) zabo::RollList::maxSaved || contents.changedAt.size() != contents.rolls.size()
        || contents.removals.size() > (size_t) zabo::RollList::maxRemovals)
        __builtin_trap();

    for (size_t i = 0; i < contents.rolls.size(); ++i)
        if (! withinKeptTimes (contents.rolls[i].saved) || ! withinKeptTimes (contents.changedAt[i]))
            __builtin_trap();

    for (const auto& r : contents.removals)
        if (! withinKeptTimes (r.at))
            __builtin_trap();

    // What is read writes back and reads again as the same list: rolls, times and removals.
    if (contents.status == zabo::rollformat::FileStatus::ok)
    {
        juce::MemoryOutputStream out;
        zabo::rollformat::createDocument (contents)->writeTo (out);
        const auto again = zabo::rollformat::parseBytes (out.getData(), out.getDataSize());

        if (again.status != zabo::rollformat::FileStatus::ok || ! sameList (again, contents))
            __builtin_trap();
    }

    // The same bytes, or those after the first zero byte, as a file of changes: what is read
    // writes back and reads again the same.
    if (const auto* zero = static_cast<const uint8_t*> (std::memchr (data, 0, size)))
    {
        size -= (size_t) (zero + 1 - data);
        data = zero + 1;
    }

    std::vector<zabo::RollChange> changes;
    bool newer = false;

    const bool parsed = zabo::rollformat::parseChanges (data, size, changes, newer);
    const auto versionAtStart = zabo::rollformat::changesVersionAtStart (data, size);

    if (versionAtStart.has_value() && ((*versionAtStart > 1 && parsed) || (*versionAtStart <= 1 && newer)))
        __builtin_trap();

    if (parsed)
    {
        if (changes.size() > (size_t) zabo::rollformat::maxChangesPerFile)
            __builtin_trap();

        juce::MemoryOutputStream out;
        zabo::rollformat::createChangesDocument (changes)->writeTo (out);
        std::vector<zabo::RollChange> again;
        bool againNewer = false;

        if (! zabo::rollformat::parseChanges (out.getData(), out.getDataSize(), again, againNewer)
            || again.size() != changes.size())
            __builtin_trap();

        for (size_t i = 0; i < changes.size(); ++i)
            if (again[i].add != changes[i].add || again[i].at != changes[i].at || ! (again[i].roll == changes[i].roll))
                __builtin_trap();

        // Taken in, in the order made, then taken in again (as after a crash before their file
        // went): the second time changes nothing, while the list's bounds drop nothing.
        zabo::RollList::orderAsMade (changes);
        zabo::RollList list = contents;
        auto atABound = [&list]
        {
            return list.rolls.size() >= (size_t) zabo::RollList::maxSaved
                || list.removals.size() >= (size_t) zabo::RollList::maxRemovals;
        };

        bool bounded = atABound();   // a roll cut off, or a removal forgotten, may come back

        for (const auto& c : changes)
        {
            if (! withinKeptTimes (c.at))
                __builtin_trap();

            list.apply (c, 1);
            bounded = bounded || atABound();
        }

        if (list.rolls.size() > (size_t) zabo::RollList::maxSaved || list.changedAt.size() != list.rolls.size()
            || list.removals.size() > (size_t) zabo::RollList::maxRemovals)
            __builtin_trap();

        if (! bounded)
        {
            auto twice = list;
            bool changed = false;

            for (const auto& c : changes)
                changed = twice.apply (c, 2) || changed;

            if (changed || ! sameList (twice, list))
                __builtin_trap();
        }
    }

    return 0;
}
