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

bool xmlNestingWithin (const juce::String& xmlText, int maxDepth) noexcept
{
    if (! isValidUtf8 (xmlText))
        return false;

    auto t = xmlText.getCharPointer();
    int depth = 0;

    auto skipPast = [&t] (const char* terminator)
    {
        const auto len = (int) std::strlen (terminator);

        while (! t.isEmpty())
        {
            if (t.compareUpTo (juce::CharPointer_ASCII (terminator), len) == 0)
            {
                t += len;
                return;
            }

            ++t;
        }
    };

    while (! t.isEmpty())
    {
        if (*t != '<')
        {
            ++t;
            continue;
        }

        ++t;

        if (t.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)       { skipPast ("-->"); continue; }
        if (t.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)  { skipPast ("]]>"); continue; }
        if (*t == '?')                                                      { skipPast ("?>");  continue; }
        if (*t == '!')                                                      { skipPast (">");   continue; }

        if (*t == '/')
        {
            --depth;
            skipPast (">");
            continue;
        }

        // An opening tag: find its end, noting whether it closes itself. Attribute values may
        // hold '>' inside quotes.
        ++depth;

        if (depth > maxDepth)
            return false;

        juce::juce_wchar quote = 0, previous = 0;

        while (! t.isEmpty())
        {
            const auto c = *t;
            ++t;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (previous == '/')
                    --depth;

                break;
            }

            previous = c;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& xmlText)
{
    if (! isSafeXmlText (xmlText) || ! xmlNestingWithin (xmlText, maxXmlNesting))
        return {};

    return juce::parseXML (xmlText);
}

} // namespace zabo
