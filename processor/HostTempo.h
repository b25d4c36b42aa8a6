#pragma once

// The two tempo rules. Anything that runs on our own clock keeps to a sane range; anything that
// runs on the host's positions must run at the host's own tempo however slow or fast it is, or
// consecutive blocks would not join up.

#include "generator/GeneratorTypes.h"

#include <cmath>

namespace zabo
{

/** The tempo before any host has reported one, and the stand-in for an unusable one. */
constexpr double defaultTempo = 126.0;

/** For our own clock (the standalone preview not following a host) and the tempo written into
    a dragged MIDI file: the host's BPM when it lies within 20..400, else 126. */
inline double boundedHostTempo (double bpm) noexcept
{
    return (bpm >= 20.0 && bpm <= 400.0) ? bpm : defaultTempo;     // NaN fails both tests
}

/** For what runs on the host's positions (the live MIDI output, the preview following a
    playing host): the host's BPM whenever it is finite and above 0, else 126. */
inline double followedHostTempo (double bpm) noexcept
{
    return (std::isfinite (bpm) && bpm > 0.0) ? bpm : defaultTempo;
}

/** Ticks (960 per quarter note) that one sample lasts at the tempo and rate. */
inline double ticksPerSampleFor (double tempo, double sampleRate) noexcept
{
    return (tempo / 60.0) * (double) ticksPerQuarter / sampleRate;
}

} // namespace zabo
