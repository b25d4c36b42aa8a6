#include "StateChunk.h"

#include "generator/Vocabulary.h"
#include "processor/InputSanitising.h"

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

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                              juce::jmin (sizeInBytes - 8, stringLength));
    return parseXmlSafely (text);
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

float restoredPanelScale (const juce::String& storedText)
{
    return clampToFloat (readFiniteDouble (storedText, 1.0), 0.75f, 1.25f, 1.0f);
}

} // namespace zabo
