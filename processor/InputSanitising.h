#pragma once

// Reading numbers and XML that come from outside the program (the state chunk a host hands back,
// "rolls.xml", typed parameter text). Whatever the text holds, the result is a defined value:
// no overflow, no NaN or infinity passed on, no float-to-integer conversion out of range, and no
// parse deep enough to exhaust the stack.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zabo
{

/** The leading decimal integer of a text, read as juce::String::getIntValue reads it (leading
    spaces and a sign allowed, reading stops at the first non-digit, no digits reads as 0), but
    saturated to the int64 range instead of wrapping. */
int64_t readLeadingInt64 (const juce::String& text) noexcept;

/** readLeadingInt64 limited to lo..hi. */
int32_t readClampedInt (const juce::String& text, int32_t lo, int32_t hi) noexcept;

/** The leading number of a text as juce::String::getDoubleValue reads it; fallback when that is
    not a finite number ("nan", "inf", an overflow). */
double readFiniteDouble (const juce::String& text, double fallback) noexcept;

/** A finite double limited to lo..hi and only then narrowed to float, so the narrowing is always
    defined; fallback when the value is not finite. */
float clampToFloat (double value, float lo, float hi, float fallback) noexcept;

/** Truncates a double toward zero into int64; fallback when it is not finite or does not fit. */
int64_t truncateToInt64 (double value, int64_t fallback) noexcept;

/** Whether the elements of an XML text nest no deeper than maxDepth. The XML reader descends
    recursively, so a text of many thousands of nested elements would exhaust the stack; such a
    text is never handed to it. Comments, CDATA sections and processing instructions are skipped. */
bool xmlNestingWithin (const juce::String& xmlText, int maxDepth) noexcept;

/** Parses an XML document, or gives null when it is nested deeper than any file of ours
    (see xmlNestingWithin) or does not parse. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& xmlText);

/** The element nesting that any document the program writes stays well within. */
constexpr int maxXmlNesting = 32;

} // namespace zabo
