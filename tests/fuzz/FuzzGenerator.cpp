// The generator with any field values, with any pins and through the vary generator.

#include "BasslineGenerator.h"
#include "MidiStyleModel.h"

#include <cstring>

namespace
{
    template <typename T>
    T take (const uint8_t*& data, size_t& size)
    {
        T value {};

        if (size >= sizeof (T))
        {
            std::memcpy (&value, data, sizeof (T));
            data += sizeof (T);
            size -= sizeof (T);
        }

        return value;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zabo::GeneratorParams p;
    p.genre    = take<int32_t> (data, size);
    p.density  = take<float> (data, size);
    p.key      = take<int32_t> (data, size);
    p.scale    = take<int32_t> (data, size);
    p.octaves  = take<int32_t> (data, size);
    p.slide    = take<float> (data, size);
    p.bars     = take<int32_t> (data, size);
    p.swing    = take<float> (data, size);
    p.length   = take<float> (data, size);
    p.baseNote = take<int32_t> (data, size);
    p.seed     = take<int32_t> (data, size);
    const auto vary = take<float> (data, size);

    std::vector<zabo::PinnedNote> pins;

    while (size >= 16 && pins.size() < 64)
    {
        zabo::PinnedNote pin;
        pin.step        = take<int32_t> (data, size);
        pin.pitch       = take<int32_t> (data, size);
        pin.velocity    = take<int32_t> (data, size);
        pin.lengthTicks = take<int32_t> (data, size);
        pins.push_back (pin);
    }

    const auto line = zabo::BasslineGenerator::generate (p);
    (void) zabo::BasslineGenerator::applyPins (line, pins, zabo::BasslineGenerator::swingTicks (p.swing));

    // The same settings through the vary generator, with a model read from a state text made of
    // the pins (the restore's path: the notes come in any order and number).
    juce::String text ("2|0|0");

    for (const auto& pin : pins)
        text << "|" << pin.step << "," << pin.lengthTicks << "," << pin.pitch << "," << pin.velocity;

    const auto model = zabo::MidiStyleModel::fromStateText (text, "fuzz");

    if (model.loaded)
        (void) zabo::MidiStyleModel::vary (p, model, vary);

    return 0;
}
