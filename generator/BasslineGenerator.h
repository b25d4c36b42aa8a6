#pragma once

// The generator's entry: sanitises the settings, dispatches to the writer of the chosen genre,
// and holds the timing and kept-note helpers shared by the writers and the processor.

#include "GeneratorTypes.h"
#include "Pcg32.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace zabo
{

class BasslineGenerator
{
public:
    /** Writes the line for these settings. Never fails, for any field values. */
    static Pattern generate (const GeneratorParams& params);

    /** Forces every field into its legal range (the first thing generate does). */
    static GeneratorParams sanitise (const GeneratorParams& params) noexcept;

    /** The delay of every odd sixteenth step: 0..160 ticks. */
    static int32_t swingTicks (float swing) noexcept;

    /** The step whose swung start lies nearest the tick. */
    static int32_t stepForTick (int32_t tick, int32_t swingTicks) noexcept;

    /** Merges kept notes into a freshly written line; draws nothing. */
    static Pattern applyPins (const Pattern& pattern, const std::vector<PinnedNote>& pins, int32_t swingTicks);

    // The genre writers, each given the sanitised settings.
    static Pattern writeTechHouse (const GeneratorParams& params);
    static Pattern writeLatinTechHouse (const GeneratorParams& params);
    static Pattern writeMinDeepTech (const GeneratorParams& params);
    static Pattern writeMinimalBass (const GeneratorParams& params);
    static Pattern writeFunkDisco (const GeneratorParams& params);
    static Pattern writeUkGarage (const GeneratorParams& params);
};

/** The shared slide step of five writers: marks glides between notes one swung sixteenth apart. */
void addSlides (std::vector<GeneratedNote>& notes, Pcg32& rng, float slide, int32_t swingTicks);

// Steps that several writers end their line with.

/** Orders notes by start tick; notes that start together keep their order. */
void sortByStart (std::vector<GeneratedNote>& notes);

/** Ends every note at least one tick before the next onset (at least one tick long). */
void endBeforeNextOnset (std::vector<GeneratedNote>& notes) noexcept;

/** The last step of the writers: every length at least 15 ticks, and inside the line where the
    note starts early enough for that. */
void keepLengthsInsideLine (std::vector<GeneratedNote>& notes, int32_t lineTicks) noexcept;

/** Step s starts at s * 240, plus the swing ticks when s is odd. */
int32_t stepToTick (int32_t step, int32_t swingTicks) noexcept;

// Kept notes.
PinnedNote makePinnedNote (const GeneratedNote& note, int32_t swingTicks) noexcept;
bool togglePinnedNote (std::vector<PinnedNote>& pins, const PinnedNote& pin);
bool comparePinsByStep (const PinnedNote& a, const PinnedNote& b) noexcept;

/** Pins as text for the saved state: "step:pitch:velocity:length" joined by ",". The reader
    keeps at most as many pins as the longest line has steps (64), the first ones of the text. */
juce::String pinsToStateText (const std::vector<PinnedNote>& pins);
std::vector<PinnedNote> pinsFromStateText (const juce::String& text);

} // namespace zabo
