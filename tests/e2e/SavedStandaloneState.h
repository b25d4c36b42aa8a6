#pragma once

// The processor state the standalone program stored in its settings file when it quit (JUCE's
// standalone wrapper keeps it base64-encoded under "filterState"): what the end-to-end checks
// restore into a processor of their own to see what the program held.

#include <juce_core/juce_core.h>

#include <cstdio>

inline bool readSavedStandaloneState (const juce::File& settingsFile, juce::MemoryBlock& chunk)
{
    auto xml = juce::XmlDocument::parse (settingsFile);

    if (xml == nullptr)
        return false;

    juce::String base64;

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            base64 = value->getStringAttribute ("val");

    return base64.isNotEmpty() && chunk.fromBase64Encoding (base64);
}

/** Restores the state the program stored into a processor of the check's own; false, saying so on
    standard output, when the settings file holds none. */
template <typename Processor>
bool restoreSavedStandaloneState (const juce::File& settingsFile, Processor& processor)
{
    juce::MemoryBlock chunk;

    if (! readSavedStandaloneState (settingsFile, chunk))
    {
        std::printf ("the settings file %s holds no saved state\n", settingsFile.getFullPathName().toRawUTF8());
        return false;
    }

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    return true;
}
