/*
 * Checks the index and id lookups for genres, scales, note names and octave choices, and how each
 * one treats input outside its range.
 */
#include "Vocabulary.h"

#include <gtest/gtest.h>

#include <string>

using namespace zabo;

// Indices outside 0..5 give the first genre.
TEST (Vocabulary, GenresFallBackToTechHouse)
{
    struct Case { int index; const char* name; const char* id; };
    const Case cases[] = {
        { 0, "TECH HOUSE", "techhouse" },   { 1, "LATIN TECH HOUSE", "latin" },
        { 2, "MIN DEEP TECH", "minimaldeeptech" }, { 3, "MINIMAL BASS", "minimalbass" },
        { 4, "FUNK / DISCO HOUSE", "funkdisco" }, { 5, "UK GARAGE", "ukgarage" },
        { 6, "TECH HOUSE", "techhouse" },   { -1, "TECH HOUSE", "techhouse" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_STREQ (genreDisplayName (c.index), c.name);
        EXPECT_STREQ (genreId (c.index), c.id);
    }
}

// Ids must match exactly, so a change of case, a trailing space, an empty string or null all give
// index 0.
TEST (Vocabulary, GenreIdsReadBackExactly)
{
    struct Case { const char* id; int index; };
    const Case cases[] = { { "latin", 1 }, { "minimaldeeptech", 2 }, { "minimalbass", 3 }, { "funkdisco", 4 },
                           { "ukgarage", 5 }, { "techhouse", 0 }, { "", 0 }, { nullptr, 0 }, { "Latin", 0 },
                           { "latin ", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id == nullptr ? "(null)" : c.id);
        EXPECT_EQ (genreIndexFromId (c.id), c.index);
    }
}

TEST (Vocabulary, ScalesNotesAndOctaves)
{
    EXPECT_EQ (scaleIntervals (4).size(), 5u);
    EXPECT_EQ (scaleIntervals (9), scaleIntervals (0));
    EXPECT_EQ (scaleIntervals (-1), scaleIntervals (0));
    EXPECT_EQ (&scaleIntervals (2), &scaleIntervals (2));   // shared, never copied
    EXPECT_EQ (scaleIntervals (3).back(), 11);
    EXPECT_STREQ (scaleDisplayName (3), "HARM MINOR");
    EXPECT_STREQ (scaleDisplayName (6), "MINOR");

    EXPECT_STREQ (noteName (12), "C");
    // Both 12 and -1 give C.
    EXPECT_STREQ (noteName (-1), "C");
    EXPECT_STREQ (noteName (10), "A#");

    // Index 1 maps to 36 and index 2 to 48, while 7 and -3 are clamped to 60 and 24; a MIDI note
    // that is not one of these octaves gives -1.
    EXPECT_EQ (octaveMidiFromIndex (7), 60);
    EXPECT_EQ (octaveMidiFromIndex (-3), 24);
    EXPECT_EQ (octaveMidiFromIndex (1), 36);
    EXPECT_EQ (octaveIndexFromMidi (50), -1);
    EXPECT_EQ (octaveIndexFromMidi (48), 2);
}
