// The two tempo rules every part of the program shares: a tempo for our own clock and the
// dragged file (kept within 20..400 BPM), and the tempo at which the host's positions advance
// (the host's own whenever it is usable).

#include "processor/HostTempo.h"

#include <gtest/gtest.h>

#include <limits>

namespace zabo
{
namespace
{

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (HostTempo, OurOwnClockKeepsToTwentyToFourHundred)
{
    const struct { double bpm, expected; } cases[] = {
        { 126.0, 126.0 }, { 120.0, 120.0 }, { 90.5, 90.5 }, { 20.0, 20.0 }, { 400.0, 400.0 },
        { 19.99, 126.0 }, { 400.01, 126.0 }, { 500.0, 126.0 }, { 0.0, 126.0 }, { -120.0, 126.0 },
        { nan, 126.0 }, { inf, 126.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (boundedHostTempo (c.bpm), c.expected) << c.bpm;
}

TEST (HostTempo, AFollowedHostIsFollowedAtAnyFiniteTempoAboveZero)
{
    const struct { double bpm, expected; } cases[] = {
        { 120.0, 120.0 }, { 19.0, 19.0 }, { 401.0, 401.0 }, { 0.5, 0.5 }, { 0.25, 0.25 }, { 5000.0, 5000.0 },
        { 1.0e6, 1.0e6 }, { 0.0, 126.0 }, { -120.0, 126.0 }, { nan, 126.0 }, { inf, 126.0 }, { -inf, 126.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (followedHostTempo (c.bpm), c.expected) << c.bpm;
}

} // namespace
} // namespace zabo
