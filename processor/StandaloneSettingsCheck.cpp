#include "processor/StandaloneSettingsCheck.h"

#include "processor/FileWriting.h"
#include "processor/InputSanitising.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace zabo
{

namespace
{
    // PropertiesFile first reads this many bytes alone, to see the root element's name.
    constexpr size_t firstReadBytes = 8192;

    bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    /** Whether the text opens as every settings file does (a byte order mark, white space and the
        XML declaration, each optional, then the "PROPERTIES" start tag) and that start tag ends
        inside the first read: the reader's first pass then stops at its '>', well before the place
        where the first read is cut. Anything else before the root (a comment, a DOCTYPE, a root
        with attributes) is not written by PropertiesFile and not needed. */
    bool opensAsSettingsFile (const char* bytes, size_t numBytes) noexcept
    {
        const auto end = std::min (numBytes, firstReadBytes);
        size_t i = 0;

        auto skipSpace = [&] { while (i < end && isSpace (bytes[i])) ++i; };
        auto startsWith = [&] (const char* text)
        {
            const auto length = std::strlen (text);
            return end - i >= length && std::memcmp (bytes + i, text, length) == 0;
        };

        if (startsWith ("\xef\xbb\xbf"))
            i += 3;

        skipSpace();

        if (startsWith ("<?xml"))
        {
            for (i += 5; i + 1 < end && ! (bytes[i] == '?' && bytes[i + 1] == '>'); ++i) {}

            if (i + 1 >= end)
                return false;

            i += 2;
            skipSpace();
        }

        if (! startsWith ("<PROPERTIES"))
            return false;

        i += 11;
        skipSpace();

        if (startsWith ("/"))
            ++i;

        return i < end && bytes[i] == '>';
    }

    /** Whether a stored value may be parsed as XML, as getXmlValue does with the audio device
        setup and PropertiesFile with every value when it writes the file. The reader stops at
        once at a value that does not open with '<' or white space (a path, a number, a base64
        state, "R&B <live>.state"); any other value must be safe to parse. */
    bool isSafeStoredValue (const juce::String& value)
    {
        if (! isValidUtf8 (value))
            return false;

        const auto first = value[0];

        if (! value.containsChar ('<') || (first > ' ' && first < 0x80 && first != '<'))
            return true;

        return isSafeXmlText (value) && xmlNestingWithin (value, maxXmlNesting);
    }

    /** Whether an element, or one inside it, holds both text and elements. PropertiesFile keeps
        an element stored in a value as its text on one line, and JUCE's writer then writes an
        element that follows text as if lines were wanted, with no line end to write: it reads a
        null pointer (the program dies at every start). The device setup holds no text at all. */
    bool hasMixedContent (const juce::XmlElement& element)
    {
        bool text = false, elements = false;

        for (auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                text = true;
                continue;
            }

            elements = true;

            if (hasMixedContent (*child))   // as deep as the nesting checked before, at most
                return true;
        }

        return text && elements;
    }

    /** Whether the processor's stored state ("<byte count>.<base64>") names no more bytes than its
        text holds: MemoryBlock::fromBase64Encoding allocates the count it reads before it decodes
        anything, so a count of two billion, or a negative one, would stop every start. */
    bool isSafeStoredState (const juce::String& value)
    {
        const auto dot = value.indexOfChar ('.');

        if (dot < 0)
            return true;    // not read at all

        const auto count = readLeadingInt64 (value.substring (0, dot));
        const auto characters = value.length() - dot - 1;
        return count >= 0 && count <= (int64_t) characters;
    }
}

juce::String findSettingsProblem (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    if (bytes == nullptr || numBytes == 0)
        return "it is empty";

    if (numBytes > (size_t) maxSettingsFileBytes)
        return "it is larger than " + juce::String (maxSettingsFileBytes / (1024 * 1024)) + " MB";

    if (numBytes >= 4 && (std::memcmp (bytes, "PROP", 4) == 0 || std::memcmp (bytes, "CPRP", 4) == 0))
        return "it is in a binary format that ZABO never writes";

    if (std::memchr (bytes, 0, numBytes) != nullptr)
        return "it is not a text file";

    if (! isValidUtf8 (bytes, numBytes))
        return "it is not UTF-8 text";

    if (! opensAsSettingsFile (bytes, numBytes))
        return "it does not begin as a settings file does";

    // The text the reader parses: the bytes after a byte order mark.
    const size_t bom = (numBytes >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0) ? 3 : 0;
    const auto text = juce::String::fromUTF8 (bytes + bom, (int) (numBytes - bom));

    if (! isSafeXmlText (text))
        return "it holds XML that ZABO does not read";

    if (! xmlNestingWithin (text, maxXmlNesting))
        return "it is nested deeper than any settings file ZABO writes";

    const auto root = juce::XmlDocument (text).getDocumentElement();

    if (root == nullptr || ! root->hasTagName ("PROPERTIES"))
        return "it is not a settings file";

    // The values as PropertiesFile reads them: an element inside a value is kept as its text.
    int count = 0;

    for (auto* e : root->getChildWithTagNameIterator ("VALUE"))
    {
        if (++count > maxSettingsValues)
            return "it holds more settings than ZABO writes";

        const auto name = e->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        const auto* stored = e->getFirstChildElement();

        if (stored != nullptr && hasMixedContent (*stored))
            return "one of its settings holds XML that ZABO does not read";

        const auto value = stored != nullptr
                         ? stored->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                         : e->getStringAttribute ("val");

        if (! isSafeStoredValue (value))
            return "one of its settings holds XML that ZABO does not read";

        if (name == "filterState" && ! isSafeStoredState (value))
            return "its saved state is damaged";
    }

    return {};
}

SettingsFileCheck checkSettingsFile (const juce::File& file)
{
    SettingsFileCheck check;
    check.status = SettingsFileCheck::Status::refused;
    std::vector<uint8_t> data;
    bool opened = false;

    if (! readRegularFileChecked (file, maxSettingsFileBytes, data, check.problem, opened))
    {
        // Nothing there (also a broken link, which PropertiesFile replaces when it writes, and a
        // file another instance started at the same moment has just set aside): PropertiesFile
        // starts empty.
        if (! opened && ! file.exists())
            return {};

        return check;
    }

    check.problem = findSettingsProblem (data.data(), data.size());

    if (check.problem.isEmpty())
        check.status = SettingsFileCheck::Status::ok;

    return check;
}

SettingsFileStart prepareSettingsFile (const juce::File& file)
{
    SettingsFileStart start;
    const auto check = checkSettingsFile (file);

    if (check.status != SettingsFileCheck::Status::refused)
        return start;

    start.notice = "The settings file " + file.getFullPathName() + " could not be read (" + check.problem + "). ";
    juce::File aside;
    int error = 0;

    if (moveAside (file, aside, error))
    {
        start.setAside = aside;
        start.notice << "It was set aside as " << aside.getFullPathName()
                     << ", and ZABO starts with its default settings (audio device, window place and last state).";
        return start;
    }

    // Moved or removed since it was read (another instance set it aside first): it is missing,
    // and this start reads and writes its settings as usual, with nothing to tell.
    if (error == ENOENT)
        return {};

    start.readable = false;
    start.notice << "It could not be set aside as " << setAsideFileFor (file).getFullPathName() << " (" << fileErrorText (error)
                 << "), so ZABO leaves it as it is and starts with its default settings; "
                    "settings changed now last only while ZABO runs.";
    return start;
}

} // namespace zabo
