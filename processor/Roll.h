#pragma once

// A roll: the seed and the generator settings that, with the generator, reproduce one line.
// The system never stores notes, only rolls (in "rolls.xml" and in the roll history).

#include "generator/GeneratorTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zabo
{

struct Roll
{
    int32_t seed     = minSeed; // minSeed..maxSeed
    float   density  = 0.5f;    // "density" 0..1
    float   length   = 0.35f;   // "length" 0..1
    float   slide    = 0.25f;   // "slide" 0..1
    float   swing    = 0.0f;    // "swing" 0..1
    int32_t key      = 0;       // "key" choice index 0..11
    int32_t scale    = 0;       // "scale" choice index 0..5
    int32_t octave   = 1;       // "baseOctave" choice index 0..3
    int32_t range    = 1;       // "octaveRange" choice index 0..2
    int32_t bars     = 1;       // "bars" choice index 0..2
    juce::String genre { "techhouse" };   // the genre id
    int64_t saved    = 0;       // ms since 1970 UTC when saved; 0 for a roll never saved

    /** Every field but the time it was saved; floats compared exactly, the genre with case. */
    bool operator== (const Roll& o) const noexcept
    {
        return seed == o.seed && density == o.density && length == o.length && slide == o.slide
            && swing == o.swing && key == o.key && scale == o.scale && octave == o.octave
            && range == o.range && bars == o.bars && genre == o.genre;
    }

    bool operator!= (const Roll& o) const noexcept { return ! operator== (o); }
};

} // namespace zabo
