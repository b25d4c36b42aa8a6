// The saved rolls file: any bytes, read as the store reads "rolls.xml".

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

    return 0;
}
