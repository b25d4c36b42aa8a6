// The parameters of both builds: ids, order, defaults, choices, and the percent texts.

#include "processor/ParameterLayout.h"
#include "processor/SoundCatalogue.h"
#include "processor/ZaboAudioProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace zabo;

TEST (ParameterLayout, HostOrderAndCountOfEachBuild)
{
    ZaboAudioProcessor p;

   #if ZABO_STANDALONE_BUILD
    const juce::StringArray expected { "density", "key", "scale", "octaveRange", "baseOctave", "length", "slide",
                                       "bars", "swing", "sound", "volume", "drumLevel", "genre", "vary", "dragOctave" };
   #else
    const juce::StringArray expected { "density", "key", "scale", "octaveRange", "baseOctave", "length", "slide",
                                       "bars", "swing", "genre", "vary" };
   #endif

    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), expected.size());

    for (int i = 0; i < expected.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, expected[i]) << "position " << i;
        EXPECT_EQ (ranged->getVersionHint(), 1) << ranged->paramID;
    }
}

TEST (ParameterLayout, FreshInstanceDefaults)
{
    ZaboAudioProcessor p;

    struct Case { const char* id; const char* name; const char* text; float plain; };
    const Case cases[] = {
        { "density",     "Density", "50%",        0.5f },
        { "length",      "Length",  "35%",        0.35f },
        { "slide",       "Slide",   "25%",        0.25f },
        { "swing",       "Swing",   "0%",         0.0f },
        { "key",         "Key",     "C",          0.0f },
        { "scale",       "Scale",   "MINOR",      0.0f },
        { "octaveRange", "Range",   "2 OCT",      1.0f },
        { "baseOctave",  "Octave",  "C2",         0.0f },
        { "bars",        "Bars",    "2 BARS",     1.0f },
        { "genre",       "Style",   "TECH HOUSE", 0.0f },
        { "vary",        "Vary",    "0%",         0.0f },
       #if ZABO_STANDALONE_BUILD
        { "volume",      "Bass Level",  "80%",    0.8f },
        { "drumLevel",   "Drum Level",  "60%",    0.6f },
        { "dragOctave",  "Drag Octave", "C5",     3.0f },
       #endif
    };

    for (const auto& c : cases)
    {
        auto* parameter = p.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        EXPECT_EQ (parameter->getName (100), juce::String (c.name)) << c.id;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.text)) << c.id;
        EXPECT_FLOAT_EQ (test::raw (p, c.id), c.plain) << c.id;
    }

   #if ZABO_STANDALONE_BUILD
    auto* sound = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter ("sound"));
    ASSERT_NE (sound, nullptr);
    EXPECT_EQ (sound->choices, soundChoiceNames());
    if (soundChoiceNames().contains ("DEEP BASS"))
    {
        EXPECT_EQ (sound->getCurrentChoiceName(), "DEEP BASS");
    }
   #else
    for (auto* id : { "sound", "volume", "drumLevel", "dragOctave" })
        EXPECT_EQ (p.apvts.getParameter (id), nullptr) << id;
   #endif
}

TEST (ParameterLayout, ChoiceLabels)
{
    ZaboAudioProcessor p;

    struct Case { const char* id; juce::StringArray labels; };
    const Case cases[] = {
        { "key",         { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
        { "scale",       { "MINOR", "PHRYGIAN", "DORIAN", "HARM MINOR", "PENTATONIC", "MAJOR" } },
        { "octaveRange", { "1 OCT", "2 OCT", "3 OCT" } },
        { "baseOctave",  { "C2", "C3", "C4", "C5" } },
        { "bars",        { "1 BAR", "2 BARS", "4 BARS" } },
        { "genre",       { "TECH HOUSE", "LATIN TECH HOUSE", "MIN DEEP TECH", "MINIMAL BASS", "FUNK / DISCO HOUSE", "UK GARAGE" } },
    };

    for (const auto& c : cases)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (c.id));
        ASSERT_NE (choice, nullptr) << c.id;
        EXPECT_EQ (choice->choices, c.labels) << c.id;
    }
}

TEST (ParameterLayout, PercentText)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        { 0.35f, "35%" }, { 0.125f, "12%" }, { 0.375f, "38%" }, { 1.0f, "100%" }, { 0.0f, "0%" }, { 0.001f, "0%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (percentToText (c.value, 2), juce::String (c.text)) << c.value;
}

TEST (ParameterLayout, TypedTextSetsAClampedSnappedValue)
{
    ZaboAudioProcessor p;
    auto* density = p.apvts.getParameter ("density");
    auto* vary = p.apvts.getParameter ("vary");

    struct Case { const char* text; float expected; };
    const Case cases[] = {
        { "150", 1.0f }, { "-20%", 0.0f }, { "abc", 0.0f }, { "33.3", 0.333f }, { "35%", 0.35f },
        // Text that is not a finite number never reaches the parameter as one.
        { "nan", 0.0f }, { "inf", 1.0f }, { "-inf", 0.0f }, { "1e300", 1.0f }, { "-1e300", 0.0f }, { "1e-300", 0.0f },
    };

    for (const auto& c : cases)
    {
        density->setValueNotifyingHost (density->getValueForText (c.text));
        EXPECT_NEAR (test::raw (p, "density"), c.expected, 1.0e-6f) << c.text;

        const auto v = percentFromText (c.text);
        EXPECT_TRUE (std::isfinite (v)) << c.text;
        EXPECT_GE (v, 0.0f) << c.text;
        EXPECT_LE (v, 1.0f) << c.text;
    }

    // "vary" is continuous: typed text is not snapped to 0.001.
    vary->setValueNotifyingHost (vary->getValueForText ("12.34"));
    EXPECT_NEAR (test::raw (p, "vary"), 0.1234f, 1.0e-6f);
}

TEST (ParameterLayout, DefaultSoundChoice)
{
    struct Case { juce::StringArray names; int expected; };
    const Case cases[] = {
        { { "5TH BASS", "DEEP BASS", "HARMONIC BASS" }, 1 },
        { { "DEEP BASS", "KNOCK BASS" }, 0 },
        { { "NONE" }, 0 },
        { { "5TH BASS", "deep bass" }, 0 },     // the lookup is case-sensitive
        { {}, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (defaultSoundIndex (c.names), c.expected) << c.names.joinIntoString (",");
}
