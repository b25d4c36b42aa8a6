#pragma once

#include "generator/GeneratorTypes.h"

#include <vector>

namespace zabo
{

/** Puts a line's notes in start order (stable: notes that start together keep their order),
    keeps one note (the longest, the first of equal ones) where notes of one pitch start on one
    tick, and ends every note one tick before the next note of the same pitch begins, so a
    receiver that pairs note-ons and note-offs by pitch never sees a note cut short by its own
    copy. Used by the plug-in's live MIDI output (every published line) and the dragged-file
    writer. */
void sortAndTrimNotes (std::vector<GeneratedNote>& notes);

} // namespace zabo
