#pragma once

// The records that carry a bass line through the whole system: the generator's input, one note,
// a whole line, and a note the user keeps.

#include <cstdint>
#include <vector>

namespace zabo
{

// Time base shared by every part of the system: 960 ticks per quarter note.
constexpr int ticksPerQuarter = 960;
constexpr int ticksPerStep    = 240;    // one sixteenth
constexpr int stepsPerBar     = 16;
constexpr int ticksPerBar     = 3840;   // one bar of 4/4

// The seeds a line can have: the processor keeps its seed, a saved roll's and a typed one in
// this range, and draws new seeds from it.
constexpr int32_t minSeed = 1, maxSeed = 999999;

/** One note of a line. */
struct GeneratedNote
{
    int32_t startTick   = 0;    // from the start of the line, 0 <= startTick < lengthTicks of the line
    int32_t lengthTicks = 0;    // > 0; may run past the next note's start (legato into a slide)
    int32_t pitch       = 0;    // MIDI note 0..127
    int32_t velocity    = 0;    // 1..127
    bool slide  = false;        // glides from the note before it
    bool pinned = false;        // comes from a kept note

    bool operator== (const GeneratedNote& o) const noexcept
    {
        return startTick == o.startTick && lengthTicks == o.lengthTicks && pitch == o.pitch
            && velocity == o.velocity && slide == o.slide && pinned == o.pinned;
    }
    bool operator!= (const GeneratedNote& o) const noexcept { return ! operator== (o); }
};

/** One generated line. */
struct Pattern
{
    std::vector<GeneratedNote> notes;
    int32_t bars        = 1;            // 1, 2 or 4
    int32_t lengthTicks = ticksPerBar;  // bars * 3840
    int32_t seed        = 0;            // the sanitised seed that wrote it

    bool operator== (const Pattern& o) const noexcept
    {
        return bars == o.bars && lengthTicks == o.lengthTicks && seed == o.seed && notes == o.notes;
    }
    bool operator!= (const Pattern& o) const noexcept { return ! operator== (o); }
};

/** The generator's input. The float fields lie in 0..1 once sanitised. */
struct GeneratorParams
{
    int32_t genre    = 0;       // 0..5
    float   density  = 0.5f;
    int32_t key      = 0;       // root pitch class, 0 = C
    int32_t scale    = 0;       // 0..5
    int32_t octaves  = 2;       // octave span 1..3
    float   slide    = 0.25f;
    int32_t bars     = 2;       // 1, 2 or 4
    float   swing    = 0.0f;
    float   length   = 0.35f;
    int32_t baseNote = 48;      // 24, 36, 48 or 60
    int32_t seed     = minSeed; // minSeed..maxSeed

    bool operator== (const GeneratorParams& o) const noexcept
    {
        return genre == o.genre && density == o.density && key == o.key && scale == o.scale
            && octaves == o.octaves && slide == o.slide && bars == o.bars && swing == o.swing
            && length == o.length && baseNote == o.baseNote && seed == o.seed;
    }
    bool operator!= (const GeneratorParams& o) const noexcept { return ! operator== (o); }
};

/** A note the user keeps across regenerations. */
struct PinnedNote
{
    int32_t step        = 0;    // sixteenth step from the start of the line
    int32_t pitch       = 0;
    int32_t velocity    = 100;
    int32_t lengthTicks = 0;    // 0 lets the merge choose the length

    bool operator== (const PinnedNote& o) const noexcept
    {
        return step == o.step && pitch == o.pitch && velocity == o.velocity && lengthTicks == o.lengthTicks;
    }
    bool operator!= (const PinnedNote& o) const noexcept { return ! operator== (o); }
};

/** One onset of a bar: its step (0..15) and its pitch offset above base note + key. */
struct BarNote
{
    int32_t step   = 0;
    int32_t offset = 0;
};

} // namespace zabo
