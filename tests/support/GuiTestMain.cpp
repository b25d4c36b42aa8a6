// Test main for programs that need JUCE's message loop and GUI subsystem (headless under Xvfb,
// or without a display for tests that only need the message thread).

#include "support/XErrors.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    zabo::test::ignoreXErrors();
    return RUN_ALL_TESTS();
}
