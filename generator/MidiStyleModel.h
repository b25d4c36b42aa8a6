#pragma once

// What the generator learns from a dropped MIDI file.

#include "GeneratorTypes.h"

#include <juce_core/juce_core.h>

namespace zabo
{

class MidiStyleModel
{
public:
    bool loaded = false;
};

} // namespace zabo
