#include "InputSanitising.h"

#include "generator/IntegerText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace zabo
{

int64_t readLeadingInt64 (const juce::String& text) noexcept
{
    auto t = text.getCharPointer();
    t.incrementToEndOfWhitespace();
    return readSignedDigits (t.getAddress());
}

int32_t readClampedInt (const juce::String& text, int32_t lo, int32_t hi) noexcept
{
    const auto v = readLeadingInt64 (text);
    return (int32_t) (v < lo ? lo : (v > hi ? hi : v));
}

double readDecimal (const juce::String& text)
{
    if (! isValidUtf8 (text))
        return 0.0;

    const auto* p = text.toRawUTF8();

    while (juce::CharacterFunctions::isWhitespace ((char) *p))
        ++p;

    std::string number;
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    auto startsWithWord = [p] (const char* word)
    {
        for (int i = 0; word[i] != 0; ++i)
            if (p[i] == 0 || (p[i] | 0x20) != word[i])
                return false;

        return true;
    };

    if (startsWithWord ("nan"))
        return std::numeric_limits<double>::quiet_NaN();

    if (startsWithWord ("inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    if (negative)
        number += '-';

    bool anyDigit = false, point = false;

    for (;; ++p)
    {
        if (*p >= '0' && *p <= '9')
        {
            number += *p;
            anyDigit = true;
        }
        else if (*p == '.' && ! point)
        {
            number += '.';
            point = true;
        }
        else
        {
            break;
        }
    }

    if (! anyDigit)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        bool negativeExponent = false;

        if (*q == '-' || *q == '+')
        {
            negativeExponent = (*q == '-');
            ++q;
        }

        if (*q >= '0' && *q <= '9')
        {
            // Saturated well beyond any exponent a double reaches, however long the digits
            // run; the mantissa can shift it by at most its own length (a few million).
            constexpr int64_t limit = 1000000000;
            int64_t exponent = 0;

            for (; *q >= '0' && *q <= '9'; ++q)
                exponent = std::min (limit, exponent * 10 + (*q - '0'));

            number += negativeExponent ? "e-" : "e";
            number += std::to_string (exponent);
        }
    }

    // strtod reads the number exactly as the framework's reader hands it on, in the "C" locale
    // whatever the program's locale is.
    static const locale_t cLocale = ::newlocale (LC_ALL_MASK, "C", (locale_t) 0);
    return ::strtod_l (number.c_str(), nullptr, cLocale);
}

double readFiniteDouble (const juce::String& text, double fallback)
{
    const auto v = readDecimal (text);
    return std::isfinite (v) ? v : fallback;
}

float clampToFloat (double value, float lo, float hi, float fallback) noexcept
{
    if (! std::isfinite (value))
        return fallback;

    if (value < (double) lo) return lo;
    if (value > (double) hi) return hi;
    return (float) value;
}

int64_t truncateToInt64 (double value, int64_t fallback) noexcept
{
    // 2^63 is exactly representable; anything at or beyond it (either sign) does not fit.
    constexpr double bound = 9223372036854775808.0;

    if (! std::isfinite (value) || value >= bound || value < -bound)
        return fallback;

    return (int64_t) value;
}

bool isSafeXmlText (const juce::String& xmlText) noexcept
{
    if (! isValidUtf8 (xmlText))
        return false;

    const auto* p = xmlText.toRawUTF8();

    // The declaration may open the text (after a byte order mark and white space); no other
    // processing instruction is allowed anywhere.
    auto start = p;

    if (std::strncmp (start, "\xef\xbb\xbf", 3) == 0)
        start += 3;

    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
        ++start;

    if (start[0] == '<' && start[1] == '?')
    {
        const auto* end = std::strstr (start + 2, "?>");

        if (end == nullptr)
            return false;

        p = end + 2;
    }

    for (; *p != 0; ++p)
    {
        if (p[0] == '<' && p[1] == '?')
            return false;

        if (p[0] != '&')
            continue;

        // The five predefined entities; any other name would be looked up in the document's
        // own definitions and its text parsed again as XML, which no file of ours needs.
        if (p[1] != '#')
        {
            bool known = false;

            for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                if (juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_UTF8 (p + 1), juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
                    known = true;

            if (! known)
                return false;

            continue;
        }

        // A character reference: "&#" decimal digits ";" or "&#x" hex digits ";", naming a
        // character other than zero and the surrogates.
        auto q = p + 2;
        const bool hex = (*q == 'x' || *q == 'X');

        if (hex)
            ++q;

        uint32_t code = 0;
        int digits = 0;

        for (;; ++q)
        {
            const int value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) *q)
                                  : ((*q >= '0' && *q <= '9') ? *q - '0' : -1);

            if (value < 0)
                break;

            if (++digits > 8)
                return false;

            code = code * (hex ? 16u : 10u) + (uint32_t) value;

            if (code > 0x10ffff)
                return false;
        }

        if (digits == 0 || *q != ';' || code == 0 || (code >= 0xd800 && code <= 0xdfff))
            return false;

        p = q;
    }

    return true;
}

namespace
{
    /** Walks an XML text the way juce::XmlDocument 7.0.5 reads it, step for step, but without
        building anything and without recursion: where the reader descends into an element's
        children (a call that recurses), this walk counts one level. Every construct is consumed
        by the same rule the reader applies, so nothing can hide an element from the count:
        a comment runs from "<!--" to the next "-->" found after those four characters (so
        "<!-->" opens one), a DOCTYPE at the start counts its own '<' and '>', CDATA runs to
        "]]>", a quoted attribute value runs to its own quote, and the reader's quirks after an
        error (it goes on reading in the enclosing element) are followed too.

        The one thing not followed is an entity other than the five predefined ones and a
        well-formed character reference: the reader would parse its expansion again as XML, so
        such a text is refused outright (isSafeXmlText refuses it as well). */
    class XmlReaderWalk
    {
    public:
        XmlReaderWalk (juce::String::CharPointerType text, int maxDepthToAllow) noexcept
            : input (text), maxDepth (maxDepthToAllow) {}

        /** Whether the reader would descend no deeper than maxDepth and come to an end. */
        bool staysWithinDepth() noexcept
        {
            if (input.isEmpty())
                return true;

            if (! readHeader() || ! readDocType())
                return true;    // the reader stops before the first element

            switch (readElementStart())
            {
                case Element::none:    return true;
                case Element::closed:  return true;
                case Element::unsafe:  return false;
                case Element::opened:  break;
            }

            if (maxDepth < 1)
                return false;

            for (int depth = 1; depth > 0;)
            {
                switch (readChildStep())
                {
                    case Step::leave:   --depth; break;
                    case Step::next:    break;
                    case Step::enter:   if (++depth > maxDepth) return false; break;
                    case Step::unsafe:  return false;
                }
            }

            return true;
        }

    private:
        enum class Element { none, closed, opened, unsafe };
        enum class Step { leave, next, enter, unsafe };

        juce::String::CharPointerType input;
        const int maxDepth;
        bool outOfData = false;

        static bool isNameChar (juce::juce_wchar c) noexcept
        {
            if (c < 128)
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                         || c == '_' || c == '-' || c == ':' || c == '.';

            return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
        }

        static juce::String::CharPointerType endOfName (juce::String::CharPointerType p) noexcept
        {
            while (isNameChar (*p))
                ++p;

            return p;
        }

        juce::juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();

            if (c == 0)
            {
                outOfData = true;
                --input;
            }

            return c;
        }

        // White space, comments and processing instructions between the parts of the document.
        void skipNextWhiteSpace() noexcept
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                if (*input == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        const auto close = input.indexOf (juce::CharPointer_ASCII ("-->"));

                        if (close < 0)
                        {
                            outOfData = true;
                            return;
                        }

                        input += close + 3;
                        continue;
                    }

                    if (input[1] == '?')
                    {
                        input += 2;
                        const auto close = input.indexOf (juce::CharPointer_ASCII ("?>"));

                        if (close < 0)
                        {
                            outOfData = true;
                            return;
                        }

                        input += close + 2;
                        continue;
                    }
                }

                return;
            }
        }

        bool readHeader() noexcept
        {
            skipNextWhiteSpace();

            if (input.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                const auto end = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

                if (end.isEmpty())
                    return false;

                input = end + 2;
                skipNextWhiteSpace();
            }

            return true;
        }

        bool readDocType() noexcept
        {
            if (input.compareUpTo (juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            {
                input += 9;

                for (int open = 1; open > 0;)
                {
                    const auto c = readNextChar();

                    if (outOfData)
                        return false;

                    if (c == '<')
                        ++open;
                    else if (c == '>')
                        --open;
                }
            }

            return true;
        }

        /** An entity or character reference, from its '&'. Only the forms whose expansion is one
            character are followed; false for any other. */
        bool readEntity() noexcept
        {
            ++input;

            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (name);

                if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
                {
                    input += length;
                    return true;
                }
            }

            if (*input != '#')
                return false;

            ++input;
            const bool hex = (*input == 'x' || *input == 'X');

            if (hex)
                ++input;

            int digits = 0;

            for (;; ++input, ++digits)
            {
                const auto c = *input;
                const bool isDigit = hex ? juce::CharacterFunctions::getHexDigitValue (c) >= 0 : (c >= '0' && c <= '9');

                if (! isDigit)
                    break;
            }

            if (digits < 1 || digits > 8 || *input != ';')
                return false;

            ++input;
            return true;
        }

        bool readQuotedString() noexcept
        {
            const auto quote = readNextChar();

            while (! outOfData)
            {
                const auto c = readNextChar();

                if (c == quote)
                    break;

                --input;

                if (c == '&')
                {
                    if (! readEntity())
                        return false;

                    continue;
                }

                for (;;)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        ++input;
                        return true;
                    }

                    if (character == '&')
                        break;

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    ++input;
                }
            }

            return true;
        }

        /** An element's start tag and attributes: none where the reader gives no element,
            closed where it gives one without reading children (an empty tag, or an error inside
            the tag), opened where it goes on to read the element's children. */
        Element readElementStart() noexcept
        {
            skipNextWhiteSpace();

            if (outOfData || *input != '<')
                return Element::none;

            ++input;
            auto nameEnd = endOfName (input);

            if (nameEnd == input)
            {
                skipNextWhiteSpace();
                nameEnd = endOfName (input);

                if (nameEnd == input)
                    return Element::none;
            }

            input = nameEnd;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Element::closed;
                }

                if (c == '>')
                {
                    ++input;
                    return Element::opened;
                }

                if (! isNameChar (c))
                    return Element::closed;

                input = endOfName (input);
                skipNextWhiteSpace();

                if (readNextChar() != '=')
                    return Element::closed;

                skipNextWhiteSpace();

                if (*input != '"' && *input != '\'')
                    return Element::closed;

                if (! readQuotedString())
                    return Element::unsafe;
            }
        }

        /** One turn of the reader's loop over an element's children. */
        Step readChildStep() noexcept
        {
            const auto start = input;
            skipNextWhiteSpace();

            if (outOfData)
                return Step::leave;

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    const auto close = input.indexOf ((juce::juce_wchar) '>');

                    if (close >= 0)
                        input += close + 1;

                    return Step::leave;
                }

                if (input[1] == '!' && (input + 2).compareUpTo (juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;

                    for (;;)
                    {
                        const auto c = *input;

                        if (c == 0)
                        {
                            outOfData = true;
                            break;
                        }

                        if (c == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }

                        ++input;
                    }

                    return Step::next;
                }

                switch (readElementStart())
                {
                    case Element::none:    return Step::leave;
                    case Element::closed:  return Step::next;
                    case Element::opened:  return Step::enter;
                    case Element::unsafe:  return Step::unsafe;
                }
            }

            // Text, read again from before the white space, up to the next tag.
            input = start;

            for (;;)
            {
                const auto c = *input;

                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        const auto close = input.indexOf (juce::CharPointer_ASCII ("-->"));

                        if (close < 0)
                        {
                            outOfData = true;
                            return Step::leave;
                        }

                        input += close + 3;
                        continue;
                    }

                    break;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return Step::leave;
                }

                if (c == '&')
                {
                    if (! readEntity())
                        return Step::unsafe;

                    continue;
                }

                for (;; ++input)
                {
                    auto next = *input;

                    if (next == '\r' && input[1] == '\n')
                        continue;

                    if (next == '<' || next == '&')
                        break;

                    if (next == 0)
                    {
                        outOfData = true;
                        return Step::leave;
                    }
                }
            }

            // Nothing read: the reader would come back to this very place for ever (a processing
            // instruction followed by text does that).
            if (input == start)
                return Step::unsafe;

            return Step::next;
        }
    };
}

bool xmlNestingWithin (const juce::String& xmlText, int maxDepth) noexcept
{
    if (! isValidUtf8 (xmlText))
        return false;

    return XmlReaderWalk (xmlText.getCharPointer(), maxDepth).staysWithinDepth();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& xmlText)
{
    if (! isSafeXmlText (xmlText) || ! xmlNestingWithin (xmlText, maxXmlNesting))
        return {};

    return juce::parseXML (xmlText);
}

} // namespace zabo
