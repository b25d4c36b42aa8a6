/*
 * Varies a bass line held in a style model. The model's notes are carried so their root lands on
 * the anchor pitch, snapped to the scale and folded into range, and each output bar is then
 * written fresh from the model's histograms, repeated from an earlier output bar, or copied from
 * its source bar with per-note changes whose chances grow with the vary amount. Each random
 * decision takes its own generator, seeded from the seed, a stream and a bar or step index, so one
 * decision never shifts another's draws. Finally, notes are made one per step and turned into
 * ticks with swing, scaled lengths and slides.
 */
#include "VaryGenerator.h"

#include "BasslineGenerator.h"
#include "Vocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zabo
{

namespace
{
    // Takes a 64-bit value so callers can clamp a sum of two int32 values without it overflowing
    // first.
    int32_t clampInt (int64_t v, int32_t lo, int32_t hi) noexcept
    {
        return (int32_t) std::min<int64_t> (std::max<int64_t> (v, lo), hi);
    }

    int32_t barOfStep (int32_t step) noexcept
    {
        // Floors rather than truncates: the non-negative remainder is subtracted first so the
        // division is exact, so step -1 falls in bar -1, not bar 0.
        return (step - (((step % stepsPerBar) + stepsPerBar) % stepsPerBar)) / stepsPerBar;
    }

    int32_t stepInBar (int32_t step) noexcept
    {
        // The remainder is made non-negative, so a negative step still maps into 0..stepsPerBar-1.
        return ((step % stepsPerBar) + stepsPerBar) % stepsPerBar;
    }

    void appendNotes (std::vector<VaryNote>& dest, const std::vector<VaryNote>& source)
    {
        dest.insert (dest.end(), source.begin(), source.end());
    }
}

//==============================================================================
Pcg32 seedVaryGenerator (uint32_t seed, uint32_t stream, uint32_t index) noexcept
{
    const uint32_t shiftedIndex = index + 24375u;   // wraps in 32 bits

    // Each input is multiplied by a different 64-bit constant before the XOR, so seed, stream and
    // index each move every bit of the mix.
    uint64_t x = ((uint64_t) stream * 0xBF58476D1CE4E5B9ULL)
               ^ ((uint64_t) shiftedIndex * 0x94D049BB133111EBULL)
               ^ ((uint64_t) seed * 0x9E3779B97F4A7C15ULL);
    x += 0x9E3779B97F4A7C15ULL;

    // Shift-xor and multiply rounds spread each input bit over the whole word, so neighbouring
    // seeds, streams or indices give unrelated seeds.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x = x ^ (x >> 31);

    // Only the upper 32 bits are kept, and a zero result becomes 1, so the seed handed to Pcg32 is
    // never zero.
    auto u = (uint32_t) (x >> 32);

    if (u == 0)
        u = 1;

    Pcg32 rng;
    rng.seed (u);
    return rng;
}

int32_t rootReferencePitch (const MidiStyleModel& model) noexcept
{
    // Lifts the root's pitch class to its lowest occurrence at or above lowestPitch. For example,
    // root 2 and lowestPitch 40 give (-38 % 12 + 12) % 12 = 10, so the reference is 50.
    const int64_t offset = (((int64_t) model.root - model.lowestPitch) % 12 + 12) % 12;
    return (int32_t) (offset + model.lowestPitch);
}

int32_t nearestScalePitch (int32_t pitch, int32_t anchor, const std::vector<int32_t>& intervals) noexcept
{
    if (intervals.empty())
        return pitch;

    // Candidates are the anchor's octave at or below the pitch plus each interval, and the next
    // root at base + 12. For example, anchor 36, pitch 47 and a minor scale give 46 and 48, both 1
    // away, and 46 is kept.
    const auto octave = (int64_t) std::floor (((double) pitch - (double) anchor) / 12.0) * 12;
    const int64_t base = (int64_t) anchor + octave;

    int64_t best = base + intervals.front();

    auto consider = [&] (int64_t candidate)
    {
        // Strictly nearer only: ties stay with the lower pitch.
        if (std::llabs (candidate - pitch) < std::llabs (best - pitch))
            best = candidate;
    };

    for (size_t i = 1; i < intervals.size(); ++i)
        consider (base + intervals[i]);

    consider (base + 12);
    return (int32_t) best;
}

int32_t foldIntoRange (int32_t pitch, int32_t anchor, int32_t octaves) noexcept
{
    // The kept range is [anchor - 12, anchor + (k + 1) * 12) with k in 1..3. For example, anchor
    // 36 and two octaves give 24..71: 85 folds to 61, 72 to 60 and 10 to 34, and the result is
    // then clamped to MIDI 0..127.
    const int64_t k = std::clamp (octaves, 1, 3);
    const int64_t top = (int64_t) anchor + (k + 1) * 12;
    const int64_t bottom = (int64_t) anchor - 12;
    int64_t p = pitch;

    if (p >= top)
        p = p - 12 - ((p - top) / 12) * 12;

    if (p < bottom)
        p = p + ((bottom - p - 1) / 12) * 12 + 12;

    return clampInt (p, 0, 127);
}

std::vector<int32_t> buildVaryPitchPool (const MidiStyleModel& model, int32_t anchor,
                                         const std::vector<int32_t>& intervals, int32_t octaves)
{
    const auto reference = rootReferencePitch (model);
    std::vector<int32_t> pool;

    // Each model note goes through the same mapping the source line uses, so the pool is exactly
    // the distinct pitches the carried line can hold, in ascending order.
    for (const auto& n : model.notes)
    {
        const auto mapped = foldIntoRange (nearestScalePitch (n.pitch - reference + anchor, anchor, intervals),
                                           anchor, octaves);

        if (std::find (pool.begin(), pool.end(), mapped) == pool.end())
            pool.push_back (mapped);
    }

    std::sort (pool.begin(), pool.end());
    return pool;
}

//==============================================================================
int32_t pickHistogramIndex (Pcg32& rng, const float* weights, int32_t n, int32_t fallback) noexcept
{
    // The model's histograms already sum to 1, so the draw is not scaled by their total.
    float r = rng.nextFloat();

    // If rounding leaves r above zero after the last bin, the caller's fallback is returned
    // instead.
    for (int32_t i = 0; i < n; ++i)
    {
        r -= weights[i];

        if (r <= 0.0f)
            return i;
    }

    return fallback;
}

int32_t pickStyleLength (Pcg32& rng, const MidiStyleModel& model) noexcept
{
    // Skips bin 0, so the result is a length of 1..8 steps. When the draw runs past all eight
    // bins, fallback 1 plus one gives 2.
    return pickHistogramIndex (rng, model.lengthHistogram + 1, 8, 1) + 1;
}

int32_t pickStyleVelocity (Pcg32& rng, const MidiStyleModel& model) noexcept
{
    float r = rng.nextFloat();
    // Starts from the first top velocity, so a draw that runs past the four weights still returns
    // a model velocity.
    int32_t velocity = model.topVelocities[0];

    for (int i = 0; i < 4; ++i)
    {
        r -= model.topVelocityWeights[i];

        if (r <= 0.0f)
        {
            velocity = model.topVelocities[i];
            break;
        }
    }

    return std::clamp (velocity, 1, 127);
}

int32_t pickStylePitch (Pcg32& rng, const MidiStyleModel& model, const std::vector<int32_t>& pool,
                        int32_t previousPitch) noexcept
{
    if (pool.empty())
        return previousPitch;

    // The model's interval shares, spread over the pool by each pitch's distance from the last.
    auto weightOf = [&] (int32_t p)
    {
        // For example, with previous pitch 48, pool pitch 48 takes repeatShare, 43 and 50 each
        // take stepShare / 5, 36 and 60 take octaveShare, and anything six or more semitones away
        // except an octave takes leapShare / 8.
        const auto d = std::llabs ((int64_t) previousPitch - p);
        float w;

        if (d == 0)                 w = model.repeatShare;
        else if (d == 12)           w = model.octaveShare;
        else if (d >= 1 && d <= 5)  w = model.stepShare / 5.0f;
        else                        w = model.leapShare * 0.125f;

        // The floor keeps every pool pitch drawable and the total above zero, even when a share is
        // zero.
        return std::max (w, 0.0001f);
    };

    float total = 0.0f;

    for (auto p : pool)
        total += weightOf (p);

    float r = rng.nextFloat() * total;

    for (auto p : pool)
    {
        r -= weightOf (p);

        if (r <= 0.0f)
            return p;
    }

    // Reached only when rounding leaves the draw unspent. The highest pool pitch is then returned.
    return pool.back();
}

std::vector<VaryNote> writeFreshBar (Pcg32& rng, const MidiStyleModel& model, const std::vector<int32_t>& pool,
                                     int32_t barStartStep, int32_t& lastPitch)
{
    std::vector<VaryNote> notes;

    // The first note of a fresh bar lies on steps 0..8.
    auto s = pickHistogramIndex (rng, model.stepHistogram, 16, 0);

    // A histogram step past 8 is replaced by the downbeat rather than redrawn, so no second draw
    // is spent.
    if (s > 8)
        s = 0;

    for (;;)
    {
        VaryNote note;
        note.step = barStartStep + s;
        note.lengthSteps = pickStyleLength (rng, model);
        // Each pitch is chained from the one before it through lastPitch, which also carries the
        // line into the next bar.
        note.pitch = pickStylePitch (rng, model, pool, lastPitch);
        note.velocity = pickStyleVelocity (rng, model);
        note.slide = false;
        notes.push_back (note);
        lastPitch = note.pitch;

        // Same shifted histogram as lengths: gaps of 1..8 steps. The loop stops once the next gap
        // would reach the bar's end, so at least one note is always written.
        const auto gap = pickHistogramIndex (rng, model.gapHistogram + 1, 8, 1) + 1;

        if (s + gap >= stepsPerBar)
            break;

        s += gap;
    }

    return notes;
}

//==============================================================================
Pattern MidiStyleModel::vary (const GeneratorParams& params, const MidiStyleModel& model, float varyAmount)
{
    // Any bar count other than 1, 2 or 4 becomes 2.
    const int32_t bars = (params.bars == 1 || params.bars == 2 || params.bars == 4) ? params.bars : 2;
    const float v = (varyAmount > 0.0f) ? std::min (varyAmount, 1.0f) : 0.0f;   // NaN counts as 0

    Pattern result;
    result.bars = bars;
    result.lengthTicks = bars * ticksPerBar;
    result.seed = params.seed;

    // Without a loaded model the empty pattern still carries its bar count and length.
    if (! model.loaded || model.notes.empty())
        return result;

    const auto seed = (uint32_t) params.seed;
    const int32_t anchor = clampInt ((int64_t) params.key + params.baseNote, 0, 127);
    const auto& intervals = scaleIntervals (params.scale);
    const int32_t octaves = params.octaves;
    const int32_t modelBars = std::max (model.bars, 1);

    const auto pool = buildVaryPitchPool (model, anchor, intervals, octaves);

    // The source line carried to the anchor: its root, found nearest above its lowest note,
    // lands on the anchor.
    const auto reference = rootReferencePitch (model);
    std::vector<VaryNote> source;
    source.reserve (model.notes.size());

    for (const auto& n : model.notes)
    {
        VaryNote note;
        note.step = n.step;
        note.lengthSteps = n.lengthSteps;
        note.velocity = n.velocity;
        note.slide = false;
        note.pitch = foldIntoRange (nearestScalePitch (n.pitch - reference + anchor, anchor, intervals),
                                    anchor, octaves);
        source.push_back (note);
    }

    // The first pitch in model order starts the chain that fresh bars and the first varied note
    // measure from.
    int32_t lastPitch = source.front().pitch;
    std::vector<VaryNote> out;

    // Zero up to vary 0.55, rising linearly to 1 at vary 1. For example, 0.775 gives 0.5.
    const float freshChance = (v > 0.55f) ? (v - 0.55f) / 0.45f : 0.0f;

    for (int32_t b = 0; b < bars; ++b)
    {
        const int32_t barStart = b * stepsPerBar;
        // Source bars cycle: a two-bar model feeding four bars gives source bars 0, 1, 0, 1.
        const int32_t sourceBar = b % modelBars;

        {
            auto rng = seedVaryGenerator (seed, VaryStream::freshBar, (uint32_t) b);

            if (rng.chance (freshChance))
            {
                appendNotes (out, writeFreshBar (rng, model, pool, barStart, lastPitch));
                // A fresh bar skips both the repeat and the per-note variation.
                continue;
            }
        }

        std::vector<VaryNote> barNotes;

        for (const auto& n : source)
        {
            if (barOfStep (n.step) != sourceBar)
                continue;

            auto copy = n;
            copy.step = stepInBar (n.step) + barStart;
            barNotes.push_back (copy);
        }

        // A bar beyond the model's length may repeat what was written for the same source bar.
        if (b >= modelBars)
        {
            auto rng = seedVaryGenerator (seed, VaryStream::repeatBar, (uint32_t) b);

            // The repeat chance runs from 0.6 at vary 0 down to 0.3 at vary 1. It copies output
            // bar b - modelBars, which may itself have been fresh or varied. If that bar is empty,
            // the source bar is varied instead.
            if (rng.chance ((1.0f - v * 0.5f) * 0.6f))
            {
                std::vector<VaryNote> repeated;

                for (const auto& n : out)
                {
                    if (barOfStep (n.step) != b - modelBars)
                        continue;

                    auto copy = n;
                    copy.step = stepInBar (n.step) + barStart;
                    repeated.push_back (copy);
                }

                if (! repeated.empty())
                {
                    appendNotes (out, repeated);
                    continue;
                }
            }
        }

        std::vector<VaryNote> newNotes;

        for (size_t i = 0; i < barNotes.size(); ++i)
        {
            auto n = barNotes[i];
            // Seeded by the note's absolute step, so a note's draws do not depend on which notes
            // came before it. The order of the chance calls below is fixed, because they share
            // this generator.
            auto rng = seedVaryGenerator (seed, VaryStream::noteVary, (uint32_t) n.step);
            // Pitch choices measure from the previous source pitch, not from whatever that note
            // became.
            const int32_t previous = (i == 0) ? lastPitch : barNotes[i - 1].pitch;

            // Drop chance is v * 0.198. A dropped note draws nothing more.
            if (rng.chance ((v * 0.22f) * 0.9f))
                continue;

            if (rng.chance (v * 0.85f))
                n.velocity = pickStyleVelocity (rng, model);

            if (rng.chance (v * 0.45f))
                n.lengthSteps = pickStyleLength (rng, model);

            if (rng.chance (v * 0.3f))
            {
                const float r = rng.nextFloat();
                // The octave shift is folded back into range, and the pitch pick below may still
                // replace it.
                n.pitch = foldIntoRange (r < 0.5f ? n.pitch + 12 : n.pitch - 12, anchor, octaves);
            }

            if (rng.chance (v * 0.6f))
                n.pitch = pickStylePitch (rng, model, pool, previous);

            if (rng.chance (v * 0.35f))
            {
                const float r1 = rng.nextFloat();
                const float r2 = rng.nextFloat();
                const int32_t s = n.step + (r1 < 0.5f ? 1 : -1) * (r2 >= 0.7f ? 2 : 1);

                // A move out of the bar is not made.
                if (s >= barStart && s < barStart + stepsPerBar)
                    n.step = s;
            }

            newNotes.push_back (n);
        }

        // The chain continues from the last source pitch in the bar, even if that note was dropped
        // or changed.
        if (! barNotes.empty())
            lastPitch = barNotes.back().pitch;

        {
            auto rng = seedVaryGenerator (seed, VaryStream::addedNote, (uint32_t) b);

            if (rng.chance ((v * 0.45f) * 1.1f))
            {
                VaryNote added;
                // The added note may land on any of the sixteen histogram steps. It is discarded
                // if a varied note already holds that step.
                added.step = barStart + pickHistogramIndex (rng, model.stepHistogram, 16, 0);
                added.lengthSteps = pickStyleLength (rng, model);
                added.pitch = pickStylePitch (rng, model, pool, lastPitch);
                added.velocity = pickStyleVelocity (rng, model);
                added.slide = false;

                const bool taken = std::any_of (newNotes.begin(), newNotes.end(),
                                                [&] (const VaryNote& n) { return n.step == added.step; });
                if (! taken)
                    newNotes.push_back (added);
            }
        }

        appendNotes (out, newNotes);
    }

    // One note per step: the lowest pitch wins, of equal pitches the first written.
    std::stable_sort (out.begin(), out.end(), [] (const VaryNote& a, const VaryNote& b)
    {
        if (a.step != b.step)
            return a.step < b.step;

        return a.pitch < b.pitch;
    });

    out.erase (std::unique (out.begin(), out.end(),
                            [] (const VaryNote& a, const VaryNote& b) { return a.step == b.step; }),
               out.end());

    const int32_t swing = BasslineGenerator::swingTicks (params.swing);
    const float lengthAmount = (params.length > 0.0f) ? std::min (params.length, 1.0f) : 0.0f;
    // Scales written lengths by 0.55 at length 0 up to 1.85 at length 1. For example, length 0.5
    // gives 1.2.
    const float lengthScale = lengthAmount * 1.3f + 0.55f;

    result.notes.reserve (out.size());

    for (size_t i = 0; i < out.size(); ++i)
    {
        auto& note = out[i];
        const int32_t startTick = stepToTick (note.step, swing);

        auto length = (int32_t) std::lroundf ((float) ((int64_t) note.lengthSteps * ticksPerStep) * lengthScale);
        length = std::max (length, 120);

        if (i + 1 < out.size())
        {
            auto& next = out[i + 1];
            // Measured in unswung steps, so both the slide test and the cut ignore swing.
            const int32_t gap = (next.step - note.step) * ticksPerStep;   // unswung
            // A slide needs the next note within 480 ticks and a different pitch at most five
            // semitones away.
            const bool candidate = gap <= 480 && next.pitch != note.pitch && std::abs (next.pitch - note.pitch) <= 5;
            auto rng = seedVaryGenerator (seed, VaryStream::noteSlide, (uint32_t) note.step);

            // The slide draw is made only for candidates, from a generator seeded by this note's
            // step.
            if (candidate && rng.chance (params.slide * 0.55f))
            {
                // The later note glides in from this one, which holds on into it.
                next.slide = true;
                length = std::max (length, gap + 120);
            }
            else
            {
                // Without a slide the note ends no later than the next one starts, which may take
                // it below 120 ticks.
                length = std::min (length, gap);
            }
        }

        // Notes are cut at the pattern's end, but never shorter than 15 ticks.
        length = std::min (length, result.lengthTicks - startTick);
        length = std::max (length, 15);

        GeneratedNote g;
        g.startTick = startTick;
        g.lengthTicks = length;
        g.pitch = std::clamp (note.pitch, 0, 127);
        g.velocity = std::clamp (note.velocity, 1, 127);
        g.slide = note.slide;
        g.pinned = false;
        result.notes.push_back (g);
    }

    return result;
}

} // namespace zabo
