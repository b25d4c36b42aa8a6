// The embedded files found by file name, and the bass-sound list built from them.

#include "processor/SoundCatalogue.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

using zabo::BassSoundEntry;
using zabo::SoundCatalogue;

namespace
{
    // True only when data is non-null and holds at least offset plus the length of bytes, so a
    // short or missing resource fails the match instead of being read past its end; for example a
    // 3-byte resource checked for "WAVE" at offset 8 needs 12 bytes and gives false.
    bool hasBytesAt (const void* data, int size, std::string_view bytes, int offset = 0)
    {
        return data != nullptr && size >= offset + (int) bytes.size()
            && std::memcmp (static_cast<const char*> (data) + offset, bytes.data(), bytes.size()) == 0;
    }
}

TEST (SoundCatalogue, FindsEmbeddedFilesByNameIgnoringCase)
{
    struct Case { const char* fileName; const char* expected; int expectedSize; };
    const Case cases[] = {
        { "Deep Bass.wav",           BinaryData::Deep_Bass_wav,          BinaryData::Deep_Bass_wavSize },
        { "deep bass.WAV",           BinaryData::Deep_Bass_wav,          BinaryData::Deep_Bass_wavSize },
        { "5TH BASS.wav",            BinaryData::_5th_Bass_wav,          BinaryData::_5th_Bass_wavSize },
        { "krvkick909.wav",          BinaryData::KRVKICK909_wav,         BinaryData::KRVKICK909_wavSize },
        { "KRVHATK909.wav",          BinaryData::KRVHATK909_wav,         BinaryData::KRVHATK909_wavSize },
        { "Montserrat-Bold.TTF",     BinaryData::MontserratBold_ttf,     BinaryData::MontserratBold_ttfSize },
        { "knob_face_satin.png",     BinaryData::knob_face_satin_png,    BinaryData::knob_face_satin_pngSize },
        // Misses: near names, resource names instead of file names, paths.
        { "Deep Bass",               nullptr, 0 },
        { "Deep Bass.wav ",          nullptr, 0 },
        { " Deep Bass.wav",          nullptr, 0 },
        { "Deep_Bass_wav",           nullptr, 0 },
        { "samples/Deep Bass.wav",   nullptr, 0 },
        { "Deep Bass.wa",            nullptr, 0 },
        { "",                        nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        int size = 12345;   // must be overwritten, also on a miss
        const void* data = SoundCatalogue::getResourceByFileName (c.fileName, size);
        // Pointer identity is checked, not byte equality: the lookup must hand back the embedded
        // array itself, and every miss must give null together with a size of 0.
        EXPECT_EQ (data, static_cast<const void*> (c.expected));
        EXPECT_EQ (size, c.expectedSize);
    }
}

// getNamedResource takes identifier-style resource names, not file names, and the cases show it
// matching case-sensitively, since "Deep_Bass_wav" is found while "deep_bass_wav" misses.
TEST (SoundCatalogue, NamedResourceTakesResourceNamesNotFileNames)
{
    int size = -1;
    const char* deep = BinaryData::getNamedResource ("Deep_Bass_wav", size);
    ASSERT_NE (deep, nullptr);
    EXPECT_EQ (size, BinaryData::Deep_Bass_wavSize);
    EXPECT_TRUE (hasBytesAt (deep, size, "RIFF"));

    for (const char* name : { "Deep Bass.wav", "deep_bass_wav", "" })
    {
        SCOPED_TRACE (name);
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    size = -1;
    // A null name is expected to be answered like any other miss, with null data and the size set
    // to 0.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (SoundCatalogue, EveryEmbeddedFileIsWhatItsNameSays)
{
    // The count is pinned so that adding or removing an embedded file fails here; the loop then
    // needs every file to end in .wav, .png or .ttf, or the final branch fails.
    ASSERT_EQ (BinaryData::namedResourceListSize, 14);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);
        SCOPED_TRACE (fileName.toStdString());

        // The two tables run in parallel: the file name finds the resource of the same row.
        int byResourceName = 0, byFileName = 0;
        // Row i is looked up both ways and must give the same pointer and size, which holds only
        // while namedResourceList and originalFilenames stay in the same order.
        const void* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], byResourceName);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (SoundCatalogue::getResourceByFileName (fileName, byFileName), data);
        EXPECT_EQ (byFileName, byResourceName);

        if (fileName.endsWith (".wav"))
        {
            // A WAV file starts with the RIFF chunk id and carries the WAVE form type at offset 8,
            // after the 4-byte chunk size.
            EXPECT_TRUE (hasBytesAt (data, byResourceName, "RIFF"));
            EXPECT_TRUE (hasBytesAt (data, byResourceName, "WAVE", 8));
        }
        else if (fileName.endsWith (".png"))
        {
            EXPECT_TRUE (hasBytesAt (data, byResourceName, "\x89PNG\r\n\x1a\n"));
        }
        else
        {
            ASSERT_TRUE (fileName.endsWith (".ttf"));
            EXPECT_TRUE (hasBytesAt (data, byResourceName, std::string_view ("\x00\x01\x00\x00", 4)));   // TrueType outlines
        }
    }
}

TEST (SoundCatalogue, BassSoundListHoldsTheSixSoundsInNaturalOrder)
{
    const auto& sounds = SoundCatalogue::getBassSounds();
    // Comparing addresses checks that getBassSounds returns the same list object on every call
    // rather than building a new one.
    EXPECT_EQ (&sounds, &SoundCatalogue::getBassSounds());   // one list per process

    // "5TH BASS" comes first because a digit compares before a letter, as
    // CompareNaturalOrdersDigitRunsByValue also expects.
    const char* const expected[][2] = {
        { "5TH BASS",      "5th Bass.wav" },
        { "DEEP BASS",     "Deep Bass.wav" },
        { "HARMONIC BASS", "Harmonic Bass.wav" },
        { "KNOCK BASS",    "Knock Bass.wav" },
        { "LATELY BASS",   "Lately Bass.wav" },
        { "UKG BASS",      "UKG Bass.wav" },
    };

    ASSERT_EQ (sounds.size(), std::size (expected));
    EXPECT_EQ (sounds[1].name, "DEEP BASS");

    for (size_t i = 0; i < sounds.size(); ++i)
    {
        SCOPED_TRACE (expected[i][0]);
        EXPECT_EQ (sounds[i].name, expected[i][0]);

        int size = 0;
        // Each entry must point at the very bytes the file-name lookup finds and carry the same
        // size, so the list refers to the embedded data rather than holding copies.
        EXPECT_EQ (sounds[i].data, SoundCatalogue::getResourceByFileName (expected[i][1], size));
        EXPECT_EQ (sounds[i].size, size);
        EXPECT_GT (sounds[i].size, 0);
    }

    EXPECT_EQ (zabo::soundChoiceNames(),
               juce::StringArray ({ "5TH BASS", "DEEP BASS", "HARMONIC BASS", "KNOCK BASS", "LATELY BASS", "UKG BASS" }));
}

namespace
{
    // A stand-in for BinaryData::getNamedResource over a made-up set of resources.
    const char fakeBytes[] = "RIFF....WAVE";

    // Answers by resource name alone: "missing" gives null, "empty" gives data with size 0, and
    // any other name gives fakeBytes with its full size, terminating zero included, so the list
    // builder can be fed made-up tables.
    const char* fakeLookup (const char* resourceName, int& size)
    {
        const juce::String name (resourceName);
        size = 0;

        if (name == "missing")
            return nullptr;

        if (name == "empty")
            return fakeBytes;   // data but no bytes: skipped

        size = (int) sizeof (fakeBytes);
        return fakeBytes;
    }
}

TEST (SoundCatalogue, BassSoundListKeepsOnlyBassFilesWithData)
{
    // Out of order, mixed case, with drums, images, a sound without data and one of size 0.
    const char* resourceNames[] = { "a", "b", "c", "missing", "empty", "f", "g", "h" };
    const char* fileNames[] = { "UKG Bass.wav", "KRVKICK909.wav", "deep bass.WAV", "Knock Bass.wav",
                                "Lately Bass.wav", "5th Bass.wav", "knob_face_satin.png", "Harmonic Bass" };

    // Of the eight rows only "a", "c" and "f" survive: "b" and "g" are not bass files, "missing"
    // has no data, "empty" has size 0, and "Harmonic Bass" lacks the .wav extension; the survivors
    // come out sorted by display name, not in input order.
    const auto list = SoundCatalogue::buildBassSoundList (resourceNames, fileNames, 8, fakeLookup);

    juce::StringArray names;
    for (const auto& e : list)
    {
        names.add (e.name);
        EXPECT_EQ (e.data, static_cast<const void*> (fakeBytes));
        EXPECT_EQ (e.size, (int) sizeof (fakeBytes));
    }

    EXPECT_EQ (names, juce::StringArray ({ "5TH BASS", "DEEP BASS", "UKG BASS" }));
}

TEST (SoundCatalogue, BassSoundListWithoutAnySoundHoldsOnlyNone)
{
    const char* resourceNames[] = { "a", "missing" };
    const char* fileNames[] = { "KRVCLAP909.wav", "Deep Bass.wav" };

    // A count of 0 and a count of 2 over a drum and a sound without data both leave nothing to
    // keep, and the builder then still returns one NONE entry with null data and size 0.
    for (int count : { 0, 2 })
    {
        SCOPED_TRACE (count);
        const auto list = SoundCatalogue::buildBassSoundList (resourceNames, fileNames, count, fakeLookup);
        ASSERT_EQ (list.size(), 1u);
        EXPECT_EQ (list[0].name, "NONE");
        EXPECT_EQ (list[0].data, nullptr);
        EXPECT_EQ (list[0].size, 0);
    }
}

TEST (SoundCatalogue, RecognisesBassSoundFileNames)
{
    struct Case { const char* name; bool isBass; };
    // The six bass names with a .wav extension are accepted in any case, while the drum files, a
    // doubled space, an extra suffix after .wav, a missing extension and the empty name are all
    // rejected.
    const Case cases[] = {
        { "5th Bass.wav", true }, { "DEEP BASS.WAV", true }, { "harmonic bass.wav", true },
        { "Knock Bass.wav", true }, { "Lately Bass.wav", true }, { "ukg bass.Wav", true },
        { "KRVKICK909.wav", false }, { "KRVCLAP909.wav", false }, { "KRVHATK909.wav", false },
        { "Deep Bass", false }, { "Deep Bass.wav.bak", false }, { "Deep  Bass.wav", false }, { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SoundCatalogue::isBassSoundFile (c.name), c.isBass) << c.name;
}

TEST (SoundCatalogue, DisplayNameIsTheNameUpToItsLastDotInUpperCase)
{
    EXPECT_EQ (SoundCatalogue::displayNameForFile ("Deep Bass.wav"), "DEEP BASS");
    // Only the text after the last dot is cut, so an inner dot stays in the name and a name that
    // is nothing but an extension becomes empty.
    EXPECT_EQ (SoundCatalogue::displayNameForFile ("5th Bass.old.wav"), "5TH BASS.OLD");
    EXPECT_EQ (SoundCatalogue::displayNameForFile ("No Dot"), "NO DOT");
    EXPECT_EQ (SoundCatalogue::displayNameForFile (".wav"), "");
}

TEST (SoundCatalogue, CompareNaturalOrdersDigitRunsByValue)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        { "bass 2",   "bass 10", -1 },
        { "Bass 10",  "bass 9",   1 },
        { "abc",      "ABC",      0 },
        { "ab",       "abc",     -1 },
        { "abc",      "ab",       1 },
        { "a07b",     "a7c",     -1 },   // 07 equals 7, then b before c
        { "a007",     "a7",       0 },
        { "",         "",         0 },
        { "",         "a",       -1 },
        { "a",        "",         1 },
        { "1",        "a",       -1 },   // a digit against a letter compares as characters
        { "x99y",     "x100",    -1 },
        { "5TH BASS", "DEEP BASS", -1 },
        { "4294967296", "0",      0 },   // digit runs keep 32 bits and wrap rather than overflow
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + juce::String (c.b));
        const juce::String a (juce::CharPointer_UTF8 (c.a)), b (juce::CharPointer_UTF8 (c.b));
        // Each case is checked in both argument orders, so swapping a and b must negate the result
        // and equal strings must give 0 both ways.
        EXPECT_EQ (SoundCatalogue::compareNatural (a, b), c.expected);
        EXPECT_EQ (SoundCatalogue::compareNatural (b, a), -c.expected);
    }
}
