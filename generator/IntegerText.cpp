#include "IntegerText.h"

#include <algorithm>
#include <limits>

namespace zabo
{

int64_t readSignedDigits (const char* text) noexcept
{
    if (text == nullptr)
        return 0;

    bool negative = false;

    if (*text == '-' || *text == '+')
        negative = (*text++ == '-');

    // Accumulate the magnitude as unsigned and park it just past the int64 range once it gets
    // there, before the multiplication could wrap the unsigned value round to something small.
    constexpr uint64_t limit = (uint64_t) std::numeric_limits<int64_t>::max();
    uint64_t magnitude = 0;

    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const auto digit = (uint64_t) (*text - '0');
        magnitude = (magnitude > (limit - digit) / 10) ? limit + 1 : magnitude * 10 + digit;
    }

    if (magnitude > limit)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();

    return negative ? -(int64_t) magnitude : (int64_t) magnitude;
}

int32_t saturateToInt32 (int64_t value) noexcept
{
    return (int32_t) std::clamp<int64_t> (value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

} // namespace zabo
