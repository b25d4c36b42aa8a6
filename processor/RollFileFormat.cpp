#include "RollFileFormat.h"

#include "processor/FileWriting.h"
#include "processor/InputSanitising.h"
#include "generator/FileReading.h"
#include "generator/Vocabulary.h"

#include <cstring>
#include <limits>

// rolls.xml and the files of changes beside it, as XML: written with JUCE's XML writer, read only
// after the bytes have been checked (valid UTF-8, no nesting or entity the reader cannot take).

namespace zabo::rollformat
{

namespace
{
    /** The roll's attributes, in the order the format gives them; withSaved: the time it was
        saved last (a removal keeps no such time). */
    void writeRollAttributes (juce::XmlElement& e, const Roll& r, bool withSaved = true)
    {
        e.setAttribute ("seed", r.seed);
        e.setAttribute ("density", (double) r.density);
        e.setAttribute ("length", (double) r.length);
        e.setAttribute ("slide", (double) r.slide);
        e.setAttribute ("swing", (double) r.swing);
        e.setAttribute ("key", r.key);
        e.setAttribute ("scale", r.scale);
        e.setAttribute ("octave", r.octave);
        e.setAttribute ("range", r.range);
        e.setAttribute ("bars", r.bars);
        e.setAttribute ("genre", r.genre);

        if (withSaved)
            e.setAttribute ("saved", (double) r.saved);
    }

    /** The XML of a file's bytes: UTF-8 text up to the first zero byte, checked before the XML
        reader sees it (see isSafeXmlText); null with the reason when it cannot be read. */
    std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, size_t numBytes, int64_t maxBytes,
                                                       juce::String& problem)
    {
        // The bytes are checked before they become a juce::String (see isValidUtf8).
        const auto* bytes = static_cast<const char*> (data);
        const auto* zero = bytes != nullptr ? static_cast<const char*> (std::memchr (bytes, 0, numBytes)) : nullptr;
        const auto length = zero != nullptr ? (size_t) (zero - bytes) : numBytes;

        if (bytes == nullptr || length > (size_t) maxBytes)
        {
            problem = "it is larger than any file ZABO writes";
            return {};
        }

        if (! isValidUtf8 (bytes, length))
        {
            problem = "it is not UTF-8 text";
            return {};
        }

        auto root = parseXmlSafely (juce::String::fromUTF8 (bytes, (int) length));

        if (root == nullptr)
            problem = "it is not a saved-rolls file";

        return root;
    }

    bool hasAttribute (const juce::XmlElement& e, const char* name)
    {
        return e.hasAttribute (name);
    }

    int32_t readIndex (const juce::XmlElement& e, const char* name, int32_t fallback, int32_t lo, int32_t hi)
    {
        return hasAttribute (e, name) ? readClampedInt (e.getStringAttribute (name), lo, hi) : fallback;
    }

    float readShare (const juce::XmlElement& e, const char* name, float fallback)
    {
        if (! hasAttribute (e, name))
            return fallback;

        return clampToFloat (readFiniteDouble (e.getStringAttribute (name), (double) fallback), 0.0f, 1.0f, fallback);
    }

    /** A time in milliseconds since 1970, written as a decimal number; fallback where there is
        none, and where it is beyond the times kept (see RollList::latestTime) or no number at all
        (nan, inf): such a time is unknown. What is read writes back the same, and every time
        kept reads as written. */
    juce::int64 readTime (const juce::XmlElement& e, const char* name, juce::int64 fallback)
    {
        constexpr auto latest = (double) RollList::latestTime;

        if (! hasAttribute (e, name))
            return fallback;

        const auto time = readFiniteDouble (e.getStringAttribute (name), std::numeric_limits<double>::quiet_NaN());
        return time >= -latest && time <= latest ? (juce::int64) time : fallback;
    }
}

FileContents readFile (const juce::File& file)
{
    FileContents contents;

    if (! file.exists() || file.isDirectory())
        return contents;    // missing, or a folder in its place

    contents.status = FileStatus::unreadable;
    std::vector<uint8_t> data;

    if (! readRegularFileChecked (file, maxFileBytes, data, contents.problem, contents.opened))
        return contents;

    auto parsed = parseBytes (data.data(), data.size());
    parsed.opened = true;
    return parsed;
}

FileContents parseBytes (const void* data, size_t numBytes)
{
    FileContents contents;
    contents.status = FileStatus::unreadable;

    if (auto root = parseCheckedXml (data, numBytes, maxFileBytes, contents.problem))
        return parseDocument (*root);

    return contents;
}

FileContents parseDocument (const juce::XmlElement& root)
{
    FileContents contents;
    contents.status = FileStatus::unreadable;

    if (! root.hasTagName ("ZaboRolls"))
    {
        contents.problem = "it is not a saved-rolls file";
        return contents;
    }

    const auto version = root.hasAttribute ("version") ? readLeadingInt64 (root.getStringAttribute ("version")) : 1;

    if (version > 1)
    {
        contents.status = FileStatus::newer;
        return contents;
    }

    contents.status = FileStatus::ok;
    int removalsRead = 0;

    // "Roll" elements are the list (an older version reads nothing else); "Removed" elements are
    // the removals remembered, which an older version's write drops. A roll's "changed" time is
    // when its latest change was made: its saved time where a file does not say (older versions).
    for (auto* child : root.getChildIterator())
    {
        if (child->hasTagName ("Roll") && (int) contents.rolls.size() < RollList::maxSaved)
        {
            const auto roll = rollFromXml (*child);
            contents.append (roll, readTime (*child, "changed", roll.saved));
        }
        else if (child->hasTagName ("Removed") && removalsRead < RollList::maxRemovals)
        {
            ++removalsRead;
            auto roll = rollFromXml (*child);
            roll.saved = 0;
            contents.appendRemoval (roll, readTime (*child, "at", 0));
        }
    }

    return contents;
}

Roll rollFromXml (const juce::XmlElement& e)
{
    Roll r;
    r.seed    = readIndex (e, "seed", minSeed, minSeed, maxSeed);
    r.density = readShare (e, "density", 0.5f);
    r.length  = readShare (e, "length", 0.35f);
    r.slide   = readShare (e, "slide", 0.25f);
    r.swing   = readShare (e, "swing", 0.0f);
    r.key     = readIndex (e, "key", 0, 0, 11);
    r.scale   = readIndex (e, "scale", 0, 0, 5);
    r.octave  = readIndex (e, "octave", 1, 0, 3);
    r.range   = readIndex (e, "range", 1, 0, 2);
    r.bars    = readIndex (e, "bars", 1, 0, 2);

    const auto genre = e.getStringAttribute ("genre", "techhouse");
    r.genre = genreId (genreIndexFromId (genre.toRawUTF8()));

    r.saved = readTime (e, "saved", 0);
    return r;
}

std::unique_ptr<juce::XmlElement> createDocument (const RollList& list)
{
    auto root = std::make_unique<juce::XmlElement> ("ZaboRolls");
    root->setAttribute ("version", 1);

    for (size_t i = 0; i < list.rolls.size(); ++i)
    {
        auto* e = root->createNewChildElement ("Roll");
        writeRollAttributes (*e, list.rolls[i]);
        e->setAttribute ("changed", (double) list.changedAt[i]);
    }

    for (const auto& removal : list.removals)
    {
        auto* e = root->createNewChildElement ("Removed");
        writeRollAttributes (*e, removal.roll, false);
        e->setAttribute ("at", (double) removal.at);
    }

    return root;
}

std::unique_ptr<juce::XmlElement> createDocument (const std::vector<Roll>& rolls)
{
    RollList list;

    for (const auto& r : rolls)
        list.append (r, r.saved);

    return createDocument (list);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> createChangesDocument (const std::vector<RollChange>& changes)
{
    auto root = std::make_unique<juce::XmlElement> ("ZaboRollChanges");
    root->setAttribute ("version", 1);

    for (const auto& c : changes)
    {
        auto* e = root->createNewChildElement (c.add ? "Add" : "Remove");
        writeRollAttributes (*e, c.roll);
        e->setAttribute ("at", (double) c.at);
    }

    return root;
}

bool parseChanges (const void* data, size_t numBytes, std::vector<RollChange>& changes, bool& newer)
{
    newer = false;
    juce::String problem;
    const auto root = parseCheckedXml (data, numBytes, maxChangesFileBytes, problem);

    if (root == nullptr || ! root->hasTagName ("ZaboRollChanges"))
        return false;

    if (root->hasAttribute ("version") && readLeadingInt64 (root->getStringAttribute ("version")) > 1)
    {
        newer = true;
        return false;
    }

    int count = 0;

    for (auto* child : root->getChildIterator())
    {
        if (count >= maxChangesPerFile)
            break;

        const bool add = child->hasTagName ("Add");

        if (! add && ! child->hasTagName ("Remove"))
            continue;

        changes.push_back ({ add, rollFromXml (*child), readTime (*child, "at", 0) });
        ++count;
    }

    return true;
}

std::optional<juce::int64> changesVersionAtStart (const void* data, size_t numBytes)
{
    // Only the plainest start is taken as telling: a declaration, white space and the start tag
    // with quoted attributes (no comment, DOCTYPE or entity, which the XML reader handles its own
    // way), so that whatever it tells, the reader would find too.
    const auto* p = static_cast<const char*> (data);
    const auto* end = p != nullptr ? p + numBytes : p;

    if (const auto* zero = p != nullptr ? static_cast<const char*> (std::memchr (p, 0, numBytes)) : nullptr)
        end = zero;     // the text ends at a zero byte

    auto startsWith = [&] (const char* text)
    {
        const auto length = std::strlen (text);
        return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
    };

    auto skipWhiteSpace = [&]
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    };

    auto isNameChar = [] (char c)
    {
        return juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) (unsigned char) c)
            || c == '_' || c == '-' || c == ':' || c == '.';
    };

    auto readName = [&]
    {
        const auto* first = p;

        while (p < end && (unsigned char) *p < 0x80 && isNameChar (*p))
            ++p;

        return juce::String::fromUTF8 (first, (int) (p - first));   // ASCII; reads no byte past p
    };

    if (p == nullptr)
        return {};

    skipWhiteSpace();

    if (startsWith ("<?xml"))
    {
        while (p < end && ! startsWith ("?>"))
            ++p;

        if (p == end)
            return {};

        p += 2;
        skipWhiteSpace();
    }

    if (! startsWith ("<"))
        return {};

    ++p;

    if (! readName().equalsIgnoreCase ("ZaboRollChanges"))
        return {};

    for (;;)
    {
        const auto* beforeSpace = p;
        skipWhiteSpace();

        if (startsWith (">") || startsWith ("/>"))
            return 1;   // no version

        if (p == beforeSpace)
            return {};  // an attribute must follow white space

        const auto name = readName();
        skipWhiteSpace();

        if (name.isEmpty() || ! startsWith ("="))
            return {};

        ++p;
        skipWhiteSpace();

        if (! startsWith ("\"") && ! startsWith ("'"))
            return {};

        const auto quote = *p++;
        const auto* value = p;

        while (p < end && *p != quote)
        {
            if (*p == '&' || *p == '<' || (unsigned char) *p >= 0x80)
                return {};

            ++p;
        }

        if (p == end)
            return {};

        if (name == "version")
            return readLeadingInt64 (juce::String::fromUTF8 (value, (int) (p - value)));

        ++p;
    }
}

} // namespace zabo::rollformat
