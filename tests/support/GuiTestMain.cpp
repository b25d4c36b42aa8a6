// Test main for programs that need JUCE's message loop and GUI subsystem (headless under Xvfb,
// or without a display for tests that only need the message thread). Every such program runs the
// processor: a parameter looked up by an id its build does not have fails the running test.

#include "processor/ParameterLayout.h"
#include "support/XErrors.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    zabo::test::ignoreXErrors();
    zabo::setUnknownParameterIdHandler ([] (const char* id)
                                        { ADD_FAILURE() << "no parameter \"" << id << "\" in this build"; });
    return RUN_ALL_TESTS();
}
