#pragma once

// The processor's automatable settings: every parameter's id, name, range or choices, default and
// text. The standalone build has fifteen parameters, the plug-in build eleven (no "sound",
// "volume", "drumLevel" or "dragOctave"); the layout is chosen when the code is compiled.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

namespace zabo
{

/** The parameters in the order the host shows them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The eleven parameters whose change writes a new line (the processor listens to these). */
constexpr std::array<const char*, 11> generatorParameterIds {
    "density", "key", "scale", "octaveRange", "baseOctave", "length", "slide", "bars", "swing", "genre", "vary"
};

/** Text and value-from-text of every float parameter: "35%". */
juce::AudioParameterFloatAttributes percentAttributes();
juce::String percentToText (float value, int maximumLength);

/** The leading number of the text divided by 100, limited to 0..1; text without a number, or
    with one that is not finite ("nan"), gives 0, and an infinity the nearer end. */
float percentFromText (const juce::String& text);

/** The default choice of "sound": the index of "DEEP BASS" when it is found at a positive index,
    otherwise 0 (which is "DEEP BASS" when it comes first). */
int defaultSoundIndex (const juce::StringArray& soundNames);

/** The labels of "baseOctave" and "dragOctave": "C2", "C3", "C4", "C5". */
juce::StringArray octaveChoiceNames();

/** The "bars" choice: index 0, 1 and 2 stand for 1, 2 and 4 bars. */
constexpr int32_t barsForChoiceIndex (int index) noexcept
{
    return index == 0 ? 1 : (index == 1 ? 2 : 4);
}

/** The "bars" choice index of a bar count: 1 and 2 bars, anything else reads as 4. */
constexpr int choiceIndexForBars (int32_t bars) noexcept
{
    return bars == 1 ? 0 : (bars == 2 ? 1 : 2);
}

} // namespace zabo
