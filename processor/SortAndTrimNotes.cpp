#include "SortAndTrimNotes.h"

#include <algorithm>
#include <cstdint>

namespace zabo
{

void sortAndTrimNotes (std::vector<GeneratedNote>& notes)
{
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const GeneratedNote& a, const GeneratedNote& b) { return a.startTick < b.startTick; });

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
