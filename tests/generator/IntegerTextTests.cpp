/*
 * Pins down the two integer helpers used for reading text: readSignedDigits parses an optional
 * sign and the leading digits into a 64-bit value that saturates, and saturateToInt32 clamps a
 * 64-bit value into 32 bits.
 */
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace zabo;

TEST (IntegerText, ReadSignedDigitsSaturatesInsteadOfWrapping)
{
    constexpr auto int64Max = std::numeric_limits<int64_t>::max();
    constexpr auto int64Min = std::numeric_limits<int64_t>::min();

    // Parsing stops at the first non-digit, so "1e5" reads 1; a leading blank, or a blank after
    // the sign, reads as 0, and a magnitude past the 64-bit range sticks at the nearest limit.
    const struct { const char* text; int64_t value; } cases[] = {
        { "42", 42 }, { "-7x", -7 }, { "+5", 5 }, { "007", 7 }, { "1e5", 1 }, { "", 0 }, { "-", 0 }, { "- 5", 0 },
        { " 3", 0 }, { "\t3", 0 }, { "abc", 0 },
        { "9223372036854775807", int64Max }, { "9223372036854775808", int64Max },
        { "-9223372036854775808", int64Min }, { "-9223372036854775809", int64Min },
        // Twenty digits: one more digit on the largest 19-digit magnitudes must not wrap an unsigned 64-bit value.
        { "18446744073709551616", int64Max }, { "18446744073709551642", int64Max }, { "-18446744073709551642", int64Min },
        { "99999999999999999999999999999999", int64Max },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readSignedDigits (c.text), c.value) << c.text;

    // A null text is accepted and reads as 0, like the empty string.
    EXPECT_EQ (readSignedDigits (nullptr), 0);
}

TEST (IntegerText, SaturateToInt32)
{
    // Values outside the 32-bit range clamp to its ends, so 2147483648 becomes 2147483647.
    const struct { int64_t value; int32_t expected; } cases[] = {
        { 0, 0 }, { -5, -5 }, { 2147483647, 2147483647 }, { 2147483648LL, 2147483647 },
        { -2147483648LL, -2147483647 - 1 }, { -2147483649LL, -2147483647 - 1 },
        { std::numeric_limits<int64_t>::max(), 2147483647 }, { std::numeric_limits<int64_t>::min(), -2147483647 - 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (saturateToInt32 (c.value), c.expected) << c.value;
}
