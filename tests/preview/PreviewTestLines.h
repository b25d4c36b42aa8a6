#pragma once

// Small builders for the lines the preview tests play.

#include "generator/GeneratorTypes.h"
#include "support/TestNotes.h"

#include <initializer_list>

namespace zabo::test
{

inline Pattern line (int bars, std::initializer_list<GeneratedNote> notes)
{
    Pattern p;
    p.bars = bars;
    p.lengthTicks = bars * ticksPerBar;
    p.notes = notes;
    return p;
}

/** A note on every sixteenth of a line, each 120 ticks long. */
inline Pattern everyStepLine (int bars)
{
    Pattern p = line (bars, {});

    for (int i = 0; i < bars * stepsPerBar; ++i)
        p.notes.push_back (note (i * ticksPerStep, 120, 36 + i % 12));

    return p;
}

} // namespace zabo::test
