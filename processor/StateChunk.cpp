#include "StateChunk.h"

#include "generator/Vocabulary.h"
#include "processor/InputSanitising.h"
#include "processor/PanelScales.h"

#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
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
    /** Whether a "base64:" attribute's value states a size its text can hold. The framework's
        reader sets a block of the stated size before decoding into it; a size beyond the
        number of characters that follow (or below zero) is no encoding it ever wrote. */
    bool isPlausibleBinaryValue (const juce::String& value)
    {
        const auto dot = value.indexOfChar ('.');

        if (dot < 0)
            return true;    // the reader keeps it as text

        const auto stated = readLeadingInt64 (value.substring (0, dot));
        return stated >= 0 && stated <= (int64_t) value.length() - dot - 1;
    }

    /** Keeps the first attribute of each name, in order, and drops "base64:" attributes of a
        size their text cannot hold. The element's own accessors walk its attribute list from
        the start for every index asked and every attribute set, which turned a one-megabyte
        chunk of a hundred thousand attributes into a wait of half a minute; instead the
        attributes are taken from the front (the cheap end of the list), and when one has to go
        or the list is long, the rest are written out and parsed back as one new element, the
        only way to a list of attributes without walking it once per attribute. The children
        move over unchanged. */
    void filterAttributes (juce::XmlElement& element)
    {
        std::vector<std::pair<juce::String, juce::String>> attributes;

        for (;;)
        {
            const auto name = element.getAttributeName (0);

            if (name.isEmpty())
                break;

            attributes.emplace_back (name, element.getAttributeValue (0));
            element.removeAttribute (juce::Identifier (name));   // the first of its name: the front
        }

        if (attributes.empty())
            return;

        // Names as the framework's ValueTree takes them: a "base64:" attribute whose value has a
        // size and a dot becomes binary data under the name without the prefix, so that name
        // must not be taken by an earlier attribute either.
        std::unordered_set<std::string> seen;
        std::vector<bool> keep;
        bool anyDropped = false;

        for (const auto& [name, value] : attributes)
        {
            const bool binary = name.startsWith ("base64:") && value.containsChar ('.');
            const bool kept = (! binary || isPlausibleBinaryValue (value))
                                && seen.insert ((binary ? name.substring (7) : name).toStdString()).second;
            keep.push_back (kept);
            anyDropped = anyDropped || ! kept;
        }

        // A short list goes back as it was, one attribute at a time (the element and its
        // children stay the same objects); a long one is rebuilt.
        constexpr size_t shortList = 64;

        if (! anyDropped && attributes.size() <= shortList)
        {
            for (const auto& [name, value] : attributes)
                element.setAttribute (juce::Identifier (name), value);

            return;
        }

        juce::MemoryOutputStream text;
        text << "<x";

        for (size_t i = 0; i < attributes.size(); ++i)
        {
            if (! keep[i])
                continue;

            const auto& [name, value] = attributes[i];

            text << " " << name << "=\"";

            for (auto p = value.toRawUTF8(); *p != 0; ++p)
            {
                if (*p == '&')       text << "&amp;";
                else if (*p == '"')  text << "&quot;";
                else if (*p == '<')  text << "&lt;";
                else                 text.writeByte (*p);
            }

            text << "\"";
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

namespace
{
    void keepFirstOfDuplicates (juce::XmlElement& element, bool isRoot)
    {
        filterAttributes (element);

        // Children are taken off and put back in one pass each, for the same reason as above:
        // removing one from the middle of the list walks it from the start.
        std::vector<juce::XmlElement*> children;

        for (auto* child : element.getChildIterator())
            children.push_back (child);

        std::unordered_set<std::string> parameterIds;
        std::vector<juce::XmlElement*> kept, dropped;

        for (auto* child : children)
        {
            keepFirstOfDuplicates (*child, false);

            // Among the root's children the framework's parameter tree takes any child with an
            // id for that parameter, whatever its tag (and the last of them): one per id is kept.
            if ((isRoot || child->getTagName() == "PARAM") && child->hasAttribute ("id")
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
}

void keepFirstOfDuplicates (juce::XmlElement& element)
{
    keepFirstOfDuplicates (element, true);
}

namespace
{
    /** A tree element as the framework's XmlElement would hold it after ValueTree::createXml:
        attribute names and texts, children. */
    struct ChunkElement
    {
        juce::String tag;
        std::vector<std::pair<juce::String, juce::String>> attributes;
        std::vector<ChunkElement> children;
    };

    /** Reads one element of juce::ValueTree::writeToStream's form (type, properties, children),
        which walks the tree's property lists once: the tree's own accessors find a property by
        searching its list, so naming every property of a large list is quadratic. Each property
        becomes an attribute as NamedValueSet::copyToXmlAttributes makes it (binary data as
        "base64:" and its encoding, anything else as its text), and a name already present takes
        the new text in place, as XmlElement::setAttribute does. The tree's depth is what a
        restore let through (see xmlNestingWithin) plus our own one level. */
    ChunkElement readStreamedElement (juce::InputStream& in)
    {
        ChunkElement element;
        element.tag = in.readString();

        const auto numProperties = in.readCompressedInt();
        std::unordered_map<std::string, size_t> positions;

        for (int i = 0; i < numProperties && ! in.isExhausted(); ++i)
        {
            auto name = in.readString();
            const auto value = juce::var::readFromStream (in);
            juce::String text;

            if (auto* block = value.getBinaryData())
            {
                name = "base64:" + name;
                text = block->toBase64Encoding();
            }
            else
            {
                text = value.toString();
            }

            const auto [position, added] = positions.emplace (name.toStdString(), element.attributes.size());

            if (added)
                element.attributes.emplace_back (name, text);
            else
                element.attributes[position->second].second = text;
        }

        const auto numChildren = in.readCompressedInt();

        for (int i = 0; i < numChildren && ! in.isExhausted(); ++i)
            element.children.push_back (readStreamedElement (in));

        return element;
    }

    /** An attribute's text as XmlElement::writeTo writes it. */
    void writeEscaped (juce::MemoryOutputStream& out, const juce::String& text)
    {
        auto isLegal = [] (juce::juce_wchar c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                     || (c != 0 && c < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
        };

        for (auto t = text.getCharPointer();;)
        {
            const auto c = t.getAndAdvance();

            if (c == 0)
                return;

            if (isLegal (c))
                out.writeByte ((char) c);
            else if (c == '&')  out << "&amp;";
            else if (c == '"')  out << "&quot;";
            else if (c == '>')  out << "&gt;";
            else if (c == '<')  out << "&lt;";
            else                out << "&#" << (int) c << ';';
        }
    }

    void writeAttribute (juce::MemoryOutputStream& out, const std::pair<juce::String, juce::String>& attribute)
    {
        out << " " << attribute.first << "=\"";
        writeEscaped (out, attribute.second);
        out << "\"";
    }

    void writeWhole (juce::MemoryOutputStream& out, const ChunkElement& element)
    {
        out << "<" << element.tag;

        for (const auto& attribute : element.attributes)
            writeAttribute (out, attribute);

        if (element.children.empty())
        {
            out << "/>";
            return;
        }

        out << ">";

        for (const auto& child : element.children)
            writeWhole (out, child);

        out << "</" << element.tag << ">";
    }

    /** Writes the root, its owned parts always and the rest while the budget lasts. With
        measureOnly, only the owned parts are written, each element closed in its longer form
        when it has children that might be kept: their size bounds the owned part of the real
        writing from above. */
    class ChunkWriter
    {
    public:
        ChunkWriter (const juce::StringArray& keys, const juce::StringArray& ids) : ownKeys (keys), parameterIds (ids) {}

        void write (juce::MemoryOutputStream& out, const ChunkElement& root, bool measureOnly, int64_t unownedBudget)
        {
            measuring = measureOnly;
            budget = unownedBudget;
            full = false;

            out << "<" << root.tag;

            for (const auto& attribute : root.attributes)
            {
                if (ownKeys.contains (attribute.first))
                    writeAttribute (out, attribute);
                else
                    writeUnowned (out, [&] (juce::MemoryOutputStream& o) { writeAttribute (o, attribute); });
            }

            std::unordered_set<std::string> idsSeen;
            juce::MemoryOutputStream children;

            for (const auto& child : root.children)
            {
                const auto id = ownedParameterId (child);

                if (id.isNotEmpty() && idsSeen.insert (id.toStdString()).second)
                    writeOwnedParameter (children, child);
                else
                    writeUnowned (children, [&] (juce::MemoryOutputStream& o) { writeWhole (o, child); });
            }

            closeElement (out, root.tag, children, ! root.children.empty());
        }

    private:
        const juce::StringArray& ownKeys;
        const juce::StringArray& parameterIds;
        bool measuring = false, full = false;
        int64_t budget = 0;

        /** The parameter id of a child that names one of ours (its "id"), or empty. Whatever its
            tag, the first child of a parameter's id is the one the framework's parameter tree
            takes for the parameter. */
        juce::String ownedParameterId (const ChunkElement& child) const
        {
            for (const auto& attribute : child.attributes)
                if (attribute.first == "id")
                    return parameterIds.contains (attribute.second) ? attribute.second : juce::String();

            return {};
        }

        template <typename WriteFunction>
        void writeUnowned (juce::MemoryOutputStream& out, WriteFunction&& writePiece)
        {
            if (measuring || full)
                return;

            juce::MemoryOutputStream piece;
            writePiece (piece);

            if ((int64_t) piece.getDataSize() > budget)
            {
                full = true;
                return;
            }

            budget -= (int64_t) piece.getDataSize();
            out.write (piece.getData(), piece.getDataSize());
        }

        void writeOwnedParameter (juce::MemoryOutputStream& out, const ChunkElement& child)
        {
            out << "<" << child.tag;

            for (const auto& attribute : child.attributes)
            {
                if (attribute.first == "id" || attribute.first == "value")
                    writeAttribute (out, attribute);
                else
                    writeUnowned (out, [&] (juce::MemoryOutputStream& o) { writeAttribute (o, attribute); });
            }

            juce::MemoryOutputStream children;

            for (const auto& grandChild : child.children)
                writeUnowned (children, [&] (juce::MemoryOutputStream& o) { writeWhole (o, grandChild); });

            closeElement (out, child.tag, children, ! child.children.empty());
        }

        void closeElement (juce::MemoryOutputStream& out, const juce::String& tag,
                           const juce::MemoryOutputStream& children, bool hasChildren)
        {
            if (children.getDataSize() > 0 || (measuring && hasChildren))
            {
                out << ">";
                out.write (children.getData(), children.getDataSize());
                out << "</" << tag << ">";
            }
            else
            {
                out << "/>";
            }
        }
    };
}

void writeStateChunk (const juce::ValueTree& state, const juce::StringArray& ownKeys,
                      const juce::StringArray& parameterIds, int maxBytes, juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream streamed;
    state.writeToStream (streamed);
    juce::MemoryInputStream in (streamed.getData(), streamed.getDataSize(), false);
    const auto root = readStreamedElement (in);

    // The header and the framing as copyXmlToBinary writes them: magic number, text length,
    // the single-line text after the XML declaration and a space, a zero byte.
    static constexpr const char header[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    constexpr int64_t framing = 8 + 1;

    ChunkWriter writer (ownKeys, parameterIds);

    juce::MemoryOutputStream owned;
    writer.write (owned, root, true, 0);
    const auto budget = (int64_t) maxBytes - framing - (int64_t) std::strlen (header) - (int64_t) owned.getDataSize();

    juce::MemoryOutputStream text;
    text << header;
    writer.write (text, root, false, budget);

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getDataSize());
    out.write (text.getData(), text.getDataSize());
    out.writeByte (0);
}

juce::String restoredSourceName (const juce::String& storedText)
{
    if (storedText.length() <= maxSourceNameLength)
        return storedText;

    return storedText.substring (0, maxSourceNameLength);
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
