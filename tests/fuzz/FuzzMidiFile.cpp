// A dropped MIDI file: any bytes go through the same reading and learning as a drop.

#include "MidiStyleModel.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto model = zabo::MidiStyleModel::loadFromData (data, size, "fuzz");

    if (model.loaded && (model.notes.empty() || model.notes.size() > 64))
        __builtin_trap();

    return 0;
}
