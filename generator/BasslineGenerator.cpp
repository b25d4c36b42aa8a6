#include "BasslineGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zabo
{

namespace
{
    // A value that is not above zero (NaN included) becomes 0, then at most 1.
    float unitRange (float value) noexcept
    {
        if (! (value > 0.0f))
            return 0.0f;

        return std::min (value, 1.0f);
    }
}

GeneratorParams BasslineGenerator::sanitise (const GeneratorParams& params) noexcept
{
    auto p = params;

    p.density = unitRange (p.density);
    p.slide   = unitRange (p.slide);
    p.swing   = unitRange (p.swing);
    p.length  = unitRange (p.length);

    p.octaves = std::clamp (p.octaves, 1, 3);

    // Mathematical modulo, so a key one below C is B.
    p.key = ((p.key % 12) + 12) % 12;

    p.baseNote = std::clamp (p.baseNote, 0, 96);

    if (p.bars != 1 && p.bars != 2 && p.bars != 4)
        p.bars = 2;

    if (p.scale < 0 || p.scale > 5)
        p.scale = 0;

    // Only 0 is mended here; the 1..999999 range is kept by the processor.
    if (p.seed == 0)
        p.seed = 1;

    if (p.genre < 0 || p.genre > 5)
        p.genre = 0;

    return p;
}

Pattern BasslineGenerator::generate (const GeneratorParams& params)
{
    const auto p = sanitise (params);

    switch (p.genre)
    {
        case 1:  return writeLatinTechHouse (p);
        case 2:  return writeMinDeepTech (p);
        case 3:  return writeMinimalBass (p);
        case 4:  return writeFunkDisco (p);
        case 5:  return writeUkGarage (p);
        default: return writeTechHouse (p);
    }
}

int32_t BasslineGenerator::swingTicks (float swing) noexcept
{
    // Double precision, halves away from zero: a swing of 1/64 is 2.5 ticks and gives 3.
    const double amount = (swing > 0.0f) ? std::min ((double) swing, 1.0) : 0.0;
    return (int32_t) std::lround (160.0 * amount);
}

void addSlides (std::vector<GeneratedNote>& notes, Pcg32& rng, float slide, int32_t swingTicks)
{
    // Wide arithmetic: the list is public input, and a gap between far-apart ticks must not wrap.
    const int64_t shortGap = (int64_t) ticksPerStep - swingTicks;
    const int64_t longGap  = (int64_t) ticksPerStep + swingTicks;

    for (size_t i = 1; i < notes.size(); ++i)
    {
        auto& previous = notes[i - 1];
        auto& current  = notes[i];

        const int64_t d = (int64_t) current.startTick - previous.startTick;

        // One swung sixteenth apart (even step to the odd one after it, or odd to the next even).
        const bool candidate = (d == longGap || d == shortGap) && current.pitch != previous.pitch;

        if (! candidate || ! rng.chance (slide))
            continue;

        current.slide = true;
        // The earlier note overlaps the gliding one by at least 24 ticks.
        previous.lengthTicks = (int32_t) std::min<int64_t> (std::max<int64_t> (previous.lengthTicks, d + 24), INT32_MAX);
    }
}

void sortByStart (std::vector<GeneratedNote>& notes)
{
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const GeneratedNote& a, const GeneratedNote& b) { return a.startTick < b.startTick; });
}

void endBeforeNextOnset (std::vector<GeneratedNote>& notes) noexcept
{
    for (size_t i = 0; i + 1 < notes.size(); ++i)
        notes[i].lengthTicks = std::min (notes[i].lengthTicks,
                                         std::max (1, notes[i + 1].startTick - notes[i].startTick - 1));
}

void keepLengthsInsideLine (std::vector<GeneratedNote>& notes, int32_t lineTicks) noexcept
{
    for (auto& note : notes)
        note.lengthTicks = std::max (15, std::min (note.lengthTicks, lineTicks - note.startTick));
}

} // namespace zabo
