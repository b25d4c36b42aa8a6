#pragma once

// Handing a line to the audio thread. publish copies each new line into a slot of a four-slot
// ring and then publishes the slot's index. The audio thread takes the published line only
// through acquire, which claims the slot (and checks that the claim did not race a publication);
// publish never rewrites the published slot nor the claimed one. So however many lines are
// published while the audio thread works on one, its slot is neither torn nor freed under it,
// and it takes no lock. The line counter is incremented after the index is published; the audio
// thread reads the counter first and the line second, so a block that sees a new count always
// plays that new line (or a newer one), never the previous one.

#include "generator/GeneratorTypes.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zabo
{

class PatternRing
{
public:
    static constexpr int size = 4;

    /** Message thread: copies the line into a free slot and publishes it. With sortAndTrim the
        slot's notes are put in order with no note of a pitch overlapping the next one of that
        pitch (what an output that pairs note-ons and note-offs by pitch needs). */
    void publish (const Pattern& line, bool sortAndTrim);

    /** Audio thread: the line published last, claimed so that it stays as it is until the next
        call. Never blocks; it retries only when a line was published between its two reads of
        the index. Read lineCounter before calling this. */
    const Pattern& acquire() noexcept;

    /** Audio thread: the identity of a line taken with acquire. It changes only when a
        publication brings other notes, so the same line published again keeps it. */
    uint32_t lineIdentity (const Pattern& acquired) const noexcept;

    /** One more after every publication. */
    int lineCounter() const noexcept                { return newLineCounter.load (std::memory_order_acquire); }

    int publishedSlot() const noexcept              { return readIndex.load(); }
    int preferredWriteSlot() const noexcept         { return writeIndex.load(); }
    int claimedSlot() const noexcept                { return slotInUse.load(); }
    const Pattern& slot (int index) const noexcept  { return slots[(size_t) index]; }

    /** The slot publish fills next, given the slot it would take, the published slot and the
        slot the audio thread has claimed (-1 for none): never either of the last two. */
    static int chooseWriteSlot (int preferred, int published, int claimed) noexcept;

private:
    std::array<Pattern, size> slots;
    std::atomic<int> readIndex { 0 };               // the slot published last
    std::atomic<int> writeIndex { 1 };              // the slot the next publication prefers
    std::atomic<int> slotInUse { -1 };              // the slot the audio thread has claimed
    std::array<uint32_t, size> slotIdentity {};     // per slot, written with the slot
    uint32_t lastIdentity = 0;                      // message thread: the last identity handed out
    std::atomic<int> newLineCounter { 0 };
};

} // namespace zabo
