#include "processor/PatternRing.h"

#include "processor/SortAndTrimNotes.h"

#include <algorithm>

namespace zabo
{

namespace
{
    // Whether two lines play the same: the kept-note mark changes how a note looks, not how it sounds.
    bool soundsTheSame (const std::vector<GeneratedNote>& a, const std::vector<GeneratedNote>& b) noexcept
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const GeneratedNote& x, const GeneratedNote& y)
        {
            return x.startTick == y.startTick && x.lengthTicks == y.lengthTicks && x.pitch == y.pitch
                && x.velocity == y.velocity && x.slide == y.slide;
        });
    }
}

int PatternRing::chooseWriteSlot (int preferred, int published, int claimed) noexcept
{
    auto slot = ((preferred % size) + size) % size;

    // Two steps at most: the published and the claimed slot are the only ones to avoid.
    for (int i = 0; i < size; ++i)
    {
        if (slot != published && slot != claimed)
            break;

        slot = (slot + 1) % size;
    }

    return slot;
}

void PatternRing::publish (const Pattern& line, bool sortAndTrim)
{
    // Only this (message) thread stores the two indices, so it reads them relaxed. The claim is
    // read sequentially consistent: paired with the audio thread's claim-then-recheck in
    // acquire, either this load sees its claim, or its recheck sees the index this publication
    // stores after the slot is written (and it then reads the finished slot).
    const auto published = readIndex.load (std::memory_order_relaxed);
    const auto claimed = slotInUse.load (std::memory_order_seq_cst);
    const auto w = chooseWriteSlot (writeIndex.load (std::memory_order_relaxed), published, claimed);

    auto& target = slots[(size_t) w];
    target.notes = line.notes;
    target.bars = line.bars;
    target.lengthTicks = line.lengthTicks;
    target.seed = line.seed;

    if (sortAndTrim)
        sortAndTrimNotes (target.notes);

    // The published slot is never the one being written, so it still holds the line before.
    if (! soundsTheSame (target.notes, slots[(size_t) published].notes))
        ++lastIdentity;

    slotIdentity[(size_t) w] = lastIdentity;
    readIndex.store (w, std::memory_order_seq_cst);
    writeIndex.store ((w + 1) % size, std::memory_order_relaxed);

    // After the index: a block that sees the new count then reads this line or a newer one,
    // never the previous one.
    newLineCounter.fetch_add (1, std::memory_order_seq_cst);
}

uint32_t PatternRing::lineIdentity (const Pattern& acquired) const noexcept
{
    const auto index = &acquired - slots.data();
    return index >= 0 && index < size ? slotIdentity[(size_t) index] : 0;
}

const Pattern& PatternRing::acquire() noexcept
{
    auto index = readIndex.load (std::memory_order_seq_cst);

    for (;;)
    {
        slotInUse.store (index, std::memory_order_seq_cst);

        const auto recheck = readIndex.load (std::memory_order_seq_cst);

        if (recheck == index)
            return slots[(size_t) index];

        index = recheck;
    }
}

} // namespace zabo
