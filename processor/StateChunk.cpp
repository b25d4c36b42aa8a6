#include "StateChunk.h"

#include "generator/Vocabulary.h"
#include "processor/InputSanitising.h"
#include "processor/PanelScales.h"

#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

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

namespace
{
    // An attribute name is a pooled string: equal names share one address.
    const void* nameKey (const juce::String& name) noexcept
    {
        return name.getCharPointer().getAddress();
    }

    // The element's own accessors walk its attribute list from the start for every index asked
    // and every attribute set, which a one-megabyte chunk of a hundred thousand attributes turned
    // into a wait of half a minute; the names are read in one pass instead. A name the copy changed (a
    // "base64:" one) can only report a repeat that is not there, which the rebuild finds out.
    bool hasRepeatedAttribute (const juce::XmlElement& element)
    {
        juce::NamedValueSet copy;
        copy.setFromXmlAttributes (element);

        std::unordered_set<const void*> seen;

        for (const auto& value : copy)
            if (! seen.insert (nameKey (value.name.toString())).second)
                return true;

        return false;
    }

    /** Keeps the first attribute of each name, in order. The attributes are taken from the front
        (the cheap end of the list), written out and parsed back as one new element, which is
        the only way to a list of attributes without walking it once per attribute; the
        children move over unchanged. */
    void dropRepeatedAttributes (juce::XmlElement& element)
    {
        juce::MemoryOutputStream text;
        text << "<x";

        std::unordered_set<const void*> seen;

        for (;;)
        {
            const auto name = element.getAttributeName (0);

            if (name.isEmpty())
                break;

            if (seen.insert (nameKey (name)).second)
            {
                text << " " << name << "=\"";

                for (auto p = element.getAttributeValue (0).toRawUTF8(); *p != 0; ++p)
                {
                    if (*p == '&')       text << "&amp;";
                    else if (*p == '"')  text << "&quot;";
                    else if (*p == '<')  text << "&lt;";
                    else                 text.writeByte (*p);
                }

                text << "\"";
            }

            element.removeAttribute (juce::Identifier (name));   // the first of its name: the front
        }

        text << "/>";

        auto rebuilt = juce::parseXML (text.toString());

        if (rebuilt == nullptr)
            return;

        std::vector<juce::XmlElement*> children;

        for (auto* child : element.getChildIterator())
            children.push_back (child);

        for (auto* child : children)
            element.removeChildElement (child, false);

        for (auto it = children.rbegin(); it != children.rend(); ++it)
            rebuilt->prependChildElement (*it);

        rebuilt->setTagName (element.getTagName());

        // A copy, not a move: the element keeps its place among its siblings.
        element = *rebuilt;
    }
}

void keepFirstOfDuplicates (juce::XmlElement& element)
{
    if (hasRepeatedAttribute (element))
        dropRepeatedAttributes (element);

    // Children are taken off and put back in one pass each, for the same reason as above:
    // removing one from the middle of the list walks it from the start.
    std::vector<juce::XmlElement*> children;

    for (auto* child : element.getChildIterator())
        children.push_back (child);

    std::unordered_set<std::string> parameterIds;
    std::vector<juce::XmlElement*> kept, dropped;

    for (auto* child : children)
    {
        keepFirstOfDuplicates (*child);

        if (child->getTagName() == "PARAM" && child->hasAttribute ("id")
             && ! parameterIds.insert (child->getStringAttribute ("id").toStdString()).second)
            dropped.push_back (child);
        else
            kept.push_back (child);
    }

    if (dropped.empty())
        return;

    for (auto* child : children)
        element.removeChildElement (child, false);

    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        element.prependChildElement (*it);

    for (auto* child : dropped)
        delete child;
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
