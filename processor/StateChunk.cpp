#include "StateChunk.h"

#include "generator/Vocabulary.h"
#include "processor/InputSanitising.h"
#include "processor/PanelScales.h"

#include <cstring>
#include <limits>

namespace zabo
{

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, int maxBytes)
{
    // The same checks as juce::AudioProcessor::getXmlFromBinary, plus the size and nesting limits.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxBytes)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    // The text ends at its zero byte or at the end of the chunk. Its bytes are checked before
    // they become a juce::String, which would keep invalid ones and step past the end on them.
    const auto* bytes = static_cast<const char*> (data) + 8;
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, available));
    const auto numBytes = zero != nullptr ? (size_t) (zero - bytes) : available;

    if (! isValidUtf8 (bytes, numBytes))
        return {};

    auto xml = parseXmlSafely (juce::String::fromUTF8 (bytes, (int) numBytes));

    if (xml != nullptr)
        keepFirstOfDuplicates (*xml);

    return xml;
}

void keepFirstOfDuplicates (juce::XmlElement& element)
{
    const int numAttributes = element.getNumAttributes();
    juce::StringArray names, values;

    for (int i = 0; i < numAttributes; ++i)
    {
        const auto name = element.getAttributeName (i);

        if (! names.contains (name))
        {
            names.add (name);
            values.add (element.getAttributeValue (i));
        }
    }

    if (names.size() != numAttributes)
    {
        element.removeAllAttributes();

        for (int i = 0; i < names.size(); ++i)
            element.setAttribute (juce::Identifier (names[i]), values[i]);
    }

    juce::StringArray parameterIds;
    juce::Array<juce::XmlElement*> later;

    for (auto* child : element.getChildIterator())
    {
        keepFirstOfDuplicates (*child);

        if (child->getTagName() != "PARAM" || ! child->hasAttribute ("id"))
            continue;

        const auto id = child->getStringAttribute ("id");

        if (parameterIds.contains (id))
            later.add (child);
        else
            parameterIds.add (id);
    }

    for (auto* child : later)
        element.removeChildElement (child, true);
}

int32_t restoredSeed (const juce::String& storedText)
{
    const auto v = readLeadingInt64 (storedText);

    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return 1;

    return (int32_t) juce::jmax<int64_t> (1, v);
}

int octaveIndexFromStoredMidi (int64_t midi) noexcept
{
    if (midi >= 0 && midi <= 127)
    {
        const auto exact = octaveIndexFromMidi ((int32_t) midi);

        if (exact >= 0)
            return exact;
    }

    // Limited first so the subtraction cannot overflow; the result is limited to 0..3 anyway.
    const auto m = juce::jlimit<int64_t> (-1000, 1000, midi);
    return (int) juce::jlimit<int64_t> (0, 3, (m - 18) / 12);
}

bool restoredFlag (const juce::String& storedText)
{
    if (! isValidUtf8 (storedText))
        return false;

    // The leading integer as the framework reads it, wrapping in 32 bits, which its sign cannot
    // turn from zero to non-zero or back: only whether it is zero counts.
    const auto* p = storedText.toRawUTF8();

    while (juce::CharacterFunctions::isWhitespace ((char) *p))
        ++p;

    if (*p == '-')
        ++p;

    uint32_t value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + (uint32_t) (*p - '0');

    const auto word = storedText.trim();
    return value != 0 || word.equalsIgnoreCase ("true") || word.equalsIgnoreCase ("yes");
}

float restoredPanelScale (const juce::String& storedText)
{
    return clampToFloat (readFiniteDouble (storedText, 1.0), minPanelScale, maxPanelScale, 1.0f);
}

} // namespace zabo
