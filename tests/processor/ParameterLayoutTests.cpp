// The parameters of both builds: ids, order, defaults, choices, and the percent texts.

#include "processor/ParameterLayout.h"
#include "processor/SoundCatalogue.h"
#include "processor/ZaboAudioProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace zabo;

// Checks the host-facing parameter list of whichever build is compiled: how many parameters it
// has, the id at each position, and version hint 1 on every one.
TEST (ParameterLayout, HostOrderAndCountOfEachBuild)
{
    ZaboAudioProcessor p;

    // Spelt out here on purpose: hosts and saved projects know the parameters by these texts.

   #if ZABO_STANDALONE_BUILD
    const juce::StringArray expected { "density", "key", "scale", "octaveRange", "baseOctave", "length", "slide",
                                       "bars", "swing", "sound", "volume", "drumLevel", "genre", "vary", "dragOctave" };
   #else
    const juce::StringArray expected { "density", "key", "scale", "octaveRange", "baseOctave", "length", "slide",
                                       "bars", "swing", "genre", "vary" };
   #endif

    const auto& parameters = p.getParameters();
    // Stops here on a count mismatch, so the loop below never indexes past the end of the shorter
    // list.
    ASSERT_EQ (parameters.size(), expected.size());

    for (int i = 0; i < expected.size(); ++i)
    {
        // A parameter not derived from RangedAudioParameter has no paramID to compare, so the test
        // stops at that position instead of dereferencing null.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, expected[i]) << "position " << i;
        EXPECT_EQ (ranged->getVersionHint(), 1) << ranged->paramID;
    }
}

namespace
{
    /** Collects the ids of failed lookups while it lives, in place of the test program's handler
        (which fails the test). */
    struct UnknownIdRecorder
    {
        // Installs record and keeps the handler it replaces, so the destructor can put that one
        // back. Clearing the shared list keeps ids from an earlier recorder out of this test's
        // expectations.
        UnknownIdRecorder() : previous (setUnknownParameterIdHandler (&record))   { ids().clear(); }
        ~UnknownIdRecorder()                                                      { setUnknownParameterIdHandler (previous); }

        // The ids live in a function-local static because record is a plain function pointer and
        // can carry no state. Every recorder shares this one list.
        static std::vector<std::string>& ids()    { static std::vector<std::string> seen; return seen; }
        static void record (const char* id)       { ids().push_back (id); }

        UnknownParameterIdHandler previous;
    };

    // Compares by text with strcmp: the entries are C strings, and comparing pointers would miss
    // equal ids stored at different addresses.
    bool contains (const decltype (parameterIds)& list, const char* id)
    {
        return std::any_of (list.begin(), list.end(), [id] (const char* entry) { return std::strcmp (entry, id) == 0; });
    }
}

TEST (ParameterLayout, EveryNamedIdIsOneTheBuildHas)
{
    // parameterIds is what the processor, the editor and the tests name: it is the layout, in
    // its order, and every id in it is found. The standalone-only ids are there in ZABO alone.
    ZaboAudioProcessor p;
    UnknownIdRecorder recorder;

    // ZABO_STANDALONE_BUILD is used as 0 or 1 here. The counts 15 and 11 are the lengths of the
    // two expected lists in the first test.
    ASSERT_EQ (parameterIds.size(), ZABO_STANDALONE_BUILD ? 15u : 11u);
    const auto& parameters = p.getParameters();
    ASSERT_EQ ((size_t) parameters.size(), parameterIds.size());

    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter&> (*parameters[(int) i]).paramID, parameterIds[i]) << i;
        // findParameter must return the very object the processor lists at this position, not
        // merely one with the same id.
        EXPECT_EQ (findParameter (p.apvts, parameterIds[i]), parameters[(int) i]) << parameterIds[i];
        EXPECT_NE (findRawParameterValue (p.apvts, parameterIds[i]), nullptr) << parameterIds[i];
    }

    for (auto* id : generatorParameterIds)
        EXPECT_TRUE (contains (parameterIds, id)) << id;

    // Each standalone-only id must be in the list exactly when the build is standalone, and absent
    // from the plug-in build.
    for (auto* id : standaloneOnlyParameterIds)
        EXPECT_EQ (contains (parameterIds, id), ZABO_STANDALONE_BUILD != 0) << id;

    // These six ids are the choice parameters whose labels ChoiceLabels checks. Any of them that
    // is not a choice would give null here.
    for (auto* id : { ParamIds::key, ParamIds::scale, ParamIds::octaveRange, ParamIds::baseOctave, ParamIds::bars, ParamIds::genre })
        EXPECT_NE (findChoiceParameter (p.apvts, id), nullptr) << id;

    // Nothing above may have reported an unknown id. With the recorder installed, a failed lookup
    // shows up here instead of through the test program's handler.
    EXPECT_TRUE (recorder.ids().empty());
}

TEST (ParameterLayout, LookingUpAnIdTheBuildDoesNotHaveIsReported)
{
    ZaboAudioProcessor p;
    UnknownIdRecorder recorder;

    // Both a misspelt id and a differently cased one fail, so lookups match ids exactly, including
    // case.
    EXPECT_EQ (findParameter (p.apvts, "desnity"), nullptr);
    EXPECT_EQ (findRawParameterValue (p.apvts, "Density"), nullptr);
    // Density exists but is not a choice parameter, and this failure is reported too, as the third
    // expected entry shows.
    EXPECT_EQ (findChoiceParameter (p.apvts, ParamIds::density), nullptr);      // there, but no choice
    // The recorder keeps ids in the order the lookups failed, so this list follows the call order
    // above.
    std::vector<std::string> expected { "desnity", "Density", ParamIds::density };

   #if ! ZABO_STANDALONE_BUILD
    // In the plug-in build, each standalone-only lookup also fails and is reported. Those ids are
    // appended after the three above.
    for (auto* id : standaloneOnlyParameterIds)
    {
        EXPECT_EQ (findParameter (p.apvts, id), nullptr) << id;
        expected.push_back (id);
    }
   #endif

    EXPECT_EQ (recorder.ids(), expected);
}

TEST (ParameterLayout, FreshInstanceDefaults)
{
    ZaboAudioProcessor p;

    // For choice parameters, plain is the index into the labels checked in ChoiceLabels. Range 1
    // is the second label, "2 OCT", and Bars 1 is "2 BARS". For the percent parameters it is the
    // amount from 0 to 1.
    struct Case { const char* id; const char* name; const char* text; float plain; };
    const Case cases[] = {
        { ParamIds::density,     "Density", "50%",        0.5f },
        { ParamIds::length,      "Length",  "35%",        0.35f },
        { ParamIds::slide,       "Slide",   "25%",        0.25f },
        { ParamIds::swing,       "Swing",   "0%",         0.0f },
        { ParamIds::key,         "Key",     "C",          0.0f },
        { ParamIds::scale,       "Scale",   "MINOR",      0.0f },
        { ParamIds::octaveRange, "Range",   "2 OCT",      1.0f },
        { ParamIds::baseOctave,  "Octave",  "C2",         0.0f },
        { ParamIds::bars,        "Bars",    "2 BARS",     1.0f },
        { ParamIds::genre,       "Style",   "TECH HOUSE", 0.0f },
        { ParamIds::vary,        "Vary",    "0%",         0.0f },
       #if ZABO_STANDALONE_BUILD
        { ParamIds::volume,      "Bass Level",  "80%",    0.8f },
        { ParamIds::drumLevel,   "Drum Level",  "60%",    0.6f },
        { ParamIds::dragOctave,  "Drag Octave", "C5",     3.0f },
       #endif
    };

    for (const auto& c : cases)
    {
        auto* parameter = p.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // getName is allowed up to 100 characters, which is enough for every full name here to
        // come back untruncated.
        EXPECT_EQ (parameter->getName (100), juce::String (c.name)) << c.id;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.text)) << c.id;
        EXPECT_FLOAT_EQ (test::raw (p, c.id), c.plain) << c.id;
    }

   #if ZABO_STANDALONE_BUILD
    auto* sound = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (ParamIds::sound));
    ASSERT_NE (sound, nullptr);
    EXPECT_EQ (sound->choices, soundChoiceNames());
    // The "DEEP BASS" default is checked only when the catalogue offers that name.
    // defaultSoundIndex itself is covered by DefaultSoundChoice.
    if (soundChoiceNames().contains ("DEEP BASS"))
    {
        EXPECT_EQ (sound->getCurrentChoiceName(), "DEEP BASS");
    }
   #else
    // In the plug-in build, the four standalone-only parameters must not exist in the tree at all.
    for (auto* id : { ParamIds::sound, ParamIds::volume, ParamIds::drumLevel, ParamIds::dragOctave })
        EXPECT_EQ (p.apvts.getParameter (id), nullptr) << id;
   #endif
}

TEST (ParameterLayout, ChoiceLabels)
{
    ZaboAudioProcessor p;

    struct Case { const char* id; juce::StringArray labels; };
    // A label's position in each list is its choice index. The plain defaults above, such as Range
    // 1 and Bars 1, only mean "2 OCT" and "2 BARS" with the labels in this order.
    const Case cases[] = {
        { ParamIds::key,         { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
        { ParamIds::scale,       { "MINOR", "PHRYGIAN", "DORIAN", "HARM MINOR", "PENTATONIC", "MAJOR" } },
        { ParamIds::octaveRange, { "1 OCT", "2 OCT", "3 OCT" } },
        { ParamIds::baseOctave,  { "C2", "C3", "C4", "C5" } },
        { ParamIds::bars,        { "1 BAR", "2 BARS", "4 BARS" } },
        { ParamIds::genre,       { "TECH HOUSE", "LATIN TECH HOUSE", "MIN DEEP TECH", "MINIMAL BASS", "FUNK / DISCO HOUSE", "UK GARAGE" } },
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
    // Halves round to the even percent: 0.125 gives 12% and 0.375 gives 38%. Anything below half a
    // percent, such as 0.001, shows as 0%.
    const Case cases[] = {
        { 0.35f, "35%" }, { 0.125f, "12%" }, { 0.375f, "38%" }, { 1.0f, "100%" }, { 0.0f, "0%" }, { 0.001f, "0%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (percentToText (c.value, 2), juce::String (c.text)) << c.value;
}

TEST (ParameterLayout, TypedTextSetsAClampedSnappedValue)
{
    ZaboAudioProcessor p;
    auto* density = p.apvts.getParameter (ParamIds::density);
    auto* vary = p.apvts.getParameter (ParamIds::vary);

    struct Case { const char* text; float expected; };
    // Bare numbers are read as percents. "150" clamps to 1, "-20%" to 0, "33.3" gives 0.333, and
    // unreadable text gives 0. Infinities and huge magnitudes clamp to the nearer bound, and
    // "1e-300" lands on 0.
    const Case cases[] = {
        { "150", 1.0f }, { "-20%", 0.0f }, { "abc", 0.0f }, { "33.3", 0.333f }, { "35%", 0.35f },
        // Text that is not a finite number never reaches the parameter as one.
        { "nan", 0.0f }, { "inf", 1.0f }, { "-inf", 0.0f }, { "1e300", 1.0f }, { "-1e300", 0.0f }, { "1e-300", 0.0f },
    };

    for (const auto& c : cases)
    {
        // Goes through the parameter's own text conversion and the host setter, then reads the
        // stored plain value back.
        density->setValueNotifyingHost (density->getValueForText (c.text));
        EXPECT_NEAR (test::raw (p, ParamIds::density), c.expected, 1.0e-6f) << c.text;

        // percentFromText is checked directly too: whatever the text, it returns a finite number
        // within 0 to 1.
        const auto v = percentFromText (c.text);
        EXPECT_TRUE (std::isfinite (v)) << c.text;
        EXPECT_GE (v, 0.0f) << c.text;
        EXPECT_LE (v, 1.0f) << c.text;
    }

    // "vary" is continuous: typed text is not snapped to 0.001.
    vary->setValueNotifyingHost (vary->getValueForText ("12.34"));
    // A snap to 0.001 steps would have turned 12.34% into 0.123 instead of 0.1234.
    EXPECT_NEAR (test::raw (p, ParamIds::vary), 0.1234f, 1.0e-6f);
}

TEST (ParameterLayout, DefaultSoundChoice)
{
    // expected is the position of "DEEP BASS" in names, or 0 when that name is absent or the list
    // is empty.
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
