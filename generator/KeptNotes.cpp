#include "BasslineGenerator.h"

namespace zabo
{

int32_t stepToTick (int32_t step, int32_t swingTicks) noexcept
{
    return step * ticksPerStep + ((step % 2 == 1) ? swingTicks : 0);
}

int32_t BasslineGenerator::stepForTick (int32_t tick, int32_t) noexcept { return tick / ticksPerStep; }

Pattern BasslineGenerator::applyPins (const Pattern& pattern, const std::vector<PinnedNote>&, int32_t) { return pattern; }

PinnedNote makePinnedNote (const GeneratedNote&, int32_t) noexcept { return {}; }
bool togglePinnedNote (std::vector<PinnedNote>&, const PinnedNote&) { return false; }
bool comparePinsByStep (const PinnedNote& a, const PinnedNote& b) noexcept { return a.step < b.step; }
juce::String pinsToStateText (const std::vector<PinnedNote>&) { return {}; }
std::vector<PinnedNote> pinsFromStateText (const juce::String&) { return {}; }

} // namespace zabo
