#include "DropText.h"

namespace zabo
{

static int hexValue (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9')   return (int) (c - '0');
    if (c >= 'a' && c <= 'f')   return (int) (c - 'a') + 10;
    if (c >= 'A' && c <= 'F')   return (int) (c - 'A') + 10;
    return -1;
}

/** The path of a URI's path part with its %XX escapes decoded, or an empty string when an escape
    is broken or the result is not a usable path. A "+" stays a "+": this is no form data. */
static juce::String decodeUriPath (const juce::String& encoded)
{
    juce::MemoryOutputStream bytes;
    const auto utf8 = encoded.toStdString();

    for (size_t i = 0; i < utf8.size(); ++i)
    {
        auto c = (unsigned char) utf8[i];

        if (c == '%')
        {
            if (i + 2 >= utf8.size())
                return {};

            const auto high = hexValue ((juce::juce_wchar) (unsigned char) utf8[i + 1]);
            const auto low = hexValue ((juce::juce_wchar) (unsigned char) utf8[i + 2]);

            if (high < 0 || low < 0)
                return {};

            c = (unsigned char) (high * 16 + low);
            i += 2;
        }

        if (c == 0)
            return {};

        bytes.writeByte ((char) c);
    }

    const auto* data = static_cast<const char*> (bytes.getData());

    if (! juce::CharPointer_UTF8::isValidString (data, (int) bytes.getDataSize()))
        return {};

    return juce::String::fromUTF8 (data, (int) bytes.getDataSize());
}

/** The local path a line names, or an empty string. */
static juce::String localPathInLine (const juce::String& line)
{
    if (line.startsWithChar ('/'))
        return line;

    if (! line.startsWithIgnoreCase ("file:"))
        return {};

    auto rest = line.substring (5);

    if (rest.startsWith ("//"))
    {
        // The authority runs to the next "/": only this machine's files can be opened.
        const auto slash = rest.indexOfChar (2, '/');

        if (slash < 0)
            return {};

        const auto host = rest.substring (2, slash);

        if (host.isNotEmpty() && ! host.equalsIgnoreCase ("localhost"))
            return {};

        rest = rest.substring (slash);
    }

    if (! rest.startsWithChar ('/'))
        return {};

    return decodeUriPath (rest);
}

juce::StringArray localPathsInText (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::StringArray paths;

    for (auto line : lines)
    {
        line = line.trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        const auto path = localPathInLine (line);

        if (path.isNotEmpty())
            paths.add (path);
    }

    return paths;
}

} // namespace zabo
