// The TECH HOUSE writer: one bar of off-beat-leaning sixteenths on a small per-line pitch pool,
// laid out as A, A A' or A A A A', where A' keeps the first half of A and redraws the second.
// Every draw comes from the line's one generator in a fixed order; changing the order or the
// precision of any step changes every saved roll of this genre.

#include "BasslineGenerator.h"
#include "SharedDraws.h"
#include "Vocabulary.h"

#include <algorithm>
#include <cmath>
#include <math.h>

namespace zabo
{

namespace
{
    /** One bar: ascending steps 0..15 and the pitch offset of each. */
    struct BarLine
    {
        std::vector<int32_t> steps;
        std::vector<int32_t> offsets;
    };

    int32_t notesPerBar (float density) noexcept
    {
        return (int32_t) lroundf (std::clamp (density, 0.0f, 1.0f) * 14.0f) + 2;
    }

    float stepWeight (int32_t step) noexcept
    {
        // On the beat, the sixteenth after it, the off-beat eighth, the sixteenth before the next beat.
        static constexpr float byPosition[4] = { 0.22f, 0.45f, 1.0f, 0.62f };
        float w = byPosition[step & 3];

        if (step == 0)
            w *= 0.7f;      // the downbeat belongs to the kick
        else if (step == 14)
            w *= 1.15f;     // push into the next bar

        return w;
    }

    float pitchClassWeight (int32_t offset) noexcept
    {
        static constexpr float byClass[12] = { 1.0f, 0.2f, 0.22f, 0.35f, 0.35f, 0.25f,
                                               0.2f, 0.55f, 0.18f, 0.18f, 0.3f, 0.26f };
        return byClass[((offset % 12) + 12) % 12];
    }

    float octaveLiftWeight (int32_t k) noexcept
    {
        return k == 0 ? 1.0f : (k == 1 ? 0.35f : 0.14f);
    }

    /** Picks up to count distinct steps out of the candidates by their step weights, without
        replacement, and returns them ascending. */
    std::vector<int32_t> pickStepsFrom (Pcg32& rng, std::vector<int32_t> candidates, int32_t count)
    {
        std::vector<float> weights;
        weights.reserve (candidates.size());

        for (auto s : candidates)
            weights.push_back (stepWeight (s));

        std::vector<int32_t> picked;
        const auto wanted = std::min<int32_t> (count, (int32_t) candidates.size());

        for (int32_t n = 0; n < wanted; ++n)
        {
            const int index = pickWeightedIndex (rng, weights);

            if (index < 0)
                break;

            picked.push_back (candidates[(size_t) index]);
            candidates.erase (candidates.begin() + index);
            weights.erase (weights.begin() + index);
        }

        std::sort (picked.begin(), picked.end());   // distinct steps: no ties
        return picked;
    }

    std::vector<int32_t> pickOnsets (Pcg32& rng, int32_t count)
    {
        std::vector<int32_t> candidates;

        for (int32_t s = 0; s < stepsPerBar; ++s)
            candidates.push_back (s);

        return pickStepsFrom (rng, std::move (candidates), count);
    }

    std::vector<int32_t> buildPitchPool (Pcg32& rng, int32_t scale, int32_t octaves)
    {
        const int32_t o = std::clamp (octaves, 1, 3);
        const auto wanted = (size_t) rng.bounded (o == 3 ? 3u : 2u) + 3;

        std::vector<int32_t> chosen { 0 };
        std::vector<int32_t> candidates;
        std::vector<float> weights;

        for (auto interval : scaleIntervals (scale))
        {
            if (interval == 0)
                continue;

            candidates.push_back (interval);
            weights.push_back (pitchClassWeight (interval));
        }

        while (chosen.size() < wanted && ! candidates.empty())
        {
            const int index = pickWeightedIndex (rng, weights);

            if (index < 0)
                break;

            chosen.push_back (candidates[(size_t) index]);
            candidates.erase (candidates.begin() + index);
            weights.erase (weights.begin() + index);
        }

        std::vector<float> liftWeights;

        for (int32_t k = 0; k < o; ++k)
            liftWeights.push_back (octaveLiftWeight (k));

        std::vector<int32_t> pool { 0 };

        for (size_t i = 1; i < chosen.size(); ++i)
        {
            int32_t k = 0;

            if (o > 1)
                k = std::max (0, pickWeightedIndex (rng, liftWeights));

            pool.push_back (chosen[i] + 12 * k);
        }

        const int32_t top = (o - 1) * 12;

        // A wider range should be heard: make sure the pool reaches the top octave.
        if (o > 1 && *std::max_element (pool.begin(), pool.end()) < top)
        {
            if (pool.size() < 2)
            {
                pool.push_back (top);
            }
            else
            {
                const auto j = 1 + (size_t) rng.bounded ((uint32_t) (pool.size() - 1));
                pool[j] = (pool[j] % 12) + top;
            }
        }

        if (o > 1 && rng.nextFloat() < 0.4f)
            pool.push_back (12);

        std::sort (pool.begin(), pool.end());
        pool.erase (std::unique (pool.begin(), pool.end()), pool.end());
        return pool;
    }

    int32_t nextPitchOffset (Pcg32& rng, const std::vector<int32_t>& pool, int32_t previous)
    {
        if (pool.empty())
            return previous;

        // Favour the root and fifth, and small moves over leaps; a repeat gets a small bonus.
        std::vector<float> weights;
        weights.reserve (pool.size());

        for (auto e : pool)
        {
            const float closeness = (e == previous)
                                      ? 1.3f
                                      : 1.0f / ((float) std::abs (e - previous) * 0.16f + 1.0f);
            weights.push_back (powf (pitchClassWeight (e), 0.35f) * closeness);
        }

        const int index = pickWeightedIndex (rng, weights);
        return index < 0 ? previous : pool[(size_t) index];
    }

    void reachTopOctave (Pcg32& rng, BarLine& bar, const std::vector<int32_t>& pool, int32_t top)
    {
        const auto count = bar.offsets.size();

        if (top <= 0 || count < 2 || pool.empty())
            return;

        const int32_t highestInBar = *std::max_element (bar.offsets.begin(), bar.offsets.end());
        const int32_t highestInPool = *std::max_element (pool.begin(), pool.end());

        if (highestInBar >= top || highestInPool < top)
            return;

        // The larger of two draws: never the first note, and later notes are likelier.
        const auto a = rng.bounded ((uint32_t) (count - 1));
        const auto b = rng.bounded ((uint32_t) (count - 1));
        bar.offsets[1 + (size_t) std::max (a, b)] = highestInPool;
    }

    BarLine varyBar (Pcg32& rng, const BarLine& source, const std::vector<int32_t>& pool)
    {
        BarLine bar;
        int32_t previous = 0;   // the last kept offset, or 0 when nothing is kept
        int32_t secondHalf = 0;

        for (size_t i = 0; i < source.steps.size(); ++i)
        {
            if (source.steps[i] < 8)
            {
                bar.steps.push_back (source.steps[i]);
                bar.offsets.push_back (source.offsets[i]);
                previous = source.offsets[i];
            }
            else
            {
                ++secondHalf;
            }
        }

        // An empty second half stays empty, without a draw.
        if (secondHalf == 0)
            return bar;

        const int32_t t = std::clamp (secondHalf + (int32_t) rng.bounded (3) - 1, 1, 8);

        const auto newSteps = pickStepsFrom (rng, { 8, 9, 10, 11, 12, 13, 14, 15 }, t);

        for (auto s : newSteps)
        {
            const int32_t offset = nextPitchOffset (rng, pool, previous);
            bar.steps.push_back (s);
            bar.offsets.push_back (offset);
            previous = offset;
        }

        return bar;
    }

    /** One note of the flattened line before it becomes a GeneratedNote. */
    struct LineNote
    {
        int32_t globalStep = 0;
        int32_t offset = 0;
        int32_t startTick = 0;
        bool slide = false;
    };
}

Pattern BasslineGenerator::writeTechHouse (const GeneratorParams& params)
{
    Pcg32 rng;
    rng.seed ((uint32_t) params.seed);
    const int32_t root = params.baseNote + params.key;

    const auto pool = buildPitchPool (rng, params.scale, params.octaves);

    BarLine a;
    a.steps = pickOnsets (rng, notesPerBar (params.density));

    for (size_t i = 0; i < a.steps.size(); ++i)
        a.offsets.push_back (i == 0 ? 0 : nextPitchOffset (rng, pool, a.offsets.back()));

    reachTopOctave (rng, a, pool, (params.octaves - 1) * 12);

    std::vector<const BarLine*> layout { &a };
    BarLine varied;

    if (params.bars == 2 || params.bars == 4)
    {
        if (params.bars == 4)
            layout.insert (layout.end(), { &a, &a });

        varied = varyBar (rng, a, pool);
        layout.push_back (&varied);
    }

    const int32_t swing = swingTicks (params.swing);
    std::vector<LineNote> line;

    // Bars in order, steps ascending within each: already sorted by global step.
    for (size_t b = 0; b < layout.size(); ++b)
    {
        for (size_t i = 0; i < layout[b]->steps.size(); ++i)
        {
            LineNote n;
            n.globalStep = 16 * (int32_t) b + layout[b]->steps[i];
            n.offset = layout[b]->offsets[i];
            n.startTick = stepToTick (n.globalStep, swing);
            line.push_back (n);
        }
    }

    // Glides only between neighbouring sixteenths of different pitch.
    for (size_t i = 1; i < line.size(); ++i)
        if (line[i].globalStep == line[i - 1].globalStep + 1 && line[i].offset != line[i - 1].offset)
            line[i].slide = rng.chance (params.slide);

    auto pattern = emptyLine (params);
    pattern.notes.reserve (line.size());

    for (size_t i = 0; i < line.size(); ++i)
    {
        const auto& n = line[i];
        const bool hasNext = i + 1 < line.size();
        int32_t gap = 0;
        float factor = 0.62f;
        int32_t length = 0;

        if (hasNext)
        {
            gap = line[i + 1].startTick - n.startTick;

            if (line[i + 1].globalStep == n.globalStep + 1)
                factor = 0.9f;
        }
        else
        {
            gap = pattern.lengthTicks - n.startTick;
        }

        if (hasNext && line[i + 1].slide)
        {
            length = gap + 24;  // legato into the glide
        }
        else
        {
            const double base = std::min (228.0, (double) factor * gap);
            const float r = rng.nextFloat();
            length = (int32_t) std::lround ((double) r * (double) params.length * (gap * 0.98 - base) + base);
        }

        length = std::max (length, 30);
        length = std::min (length, pattern.lengthTicks - n.startTick);
        length = std::max (length, 15);

        const int32_t stepInBar = n.globalStep % 16;
        const bool accent = stepInBar == 0 || stepInBar % 4 == 2;
        const int32_t velocity = std::clamp ((accent ? 106 : 82) + (int32_t) rng.bounded (13), 1, 127);

        GeneratedNote note;
        note.startTick = n.startTick;
        note.lengthTicks = length;
        note.pitch = std::clamp (root + n.offset, 0, 127);
        note.velocity = velocity;
        note.slide = n.slide;
        note.pinned = false;
        pattern.notes.push_back (note);
    }

    return pattern;
}

} // namespace zabo
