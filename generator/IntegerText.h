#pragma once

// Integers read from text that may come from anywhere (saved state, rolls, typed text): a
// number of any length reads as the nearest representable value instead of overflowing.

#include <cstdint>

namespace zabo
{

/** The optional sign and the run of decimal digits where the text starts (NUL-terminated, UTF-8);
    reading stops at the first other character and no digits read as 0. Saturates at the int64
    limits. Leading white space is the caller's to skip: the texts differ in what they allow. */
int64_t readSignedDigits (const char* text) noexcept;

/** The value limited to the int32 range. */
int32_t saturateToInt32 (int64_t value) noexcept;

} // namespace zabo
