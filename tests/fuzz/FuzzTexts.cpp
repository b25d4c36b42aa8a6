// The style model's and the pins' text forms: any text reads without harm, and what is read
// writes back to a text that reads the same.

#include "BasslineGenerator.h"
#include "MidiStyleModel.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    const auto model = zabo::MidiStyleModel::fromStateText (text, "fuzz");

    if (model.notes.size() > 64)
        __builtin_trap();

    const auto modelAgain = zabo::MidiStyleModel::fromStateText (zabo::MidiStyleModel::toStateText (model), "fuzz");

    if (model.loaded && modelAgain.notes != model.notes)
        __builtin_trap();

    const auto pins = zabo::pinsFromStateText (text);

    if (pins.size() > 64 || zabo::pinsFromStateText (zabo::pinsToStateText (pins)) != pins)
        __builtin_trap();

    return 0;
}
