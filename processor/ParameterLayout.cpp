/*
 * Builds the host-visible parameter set and the helpers that look parameters up by id. Every float
 * parameter runs 0..1 and is shown and typed as a whole percentage; every choice takes its names
 * from the vocabulary or from fixed lists. Standalone builds add the sound, the two levels and the
 * drag octave. Each lookup that misses, or finds a parameter of the wrong kind, goes through one
 * reporter: a debug assertion plus an optional handler that any thread may swap.
 */
#include "ParameterLayout.h"

#include "generator/Vocabulary.h"
#include "processor/InputSanitising.h"

#if ZABO_STANDALONE_BUILD
 #include "processor/SoundCatalogue.h"
#endif

#include <cmath>

namespace zabo
{

namespace
{
    // Every ParameterID built here carries this same version hint.
    constexpr int versionHint = 1;

    // The step is 0.001 unless given; the value is shown and typed as a percentage through
    // percentAttributes.
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float defaultValue,
                                                          float interval = 0.001f)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                            juce::NormalisableRange<float> (0.0f, 1.0f, interval),
                                                            defaultValue, percentAttributes());
    }

    std::unique_ptr<juce::AudioParameterChoice> makeChoice (const char* id, const char* name,
                                                            const juce::StringArray& choices, int defaultIndex)
    {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint }, name,
                                                             choices, defaultIndex);
    }

    // The choice index is the pitch class passed to noteName, so index 0 is noteName (0).
    juce::StringArray keyNames()
    {
        juce::StringArray names;

        for (int i = 0; i < 12; ++i)
            names.add (noteName (i));

        return names;
    }

    juce::StringArray scaleNames()
    {
        juce::StringArray names;

        for (int i = 0; i < numScales; ++i)
            names.add (scaleDisplayName (i));

        return names;
    }

    juce::StringArray genreNames()
    {
        juce::StringArray names;

        for (int i = 0; i < numGenres; ++i)
            names.add (genreDisplayName (i));

        return names;
    }
}

// Rounds to a whole percent, for example 0.35 shows as "35%". The maximum length is ignored.
juce::String percentToText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

float percentFromText (const juce::String& text)
{
    // The number is read as a double and limited to 0..100 before it is narrowed, so "1e300" or
    // "nan" typed into a text box never reaches a float conversion out of range or the parameter
    // as NaN; the division stays in single precision. The reader is ours: the framework's
    // overflows on a long exponent.
    const auto number = readDecimal (text);

    // NaN gives 0, while infinities pass on to the clamp below: "inf" becomes 1 and "-inf" becomes
    // 0.
    if (std::isnan (number))
        return 0.0f;

    // Worked example: "42.5" gives 42.5f, then 0.425f; "150" clamps to 100, then 1.0; "-5" clamps
    // to 0.
    const auto percent = (float) juce::jlimit (0.0, 100.0, number);
    return juce::jlimit (0.0f, 1.0f, percent / 100.0f);
}

juce::AudioParameterFloatAttributes percentAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int maximumLength) { return percentToText (value, maximumLength); })
        .withValueFromStringFunction ([] (const juce::String& text) { return percentFromText (text); });
}

// A missing name (-1) falls back to index 0, and so does a match at index 0.
int defaultSoundIndex (const juce::StringArray& soundNames)
{
    const auto index = soundNames.indexOf ("DEEP BASS");
    return index > 0 ? index : 0;
}

juce::StringArray octaveChoiceNames()
{
    return { "C2", "C3", "C4", "C5" };
}

namespace
{
    // Null means only the debug assertion reports. Being atomic, the handler can be swapped from
    // one thread while another reports.
    std::atomic<UnknownParameterIdHandler> unknownParameterIdHandler { nullptr };

    void reportUnknownParameterId (const char* id)
    {
        // The id is not one of this build's parameters: see ParamIds and parameterIds.
        jassertfalse;

        // A null id reaches the handler as an empty string.
        if (auto* handler = unknownParameterIdHandler.load())
            handler (id != nullptr ? id : "");
    }
}

// Returns the handler it replaces, so a caller can put it back afterwards.
UnknownParameterIdHandler setUnknownParameterIdHandler (UnknownParameterIdHandler handler) noexcept
{
    return unknownParameterIdHandler.exchange (handler);
}

juce::RangedAudioParameter* findParameter (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    // A null id skips the tree lookup and is reported as unknown.
    auto* parameter = id != nullptr ? tree.getParameter (id) : nullptr;

    if (parameter == nullptr)
        reportUnknownParameterId (id);

    return parameter;
}

juce::AudioParameterChoice* findChoiceParameter (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* parameter = findParameter (tree, id);
    // Yields null for any parameter that is not a choice, such as a float. A missing id is then
    // reported once, by findParameter, and a wrong kind once, below.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);

    // A parameter of another kind under a choice's id is the same kind of fault.
    if (parameter != nullptr && choice == nullptr)
        reportUnknownParameterId (id);

    return choice;
}

std::atomic<float>* findRawParameterValue (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    // Follows the same rule as findParameter: a null id or an unknown one is reported, and null
    // comes back.
    auto* value = id != nullptr ? tree.getRawParameterValue (id) : nullptr;

    if (value == nullptr)
        reportUnknownParameterId (id);

    return value;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ParamIds::density, "Density", 0.5f));
    layout.add (makeChoice (ParamIds::key, "Key", keyNames(), 0));
    layout.add (makeChoice (ParamIds::scale, "Scale", scaleNames(), 0));
    // Default index 1 makes "2 OCT" the default; Bars below likewise defaults to "2 BARS".
    layout.add (makeChoice (ParamIds::octaveRange, "Range", { "1 OCT", "2 OCT", "3 OCT" }, 1));
    layout.add (makeChoice (ParamIds::baseOctave, "Octave", octaveChoiceNames(), 0));
    layout.add (makeFloat (ParamIds::length, "Length", 0.35f));
    layout.add (makeFloat (ParamIds::slide, "Slide", 0.25f));
    layout.add (makeChoice (ParamIds::bars, "Bars", { "1 BAR", "2 BARS", "4 BARS" }, 1));
    layout.add (makeFloat (ParamIds::swing, "Swing", 0.0f));

   #if ZABO_STANDALONE_BUILD
    const auto sounds = soundChoiceNames();
    layout.add (makeChoice (ParamIds::sound, "Sound", sounds, defaultSoundIndex (sounds)));
    layout.add (makeFloat (ParamIds::volume, "Bass Level", 0.8f));
    layout.add (makeFloat (ParamIds::drumLevel, "Drum Level", 0.6f));
   #endif

    layout.add (makeChoice (ParamIds::genre, "Style", genreNames(), 0));
    // An interval of 0 gives no step, so Vary moves continuously rather than in 0.001 steps.
    layout.add (makeFloat (ParamIds::vary, "Vary", 0.0f, 0.0f));

   #if ZABO_STANDALONE_BUILD
    // Default index 3 selects "C5" from octaveChoiceNames.
    layout.add (makeChoice (ParamIds::dragOctave, "Drag Octave", octaveChoiceNames(), 3));
   #endif

    return layout;
}

} // namespace zabo
