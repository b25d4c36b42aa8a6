#include "SortAndTrimNotes.h"

#include <algorithm>
#include <cstdint>

namespace zabo
{

void sortAndTrimNotes (std::vector<GeneratedNote>& notes)
{
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const GeneratedNote& a, const GeneratedNote& b) { return a.startTick < b.startTick; });

    // Two notes of one pitch that start on one tick are one note to a receiver: it would hear a
    // note-on, another note-on and the shorter note's note-off, cutting the longer note off.
    // Keep the longest (the first of equal ones); the notes of one tick are together now.
    const auto isBeaten = [&notes] (size_t i)
    {
        for (size_t j = i; j-- > 0 && notes[j].startTick == notes[i].startTick;)
            if (notes[j].pitch == notes[i].pitch && notes[j].lengthTicks >= notes[i].lengthTicks)
                return true;

        for (size_t j = i + 1; j < notes.size() && notes[j].startTick == notes[i].startTick; ++j)
            if (notes[j].pitch == notes[i].pitch && notes[j].lengthTicks > notes[i].lengthTicks)
                return true;

        return false;
    };

    std::vector<bool> dropped (notes.size(), false);
    bool anyDropped = false;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        dropped[i] = isBeaten (i);
        anyDropped = anyDropped || dropped[i];
    }

    if (anyDropped)
    {
        size_t kept = 0;

        for (size_t i = 0; i < notes.size(); ++i)
            if (! dropped[i])
                notes[kept++] = notes[i];

        notes.resize (kept);
    }

    for (size_t i = 0; i < notes.size(); ++i)
    {
        auto& note = notes[i];

        for (size_t j = i + 1; j < notes.size(); ++j)
        {
            const auto& later = notes[j];

            if (later.pitch != note.pitch)
                continue;

            // 64-bit sums, so no start and length can overflow; the new length is below the old
            // one, so it fits in 32 bits.
            const auto start = (int64_t) note.startTick;

            if ((int64_t) later.startTick < start + (int64_t) note.lengthTicks)
                note.lengthTicks = (int32_t) std::max<int64_t> (1, (int64_t) later.startTick - start - 1);

            break;
        }
    }
}

} // namespace zabo
