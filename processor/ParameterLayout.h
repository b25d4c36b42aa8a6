#pragma once

// The processor's automatable settings: every parameter's id, name, range or choices, default and
// text. The standalone build has fifteen parameters, the plug-in build eleven (no "sound",
// "volume", "drumLevel" or "dragOctave"); the layout is chosen when the code is compiled.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace zabo
{

/** Every parameter id, said once: code names a parameter through these and never spells it out.
    Hosts and saved projects know the parameters by these texts, so they never change. The last
    four exist in the standalone build only. */
namespace ParamIds
{
    inline constexpr const char* density     = "density";
    inline constexpr const char* key         = "key";
    inline constexpr const char* scale       = "scale";
    inline constexpr const char* octaveRange = "octaveRange";
    inline constexpr const char* baseOctave  = "baseOctave";
    inline constexpr const char* length      = "length";
    inline constexpr const char* slide       = "slide";
    inline constexpr const char* bars        = "bars";
    inline constexpr const char* swing       = "swing";
    inline constexpr const char* genre       = "genre";
    inline constexpr const char* vary        = "vary";

    inline constexpr const char* sound       = "sound";
    inline constexpr const char* volume      = "volume";
    inline constexpr const char* drumLevel   = "drumLevel";
    inline constexpr const char* dragOctave  = "dragOctave";
}

/** The parameters in the order the host shows them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The ids of this build's parameters, in the order the host shows them (the layout's order). */
#if ZABO_STANDALONE_BUILD
constexpr std::array<const char*, 15> parameterIds {
    ParamIds::density, ParamIds::key, ParamIds::scale, ParamIds::octaveRange, ParamIds::baseOctave,
    ParamIds::length, ParamIds::slide, ParamIds::bars, ParamIds::swing, ParamIds::sound, ParamIds::volume,
    ParamIds::drumLevel, ParamIds::genre, ParamIds::vary, ParamIds::dragOctave
};
#else
constexpr std::array<const char*, 11> parameterIds {
    ParamIds::density, ParamIds::key, ParamIds::scale, ParamIds::octaveRange, ParamIds::baseOctave,
    ParamIds::length, ParamIds::slide, ParamIds::bars, ParamIds::swing, ParamIds::genre, ParamIds::vary
};
#endif

/** The parameters only the standalone build has (its preview's sound and levels, the drag octave). */
constexpr std::array<const char*, 4> standaloneOnlyParameterIds {
    ParamIds::sound, ParamIds::volume, ParamIds::drumLevel, ParamIds::dragOctave
};

/** The eleven parameters whose change writes a new line (the processor listens to these). */
constexpr std::array<const char*, 11> generatorParameterIds {
    ParamIds::density, ParamIds::key, ParamIds::scale, ParamIds::octaveRange, ParamIds::baseOctave,
    ParamIds::length, ParamIds::slide, ParamIds::bars, ParamIds::swing, ParamIds::genre, ParamIds::vary
};

/** The parameter of this id, looked up the way the processor and the editor look up theirs. An id
    the tree does not hold is a fault in the code that asks (a misspelt id, or one of the other
    build): it asserts, goes to the unknown-id handler and gives nullptr, so it never reads as 0
    without a word. */
juce::RangedAudioParameter* findParameter (const juce::AudioProcessorValueTreeState&, const char* id);
juce::AudioParameterChoice* findChoiceParameter (const juce::AudioProcessorValueTreeState&, const char* id);
std::atomic<float>* findRawParameterValue (const juce::AudioProcessorValueTreeState&, const char* id);

/** Called with the id of every failed lookup. None by default (a release build goes on with
    nullptr after the assertion); the test programs install one that fails the running test.
    Returns the handler it replaces. */
using UnknownParameterIdHandler = void (*) (const char* id);
UnknownParameterIdHandler setUnknownParameterIdHandler (UnknownParameterIdHandler) noexcept;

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
