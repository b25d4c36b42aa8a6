#pragma once

// The timed events both engines build for an audio block, and the one way to add to their lists.

#include <cstdint>
#include <vector>

namespace zabo
{

/** One timed note event inside one audio block (preview voice or live MIDI output). */
struct NoteEvent
{
    int32_t sampleOffset = 0;   // sample of the block at which the event takes effect
    bool noteOn = false;
    int32_t pitch = 0;
    float velocity = 1.0f;      // velocity / 127 for a note-on, 1.0 for a note-off
    bool slide = false;         // glides from the sounding note (note-ons only)
};

/** Appends to an event list whose room was reserved up front. Growing it would allocate on the
    audio thread, so an event that finds the list full is dropped instead (false). */
template <typename Event>
bool appendBounded (std::vector<Event>& list, const Event& event) noexcept
{
    if (list.size() >= list.capacity())
        return false;

    list.push_back (event);
    return true;
}

} // namespace zabo
