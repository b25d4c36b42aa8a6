/*
 * Checks that the processor reports the name that matches the standalone or plug-in build.
 */
#include "processor/ZaboAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorSmoke, NameMatchesTheBuild)
{
    zabo::ZaboAudioProcessor p;
    EXPECT_EQ (p.getName(), ZABO_STANDALONE_BUILD ? juce::String ("ZABO") : juce::String ("ZABO FX"));
}
