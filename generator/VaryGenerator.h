#pragma once

// The helpers of the vary generator, MidiStyleModel::vary: many short-lived random sources, each
// seeded from the line's seed, a stream that names the kind of decision and a bar or a step, so a
// change in one decision never shifts the draws of another.

#include "MidiStyleModel.h"
#include "Pcg32.h"

#include <cstdint>
#include <vector>

namespace zabo
{

/** The working note of the vary generator. */
struct VaryNote
{
    int32_t step        = 0;    // sixteenth step in the output line
    int32_t lengthSteps = 2;
    int32_t pitch       = 48;
    int32_t velocity    = 100;
    bool    slide       = false;
};

/** The streams of seedVaryGenerator: one per kind of decision. */
namespace VaryStream
{
    constexpr uint32_t freshBar  = 20897;   // index: bar number
    constexpr uint32_t repeatBar = 20898;   // index: bar number
    constexpr uint32_t addedNote = 20899;   // index: bar number
    constexpr uint32_t noteVary  = 20900;   // index: the note's output step
    constexpr uint32_t noteSlide = 20901;   // index: the note's step
}

/** A random source for one decision, mixed from the seed, the stream and the index. */
Pcg32 seedVaryGenerator (uint32_t seed, uint32_t stream, uint32_t index) noexcept;

/** The lowest pitch of the model's root pitch class at or above its lowest note. */
int32_t rootReferencePitch (const MidiStyleModel& model) noexcept;

/** The pitch of the scale (around the anchor's octaves) nearest to p; ties go to the lower one. */
int32_t nearestScalePitch (int32_t pitch, int32_t anchor, const std::vector<int32_t>& intervals) noexcept;

/** Folds p by whole octaves into [anchor - 12, anchor + (octaves + 1) * 12), then into 0..127. */
int32_t foldIntoRange (int32_t pitch, int32_t anchor, int32_t octaves) noexcept;

/** Every model pitch carried to the anchor's key and scale and folded into range; ascending,
    without duplicates. */
std::vector<int32_t> buildVaryPitchPool (const MidiStyleModel& model, int32_t anchor,
                                         const std::vector<int32_t>& intervals, int32_t octaves);

/** Always draws once; the first index where the running remainder reaches 0, else fallback. */
int32_t pickHistogramIndex (Pcg32& rng, const float* weights, int32_t n, int32_t fallback) noexcept;

int32_t pickStyleLength (Pcg32& rng, const MidiStyleModel& model) noexcept;
int32_t pickStyleVelocity (Pcg32& rng, const MidiStyleModel& model) noexcept;
int32_t pickStylePitch (Pcg32& rng, const MidiStyleModel& model, const std::vector<int32_t>& pool,
                        int32_t previousPitch) noexcept;

/** One bar written from the model's statistics alone. */
std::vector<VaryNote> writeFreshBar (Pcg32& rng, const MidiStyleModel& model, const std::vector<int32_t>& pool,
                                     int32_t barStartStep, int32_t& lastPitch);

} // namespace zabo
