#include "InputSanitising.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zabo
{

int64_t readLeadingInt64 (const juce::String& text) noexcept
{
    auto t = text.getCharPointer();
    t.incrementToEndOfWhitespace();

    bool negative = false;

    if (*t == '-' || *t == '+')
    {
        negative = (*t == '-');
        ++t;
    }

    // Accumulate the magnitude as unsigned and stop growing once it passes the int64 range.
    constexpr uint64_t limit = (uint64_t) std::numeric_limits<int64_t>::max();
    uint64_t magnitude = 0;

    for (;;)
    {
        const auto c = *t;

        if (c < '0' || c > '9')
            break;

        if (magnitude <= limit)
            magnitude = magnitude * 10 + (uint64_t) (c - '0');

        ++t;
    }

    if (magnitude > limit)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();

    return negative ? -(int64_t) magnitude : (int64_t) magnitude;
}

int32_t readClampedInt (const juce::String& text, int32_t lo, int32_t hi) noexcept
{
    const auto v = readLeadingInt64 (text);
    return (int32_t) (v < lo ? lo : (v > hi ? hi : v));
}

double readFiniteDouble (const juce::String& text, double fallback) noexcept
{
    const auto v = text.getDoubleValue();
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

bool xmlNestingWithin (const juce::String& xmlText, int maxDepth) noexcept
{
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
    if (! xmlNestingWithin (xmlText, maxXmlNesting))
        return {};

    return juce::parseXML (xmlText);
}

} // namespace zabo
