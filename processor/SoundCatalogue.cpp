#include "processor/SoundCatalogue.h"

#include "BinaryData.h"

#include <algorithm>
#include <cstdint>

namespace zabo
{

namespace
{
    // The bass sounds the catalogue accepts. Other embedded WAV files (the drum one-shots)
    // are not offered as bass sounds.
    const char* const bassSoundFileNames[] = {
        "5th Bass.wav", "Deep Bass.wav", "Harmonic Bass.wav",
        "Knock Bass.wav", "Lately Bass.wav", "UKG Bass.wav"
    };

    juce::String fromUtf8 (const char* text)
    {
        return text != nullptr ? juce::String (juce::CharPointer_UTF8 (text)) : juce::String();
    }

    std::vector<juce::juce_wchar> lowerCaseCodePoints (const juce::String& text)
    {
        std::vector<juce::juce_wchar> out;
        out.reserve ((size_t) text.length());

        // The lower-case copy must outlive the walk over its characters.
        const auto lower = text.toLowerCase();

        for (auto p = lower.getCharPointer(); ! p.isEmpty();)
            out.push_back (p.getAndAdvance());

        return out;
    }

    bool isDecimalDigit (juce::juce_wchar c)
    {
        return c >= '0' && c <= '9';
    }

    // Reads the digit run starting at index i and leaves i just after it. The value is kept
    // to 32 bits: unsigned arithmetic wraps instead of overflowing, and is then compared as
    // a signed 32-bit number, so absurdly long runs still give a defined order.
    std::int32_t readNumber (const std::vector<juce::juce_wchar>& text, size_t& i)
    {
        std::uint32_t value = 0;

        while (i < text.size() && isDecimalDigit (text[i]))
            value = value * 10u + (std::uint32_t) (text[i++] - '0');

        return (std::int32_t) value;
    }
}

const void* SoundCatalogue::getResourceByFileName (const juce::String& fileName, int& size)
{
    size = 0;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName.equalsIgnoreCase (fromUtf8 (BinaryData::originalFilenames[i])))
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

    return nullptr;
}

bool SoundCatalogue::isBassSoundFile (const juce::String& fileName)
{
    for (auto* name : bassSoundFileNames)
        if (fileName.equalsIgnoreCase (name))
            return true;

    return false;
}

juce::String SoundCatalogue::displayNameForFile (const juce::String& fileName)
{
    // upToLastOccurrenceOf gives the whole name when it has no dot.
    return fileName.upToLastOccurrenceOf (".", false, false).toUpperCase();
}

int SoundCatalogue::compareNatural (const juce::String& a, const juce::String& b)
{
    const auto x = lowerCaseCodePoints (a);
    const auto y = lowerCaseCodePoints (b);
    size_t i = 0, j = 0;

    while (i < x.size())
    {
        if (j >= y.size())
            return 1;

        if (isDecimalDigit (x[i]) && isDecimalDigit (y[j]))
        {
            const auto numberA = readNumber (x, i);
            const auto numberB = readNumber (y, j);

            if (numberA != numberB)
                return numberA < numberB ? -1 : 1;

            continue;
        }

        if (x[i] != y[j])
            return x[i] < y[j] ? -1 : 1;

        ++i;
        ++j;
    }

    return j >= y.size() ? 0 : -1;
}

std::vector<BassSoundEntry> SoundCatalogue::buildBassSoundList (const char* const* resourceNames,
                                                                const char* const* fileNames,
                                                                int count,
                                                                ResourceLookup lookup)
{
    std::vector<BassSoundEntry> list;

    for (int i = 0; i < count; ++i)
    {
        const auto fileName = fromUtf8 (fileNames[i]);

        if (! fileName.endsWithIgnoreCase (".wav") || ! isBassSoundFile (fileName))
            continue;

        int size = 0;
        const char* data = lookup (resourceNames[i], size);

        if (data == nullptr || size < 1)
            continue;

        list.push_back ({ displayNameForFile (fileName), data, size });
    }

    std::stable_sort (list.begin(), list.end(), [] (const BassSoundEntry& a, const BassSoundEntry& b)
    {
        return compareNatural (a.name, b.name) < 0;
    });

    // The "sound" parameter needs at least one choice; this entry plays nothing.
    if (list.empty())
        list.push_back ({ "NONE", nullptr, 0 });

    return list;
}

const std::vector<BassSoundEntry>& SoundCatalogue::getBassSounds()
{
    static const std::vector<BassSoundEntry> sounds = buildBassSoundList (BinaryData::namedResourceList,
                                                                          BinaryData::originalFilenames,
                                                                          BinaryData::namedResourceListSize,
                                                                          &BinaryData::getNamedResource);
    return sounds;
}

juce::StringArray soundChoiceNames()
{
    juce::StringArray names;

    for (const auto& entry : SoundCatalogue::getBassSounds())
        names.add (entry.name);

    return names;
}

} // namespace zabo
