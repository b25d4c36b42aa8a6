#pragma once

#include <cstdint>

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

} // namespace zabo
