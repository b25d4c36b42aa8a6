#pragma once

// Reading numbers and XML that come from outside the program (the state chunk a host hands back,
// "rolls.xml", typed parameter text). Whatever the text holds, the result is a defined value:
// no overflow, no NaN or infinity passed on, no float-to-integer conversion out of range, and no
// parse deep enough to exhaust the stack.

#include "generator/Utf8Text.h"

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

/** The leading decimal number of a text, read as juce::String::getDoubleValue reads it (leading
    spaces, a sign, digits with one decimal point, an exponent; "nan" and "inf"; no number reads
    as 0), but with an exponent of any length: JUCE 7.0.5 accumulates the exponent in an int,
    which overflows on a text such as "1e9999999999". */
double readDecimal (const juce::String& text);

/** readDecimal, or fallback when that is not a finite number ("nan", "inf", an overflow). */
double readFiniteDouble (const juce::String& text, double fallback);

/** A finite double limited to lo..hi and only then narrowed to float, so the narrowing is always
    defined; fallback when the value is not finite. */
float clampToFloat (double value, float lo, float hi, float fallback) noexcept;

/** Truncates a double toward zero into int64; fallback when it is not finite or does not fit. */
int64_t truncateToInt64 (double value, int64_t fallback) noexcept;

/** Whether JUCE 7.0.5's XmlDocument, reading this text, descends into element children no more
    than maxDepth levels deep (a document whose root holds children is one level). The reader
    descends recursively, so a text of many thousands of nested elements would exhaust the stack;
    such a text is never handed to it. The text is walked by the reader's own rules (comments,
    a DOCTYPE and its internal subset, CDATA, processing instructions, quoted attribute values,
    and its way of reading on after an error), so no construct can hide a level from the count.
    False also for text that is not valid UTF-8, for an entity other than the predefined five and
    well-formed character references, and for text the reader would never finish. */
bool xmlNestingWithin (const juce::String& xmlText, int maxDepth) noexcept;

/** Whether an XML text is safe to hand to JUCE 7.0.5's XmlDocument: valid UTF-8, no processing
    instruction but the declaration at the start (one followed by text inside an element makes
    the parser loop forever), every character reference ("&#...;") complete and naming a
    character (an unterminated one makes the parser read past the end of the text), and no
    entity but the five predefined ones (another is expanded from the document's own
    definitions and parsed again as XML, which reads past the end of the text). */
bool isSafeXmlText (const juce::String& xmlText) noexcept;

/** Parses an XML document, or gives null when it is not safe to parse (see isSafeXmlText), is
    nested deeper than any file of ours (see xmlNestingWithin) or does not parse. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& xmlText);

/** The element nesting that any document the program writes stays well within. */
constexpr int maxXmlNesting = 32;

} // namespace zabo
