#pragma once

// For the tests that look at the program's drawing in both themes: colours compared channel by
// channel within a tolerance (anti-aliasing and the renderer's rounding of blends), and a guard
// that puts the light theme back, which every other test expects.

#include "ui/KRVLookAndFeel.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace zabo::test
{

/** Whether every channel (alpha too) of the two colours differs by at most the tolerance. */
inline bool near (juce::uint32 a, juce::uint32 b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
            return false;

    return true;
}

/** Restores the light theme when it ends. */
struct ThemeGuard
{
    ~ThemeGuard()   { krv::darkTheme = false; }
};

} // namespace zabo::test
