// The saved rolls file: any bytes, read as the store reads "rolls.xml", and read again as a file
// of changes that a closing store left beside it (also by its start alone, which must never call
// a file of this version's changes a newer version's, nor the reverse).

#include "processor/RollStore.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto contents = zabo::RollStore::parseBytes (data, size);

    if (contents.rolls.size() > (size_t) zabo::RollStore::maxSaved)
        __builtin_trap();

    // What is read writes back and reads again as the same rolls.
    if (contents.status == zabo::RollStore::FileStatus::ok)
    {
        juce::MemoryOutputStream out;
        zabo::RollStore::createDocument (contents.rolls)->writeTo (out);
        const auto again = zabo::RollStore::parseBytes (out.getData(), out.getDataSize());

        if (again.rolls != contents.rolls)
            __builtin_trap();
    }

    // The same bytes as a file of changes: what is read writes back and reads again the same.
    std::vector<zabo::RollStore::Change> changes;
    bool newer = false;

    const bool parsed = zabo::RollStore::parseChanges (data, size, changes, newer);
    const auto versionAtStart = zabo::RollStore::changesVersionAtStart (data, size);

    if (versionAtStart.has_value() && ((*versionAtStart > 1 && parsed) || (*versionAtStart <= 1 && newer)))
        __builtin_trap();

    if (parsed)
    {
        if (changes.size() > (size_t) zabo::RollStore::maxChangesPerFile)
            __builtin_trap();

        juce::MemoryOutputStream out;
        zabo::RollStore::createChangesDocument (changes)->writeTo (out);
        std::vector<zabo::RollStore::Change> again;
        bool againNewer = false;

        if (! zabo::RollStore::parseChanges (out.getData(), out.getDataSize(), again, againNewer)
            || again.size() != changes.size())
            __builtin_trap();

        for (size_t i = 0; i < changes.size(); ++i)
            if (again[i].add != changes[i].add || again[i].at != changes[i].at || ! (again[i].roll == changes[i].roll))
                __builtin_trap();
    }

    return 0;
}
