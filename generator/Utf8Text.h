#pragma once

// Checking text from outside before it is walked: juce::String keeps invalid UTF-8 bytes as they
// are, and its UTF-8 pointer then steps past the terminating zero after a lead byte such as 0xdc.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zabo
{

/** Whether the bytes are well-formed UTF-8: no stray continuation bytes, no sequence cut short
    by the end, no overlong forms, no surrogates and nothing above U+10FFFF. Text that fails must
    not be walked as a juce::String at all. */
inline bool isValidUtf8 (const char* data, size_t numBytes) noexcept
{
    if (data == nullptr)
        return numBytes == 0;

    const auto* b = reinterpret_cast<const uint8_t*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const uint32_t lead = b[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        uint32_t code = 0, minimum = 0;

        if      ((lead & 0xe0) == 0xc0) { extra = 1; code = lead & 0x1f; minimum = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0f; minimum = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07; minimum = 0x10000; }
        else return false;      // a continuation byte without a lead, or 0xf8..0xff

        if (numBytes - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const uint32_t c = b[i + (size_t) k];

            if ((c & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (c & 0x3f);
        }

        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

/** isValidUtf8 of the text's own bytes. */
inline bool isValidUtf8 (const juce::String& text) noexcept
{
    // The raw bytes up to the terminating zero: walking them byte by byte never passes it.
    const auto* raw = text.toRawUTF8();
    return isValidUtf8 (raw, std::strlen (raw));
}

} // namespace zabo
