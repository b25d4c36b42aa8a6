#pragma once

// The embedded files looked up by their file names, and the list of bass sounds that the
// standalone preview plays and the "sound" parameter offers. The fonts and images are used
// directly by their resource names (BinaryData::MontserratRegular_ttf and so on).

#include <juce_core/juce_core.h>

#include <vector>

namespace zabo
{

/** One bass sound: its display name ("DEEP BASS") and the embedded WAV bytes it plays.
    The data points into the program's embedded resources; nothing is copied. */
struct BassSoundEntry
{
    juce::String name;
    const void* data = nullptr;
    int size = 0;
};

class SoundCatalogue
{
public:
    SoundCatalogue() = delete;

    /** The signature of BinaryData::getNamedResource: data and size of a resource name,
        or null and 0 for a name it does not know. */
    using ResourceLookup = const char* (*) (const char* resourceName, int& size);

    /** The embedded file of that name, ignoring case ("deep bass.WAV" finds "Deep Bass.wav").
        Sets size; null and size 0 when no embedded file has that name. */
    static const void* getResourceByFileName (const juce::String& fileName, int& size);

    /** The bass sounds among the embedded files, in display order. Built once, on first use,
        then never changed, so any thread may read it. Never empty: without any bass sound it
        holds the single entry {"NONE", null, 0}. */
    static const std::vector<BassSoundEntry>& getBassSounds();

    /** Whether the name is one of the six bass-sound file names, ignoring case. */
    static bool isBassSoundFile (const juce::String& fileName);

    /** -1, 0 or 1 as a sorts before, with or after b: case-insensitive, with runs of digits
        compared by their value, so "bass 2" comes before "bass 10" and "a07" equals "a7". */
    static int compareNatural (const juce::String& a, const juce::String& b);

    /** "Deep Bass.wav" -> "DEEP BASS": the name up to its last dot, in upper case. */
    static juce::String displayNameForFile (const juce::String& fileName);

    /** Builds a bass-sound list from parallel tables of resource names and file names, looking
        each resource up with the given function. getBassSounds is this over the embedded tables;
        it is separate so the rules can be checked against other tables. */
    static std::vector<BassSoundEntry> buildBassSoundList (const char* const* resourceNames,
                                                           const char* const* fileNames,
                                                           int count,
                                                           ResourceLookup lookup);
};

/** The display names of the bass sounds in list order: the choices of the "sound" parameter,
    so choice index i is entry i of SoundCatalogue::getBassSounds. */
juce::StringArray soundChoiceNames();

} // namespace zabo
