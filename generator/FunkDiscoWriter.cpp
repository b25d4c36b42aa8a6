// The FUNK / DISCO HOUSE writer: busy, melodic lines that walk through the bar in short gaps,
// follow a fixed per-step contour over a pool that spans the octave range, vary their note
// lengths per step and grow into long gaps; bars in the form A B A C.
//
// Every line must come out the same for the same settings (a saved roll stores only the seed),
// so the helpers below draw from the one generator in a fixed order, in single precision.

#include "BasslineGenerator.h"
#include "SharedDraws.h"
#include "Vocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zabo
{

namespace
{

using BarLine = std::vector<BarNote>;

// Weights a candidate interval for the pitch pool. The four listed sizes have their own weight;
// any other size goes by its pitch class, taken with a mathematical modulo so a negative interval
// still lands in 0..11. For example, 7 gives 0.82, and 24, which is not listed, falls back to
// class 0 and gives 0.3.
float funkIntervalWeight (int32_t v) noexcept
{
    switch (v)
    {
        case 0:  return 1.0f;
        case 12: return 0.95f;
        case 17: return 0.35f;
        case 19: return 0.25f;
        default: break;
    }

    static constexpr float byPitchClass[12] = { 0.3f, 0.32f, 0.41f, 0.73f, 0.05f, 1.0f,
                                                0.14f, 0.82f, 0.59f, 0.09f, 0.27f, 0.05f };
    return byPitchClass[((v % 12) + 12) % 12];
}

// Outside steps 0..15 the weight is 0. A landing step whose weight is below 0.3 may be pushed one
// step further in funkPickOnsets.
float funkLandingWeight (int32_t step) noexcept
{
    static constexpr float table[16] = { 0.9f, 0.19f, 0.58f, 0.31f, 0.77f, 0.23f, 0.71f, 0.58f,
                                         0.66f, 0.43f, 0.77f, 0.36f, 0.66f, 0.14f, 1.0f, 0.31f };
    return (step >= 0 && step < 16) ? table[step] : 0.0f;
}

// The offset in semitones the line leans toward at each step. funkNextOffset turns the distance
// from it into a Gaussian factor, exp(-away²/20).
float funkContourTarget (int32_t step) noexcept
{
    static constexpr float table[16] = { 2.9f, 8.7f, 7.0f, 3.9f, 6.1f, 3.5f, 7.9f, 5.7f,
                                         3.4f, 5.7f, 4.1f, 6.2f, 5.7f, 1.7f, 6.6f, 7.8f };
    return (step >= 0 && step < 16) ? table[step] : 0.0f;
}

// Gives 1.0 outside 0..15, so a stray step leaves the length unscaled.
float funkStepLengthFactor (int32_t step) noexcept
{
    static constexpr float table[16] = { 2.14f, 1.55f, 1.63f, 1.41f, 1.99f, 1.33f, 1.46f, 1.4f,
                                         1.74f, 1.44f, 1.84f, 1.9f, 1.92f, 1.43f, 1.58f, 0.87f };
    return (step >= 0 && step < 16) ? table[step] : 1.0f;
}

// How likely a melodic move of this many semitones is, before contour and direction.
float funkIntervalBaseWeight (int32_t size) noexcept
{
    switch (size)
    {
        case 0:  return 0.19f;
        case 1:  return 0.12f;
        case 2:  return 0.13f;
        case 3:  return 0.14f;
        case 4: case 8: case 10: return 0.04f;
        case 5:  return 0.11f;
        case 6: case 14: return 0.03f;
        case 7:  return 0.1f;
        case 9: case 15: return 0.02f;
        case 12: return 0.17f;
        default: return 0.01f;
    }
}

// Note lengths in sixteenth steps that sound musical; anything else snaps to the nearest.
float nearestLengthClass (float x) noexcept
{
    // The factors are in sixteenth steps and are later multiplied by 240 ticks. A tie keeps the
    // earlier class because the test is strict: x = 1.25 is 0.25 from both 1.0 and 1.5 and gives
    // 1.0.
    static constexpr float classes[8] = { 0.5f, 0.75f, 1.0f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f };
    float best = 0.5f;
    float bestDiff = 1e9f;

    for (auto c : classes)
    {
        const float diff = std::fabs (x - c);

        if (diff < bestDiff)
        {
            bestDiff = diff;
            best = c;
        }
    }

    return best;
}

bool contains (const std::vector<int32_t>& list, int32_t value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

// The candidates are the scale's intervals, repeated one octave higher for each further octave of
// the span. The pool size n is round(density × 5) + 0 or 1 + 5, capped at 9. Density 0.5 rounds
// 2.5 up to 3 and so asks for 8 or 9 entries.
std::vector<int32_t> funkBuildPitchPool (Pcg32& rng, const std::vector<int32_t>& intervals, float density, int32_t octaves)
{
    std::vector<int32_t> candidates (intervals.begin(), intervals.end());
    const auto span = std::clamp (octaves, 1, 3);
    const auto firstOctave = candidates.size();

    for (int32_t k = 1; k < span; ++k)
        for (size_t i = 0; i < firstOctave; ++i)
            candidates.push_back (candidates[i] + 12 * k);

    const auto scaled = (int32_t) std::lroundf (std::clamp (density, 0.0f, 1.0f) * 5.0f);
    const auto n = (size_t) std::clamp (scaled + (int32_t) rng.bounded (2) + 5, 4, 9);

    // The octave is always there to jump to, even when the span is a single octave.
    std::vector<int32_t> pool { 0, 12 };

    // Each pass draws one float and takes one candidate not yet in the pool, by roulette over the
    // remaining weights. A pass that rounding leaves without a pick adds nothing. The 60-pass cap
    // and the zero-total break end the loop even when fewer than n candidates exist.
    for (int pass = 0; pass < 60 && pool.size() < n; ++pass)
    {
        float total = 0.0f;

        for (auto c : candidates)
            if (! contains (pool, c))
                total += funkIntervalWeight (c);

        if (total <= 0.0f)
            break;

        float r = rng.nextFloat() * total;

        for (auto c : candidates)
        {
            if (contains (pool, c))
                continue;

            r -= funkIntervalWeight (c);

            if (r <= 0.0f)
            {
                pool.push_back (c);
                break;
            }
        }
    }

    // Sorted, so the pool's front is its lowest entry, which is at most 0 since 0 is always
    // present.
    std::sort (pool.begin(), pool.end());
    return pool;
}

// The first onset is step 0 with chance 0.74, otherwise step 2 or 4. At density 1 the gap weights
// are w1 0.39, w3 0.154 and w4 0.03; at density 0 they are 0.07, 0.352 and 0.114, so fewer notes
// come with longer gaps.
std::vector<int32_t> funkPickOnsets (Pcg32& rng, float density)
{
    const float d = std::clamp (density, 0.0f, 1.0f);
    const float w1 = (d * 1.6f + 0.35f) * 0.2f;
    const float w2 = 0.5f;
    const float w3 = (1.6f - d * 0.9f) * 0.22f;
    const float w4 = (1.9f - d * 1.4f) * 0.06f;
    const float w5 = 0.01f;

    std::vector<int32_t> onsets;

    int32_t s = 0;

    if (rng.nextFloat() >= 0.74f)
        s = 2 + 2 * (int32_t) rng.bounded (2);

    onsets.push_back (s);
    const int32_t first = s;

    // With chance 0.12 the bar is a plain grid from the first onset to step 15: stride 2 with
    // chance 0.7, else 3 or 4.
    if (rng.nextFloat() < 0.12f)
    {
        int32_t stride = 2;

        if (! rng.chance (0.7f))
            stride = rng.chance (0.5f) ? 3 : 4;

        for (int32_t step = first + stride; step < 16; step += stride)
            onsets.push_back (step);

        return onsets;
    }

    // The walk: mostly eighths, more sixteenths with more density; a weak landing step is
    // often pushed one further.
    const float total = w1 + w2 + w3 + w4 + w5;

    // A gap of 5 is what remains once x passes w4, so w5 only widens the total. Every gap is at
    // least 1, so the walk leaves the bar well before the 24-turn cap.
    for (int i = 0; i < 24; ++i)
    {
        float x = rng.nextFloat() * total - w1;
        int32_t gap = 1;

        if (x > 0.0f)
        {
            x -= w2;
            gap = 2;

            if (x > 0.0f)
            {
                x -= w3;
                gap = 3;

                if (x > 0.0f)
                {
                    x -= w4;
                    gap = (x <= 0.0f) ? 4 : 5;
                }
            }
        }

        if (s + gap < 16 && funkLandingWeight (s + gap) < 0.3f && rng.nextFloat() < 0.55f)
            ++gap;

        s += gap;

        if (s >= 16)
            break;

        onsets.push_back (s);
    }

    return onsets;
}

// Each pool entry is weighted by how common its interval is and how close it sits to the contour
// target. Octave leaps are boosted ×4.6, the lowest offset 0 ×2.1, and moves of up to 4 semitones
// that keep the current direction ×8. For example, with prev 0 at step 0, e = 0 gets 0.19 ×
// exp(−8.41/20) × 2.1 ≈ 0.26, while e = 3 gets about 0.14.
int32_t funkNextOffset (Pcg32& rng, const std::vector<int32_t>& pool, int32_t prev, int32_t step, int32_t direction)
{
    const float target = funkContourTarget (step);
    std::vector<float> weights;
    weights.reserve (pool.size());

    for (auto e : pool)
    {
        const auto d = e - prev;
        const float away = (float) e - target;
        float w = funkIntervalBaseWeight (std::abs (d)) * std::exp (-away * away / 20.0f);

        if (d == 12 || d == -12)
            w *= 4.6f;

        if (e == 0)
            w *= 2.1f;

        // Small steps that keep the line moving the way it was going.
        if (direction != 0 && d != 0 && d != 12 && d != -12
            && (d > 0 ? 1 : -1) == direction && std::abs (d) <= 4)
            w *= 8.0f;

        weights.push_back (w);
    }

    const int picked = pickWeightedIndex (rng, weights);

    // When pickWeightedIndex gives no index, the line falls back to the pool's lowest entry, or to
    // 0 for an empty pool.
    if (picked >= 0)
        return pool[(size_t) picked];

    return pool.empty() ? 0 : pool.front();
}

// prev is shared by reference across bars, so each bar starts from the pitch the last one ended
// on. The direction changes only when the pitch does, so a repeated note keeps the line's course.
BarLine funkWriteBar (Pcg32& rng, const std::vector<int32_t>& onsets, const std::vector<int32_t>& pool, int32_t& prev)
{
    BarLine line;
    line.reserve (onsets.size());
    int32_t direction = 0;

    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const auto s = onsets[i];
        int32_t offset = 0;

        // The float is drawn only for a first onset on step 0; the short-circuit keeps the draw
        // order fixed for a given seed.
        if (i == 0 && s == 0 && rng.nextFloat() < 0.62f)
            offset = pool.empty() ? 0 : pool.front();
        else
            offset = funkNextOffset (rng, pool, prev, s, direction);

        if (offset != prev)
        {
            direction = offset > prev ? 1 : -1;
            prev = offset;
        }

        line.push_back ({ s, offset });
    }

    return line;
}

} // namespace

// The draws come in a fixed order: pool, B's rhythm choice, onsets, bars A and B, the C variation
// (drawn only for 4 bars), then a length and a velocity per note, then the ring and clip passes.
Pattern BasslineGenerator::writeFunkDisco (const GeneratorParams& params)
{
    Pcg32 rng;
    rng.seed ((uint32_t) params.seed);

    const auto pool = funkBuildPitchPool (rng, scaleIntervals (params.scale), params.density, params.octaves);

    const bool ownRhythmB = rng.nextFloat() < 0.55f;

    const auto onsetsA = funkPickOnsets (rng, params.density);
    const auto onsetsB = ownRhythmB ? funkPickOnsets (rng, params.density) : onsetsA;

    // B carries on melodically from where A ended.
    int32_t previous = 0;
    const auto lineA = funkWriteBar (rng, onsetsA, pool, previous);
    const auto lineB = funkWriteBar (rng, onsetsB, pool, previous);

    auto lineC = lineB;

    if (params.bars >= 4 && rng.nextFloat() < 0.31f)
    {
        lineC.clear();
        int32_t prev = lineB.empty() ? 0 : lineB.front().offset;

        for (const auto& n : lineB)
        {
            auto offset = n.offset;

            if (rng.nextFloat() < 0.42f)
                offset = funkNextOffset (rng, pool, prev, n.step, 0);

            lineC.push_back ({ n.step, offset });
            prev = offset;
        }
    }

    auto pattern = emptyLine (params);

    const auto swing = swingTicks (params.swing);
    const auto root = params.baseNote + params.key;

    for (int32_t b = 0; b < params.bars; ++b)
    {
        // Bars 0 to 3 read A B A C; two bars give A B and one bar gives A.
        const auto& line = (b % 2 == 0) ? lineA : (b == 3 ? lineC : lineB);

        for (const auto& n : line)
        {
            const float rl = rng.nextFloat();
            // rl scales by 0.525 to 1.475. For example, with length 0.5, step 0 and rl 0.5, x =
            // 1.15 × 2.14 ≈ 2.46, which snaps to 2.5, or 600 ticks.
            const float x = ((rl - 0.5f) * 0.95f + 1.0f)
                          * ((params.length * 0.7f + 0.8f) * funkStepLengthFactor (n.step));
            const auto length = std::max (120, (int32_t) std::lroundf (nearestLengthClass (x) * 240.0f));

            const float rv = rng.nextFloat();
            // Velocity is 118 with chance 0.23, 86 with 0.14, 110 with 0.08, else 100.
            const int32_t velocity = rv < 0.23f ? 118 : rv < 0.37f ? 86 : rv < 0.45f ? 110 : 100;

            GeneratedNote note;
            // The step counts on across bars, so bar 1's step 3 is step 19.
            note.startTick = stepToTick (16 * b + n.step, swing);
            note.lengthTicks = length;
            note.pitch = std::clamp (root + n.offset, 0, 127);
            note.velocity = velocity;
            pattern.notes.push_back (note);
        }
    }

    auto& notes = pattern.notes;
    // The passes below compare each note with the next one and need the notes in start order.
    sortByStart (notes);

    const auto gapAfter = [&notes] (size_t i) { return notes[i + 1].startTick - notes[i].startTick; };

    // Notes before a long rest often ring into it.
    for (size_t i = 0; i + 1 < notes.size(); ++i)
    {
        const auto gap = gapAfter (i);

        // The rest must be at least three steps long. For example, a gap of 960 ticks gives x =
        // 3.2, capped to 3.0, or 720 ticks. A note only ever grows here.
        if (gap >= 720 && rng.nextFloat() < 0.55f)
        {
            const float x = std::min ((float) gap / 240.0f - 0.8f, 3.0f);
            const auto grown = (int32_t) std::lroundf (nearestLengthClass (x) * 240.0f);
            notes[i].lengthTicks = std::max (notes[i].lengthTicks, grown);
        }
    }

    // Notes right before the next one are often clipped short for a funky staccato.
    for (size_t i = 0; i + 1 < notes.size(); ++i)
    {
        if (gapAfter (i) <= 240 && rng.nextFloat() < 0.55f)
            notes[i].lengthTicks = rng.nextFloat() < 0.55f ? 120 : 180;
    }

    // No note runs past the next onset, though it may end exactly on it, and each stays at least 1
    // tick long.
    for (size_t i = 0; i + 1 < notes.size(); ++i)
        notes[i].lengthTicks = std::min (notes[i].lengthTicks, std::max (gapAfter (i), 1));

    closeLine (pattern, rng, params);

    return pattern;
}

} // namespace zabo
