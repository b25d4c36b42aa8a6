#pragma once

// A note of a line written in one call, for the tables of the tests.

#include "generator/GeneratorTypes.h"

namespace zabo::test
{

inline GeneratedNote note (int32_t start, int32_t length, int32_t pitch, int32_t velocity = 100,
                           bool slide = false, bool pinned = false)
{
    GeneratedNote n;
    n.startTick = start;
    n.lengthTicks = length;
    n.pitch = pitch;
    n.velocity = velocity;
    n.slide = slide;
    n.pinned = pinned;
    return n;
}

} // namespace zabo::test
