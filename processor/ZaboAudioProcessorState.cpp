// The processor's state chunk: what the host stores in its project (or the standalone wrapper in
// its settings file) and hands back to restore an instance.

#include "ZaboAudioProcessor.h"

#include "generator/Vocabulary.h"
#include "processor/InputSanitising.h"
#include "processor/ParameterLayout.h"
#include "processor/StateChunk.h"

#include <cmath>

namespace zabo
{

namespace
{
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier idKey ("id");
    const juce::Identifier valueKey ("value");

    /** The child that holds a parameter's value: the first with its id, whatever its type, as
        the framework's parameter tree finds it (a chunk of ours has only PARAM children). */
    juce::ValueTree findParameterChild (const juce::ValueTree& state, const juce::String& id)
    {
        for (const auto& child : state)
            if (child[idKey].toString() == id)
                return child;

        return {};
    }

    /** The "value" a PARAM child holds as a number, or NaN when it holds none or not a finite one. */
    double storedParameterValue (const juce::ValueTree& child)
    {
        if (! child.hasProperty (valueKey))
            return std::nan ("");

        return readFiniteDouble (child[valueKey].toString(), std::nan (""));
    }

    void setChoiceIndex (juce::AudioParameterChoice& parameter, int index)
    {
        if (index != parameter.getIndex())
            parameter = index;
    }
}

void ZaboAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    // Every parameter's value goes into the chunk, also for a parameter whose PARAM child came
    // from a restored chunk without it (the tree then holds the child but not yet its value).
    for (auto* p : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        auto child = findParameterChild (state, parameter->paramID);

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idKey, parameter->paramID, nullptr);
            state.appendChild (child, nullptr);
        }

        if (! child.hasProperty (valueKey))
            child.setProperty (valueKey, rawValue (apvts.getRawParameterValue (parameter->paramID)), nullptr);
    }

    state.setProperty ("zaboSeed", (int) seed.load(), nullptr);
    state.setProperty ("zaboDark", darkMode, nullptr);
    state.setProperty ("zaboTooltips", tooltipsEnabled, nullptr);
    state.setProperty ("zaboScale", (double) panelScale, nullptr);

    if (values.genre != nullptr)
        state.setProperty ("zaboGenre", juce::String (genreId (rawIndex (values.genre))), nullptr);

    if (values.baseOctave != nullptr)
        state.setProperty ("zaboOctaveMidi", octaveMidiFromIndex (rawIndex (values.baseOctave)), nullptr);

   #if ZABO_STANDALONE_BUILD
    if (values.dragOctave != nullptr)
        state.setProperty ("zaboDragOctaveMidi", octaveMidiFromIndex (rawIndex (values.dragOctave)), nullptr);

    state.setProperty ("zaboDrums", controls.drumsEnabled.load(), nullptr);
    state.setProperty ("zaboSync", controls.followProject.load(), nullptr);
   #endif

    if (hasMidiSource())
    {
        state.setProperty ("zaboSource", MidiStyleModel::toStateText (styleModel), nullptr);
        state.setProperty ("zaboSourceName", styleModel.sourceName, nullptr);
    }
    else
    {
        state.removeProperty ("zaboSource", nullptr);
        state.removeProperty ("zaboSourceName", nullptr);
    }

    if (! pins.empty())
        state.setProperty ("zaboPins", pinsToStateText (pins), nullptr);
    else
        state.removeProperty ("zaboPins", nullptr);

    // The chunk copyXmlToBinary would write for the tree's XML, written in linear time; keys
    // and children that are not ours are kept within what a restore accepts (see writeStateChunk).
    static const juce::StringArray ownKeys {
        "zaboSeed", "zaboDark", "zaboTooltips", "zaboScale", "zaboGenre", "zaboOctaveMidi",
       #if ZABO_STANDALONE_BUILD
        "zaboDragOctaveMidi", "zaboDrums", "zaboSync",
       #endif
        "zaboSource", "zaboSourceName", "zaboPins" };

    juce::StringArray parameterIds;

    for (auto* p : getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameterIds.add (parameter->paramID);

    writeStateChunk (state, ownKeys, parameterIds, maxStateChunkBytes, destData);
}

void ZaboAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readStateXml (data, sizeInBytes, maxStateChunkBytes);

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || ! tree.hasType (apvts.state.getType()))
        return;

    // Before the tree replaces the parameters' tree: a parameter without a PARAM child keeps its
    // value (and the child is added holding it), a stored value that is not a finite number
    // becomes the parameter's default, and one outside the parameter's range its nearer end.
    for (auto* p : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        auto child = findParameterChild (tree, parameter->paramID);

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idKey, parameter->paramID, nullptr);
            child.setProperty (valueKey, rawValue (apvts.getRawParameterValue (parameter->paramID)), nullptr);
            tree.appendChild (child, nullptr);
        }
        else
        {
            const auto stored = storedParameterValue (child);
            const auto& range = parameter->getNormalisableRange();

            // The value goes back as the number read here, so the framework never reads the
            // stored text itself: its reader overflows on a long exponent. A value outside the
            // range is limited here too: the framework would narrow it to a float first, which a
            // number such as 1e300 does not survive.
            if (! std::isfinite (stored))
                child.setProperty (valueKey, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
            else
                child.setProperty (valueKey, juce::jlimit ((double) range.start, (double) range.end, stored), nullptr);
        }
    }

    apvts.replaceState (tree);

    seed = tree.hasProperty ("zaboSeed") ? restoredSeed (tree["zaboSeed"].toString()) : 1;
    pins = pinsFromStateText (tree["zaboPins"].toString());

    const auto sourceText = tree["zaboSource"].toString();

    if (sourceText.isEmpty())
        styleModel = MidiStyleModel();
    else
        styleModel = MidiStyleModel::fromStateText (sourceText, restoredSourceName (tree.getProperty ("zaboSourceName", "MIDI").toString()));

    if (auto* genre = findChoiceParameter (apvts, ParamIds::genre))
    {
        const auto id = tree["zaboGenre"].toString();

        if (id.isNotEmpty())
        {
            const auto index = genreIndexFromId (id.toRawUTF8());

            if (index < genre->choices.size())
                setChoiceIndex (*genre, index);
        }
    }

    if (auto* baseOctave = findChoiceParameter (apvts, ParamIds::baseOctave))
    {
        // A chunk written before the key existed counted the octave choice from C3.
        const auto midi = tree.hasProperty ("zaboOctaveMidi") ? readLeadingInt64 (tree["zaboOctaveMidi"].toString())
                                                              : (int64_t) (baseOctave->getIndex() + 3) * 12;
        setChoiceIndex (*baseOctave, octaveIndexFromStoredMidi (midi));
    }

   #if ZABO_STANDALONE_BUILD
    if (auto* dragOctave = findChoiceParameter (apvts, ParamIds::dragOctave))
        if (tree.hasProperty ("zaboDragOctaveMidi"))
            setChoiceIndex (*dragOctave, octaveIndexFromStoredMidi (readLeadingInt64 (tree["zaboDragOctaveMidi"].toString())));
   #endif

    auto flag = [&tree] (const char* key, bool fallback)
    {
        return tree.hasProperty (key) ? restoredFlag (tree[key].toString()) : fallback;
    };

    darkMode = flag ("zaboDark", false);
    tooltipsEnabled = flag ("zaboTooltips", true);
    panelScale = tree.hasProperty ("zaboScale") ? restoredPanelScale (tree["zaboScale"].toString()) : 1.0f;

   #if ZABO_STANDALONE_BUILD
    controls.drumsEnabled = flag ("zaboDrums", false);
    controls.followProject = flag ("zaboSync", true);
   #endif

    regenerate();
    rollStore.pushHistory (readSettings());
}

} // namespace zabo
