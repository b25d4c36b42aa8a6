/*
 * Lookups of the fixed vocabulary: genre names and ids, scale names and intervals, note names and
 * octave roots. Each genre, scale or note function checks its index and falls back to entry 0
 * (tech house, minor, C); genreIndexFromId turns a saved id back into an index; and the two octave
 * functions convert between indexes 0..3 and the MIDI notes 24, 36, 48 and 60.
 */
#include "Vocabulary.h"

#include <algorithm>
#include <cstring>

namespace zabo
{

namespace
{
    // Both genre tables share one index order, so one index reads a genre's display name and its
    // saved id.
    const char* const genreNames[numGenres] = { "TECH HOUSE", "LATIN TECH HOUSE", "MIN DEEP TECH",
                                                "MINIMAL BASS", "FUNK / DISCO HOUSE", "UK GARAGE" };
    const char* const genreIds[numGenres]   = { "techhouse", "latin", "minimaldeeptech",
                                                "minimalbass", "funkdisco", "ukgarage" };
    const char* const scaleNames[numScales] = { "MINOR", "PHRYGIAN", "DORIAN", "HARM MINOR", "PENTATONIC", "MAJOR" };
    const char* const noteNames[12]         = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

const char* genreDisplayName (int32_t genreIndex) noexcept
{
    // Index 0 and any index out of range both return entry 0.
    return (genreIndex >= 1 && genreIndex < numGenres) ? genreNames[genreIndex] : genreNames[0];
}

const char* genreId (int32_t genreIndex) noexcept
{
    return (genreIndex >= 1 && genreIndex < numGenres) ? genreIds[genreIndex] : genreIds[0];
}

int32_t genreIndexFromId (const char* id) noexcept
{
    // A null or empty id counts as unknown and falls to genre 0.
    if (id == nullptr || *id == 0)
        return 0;

    // "techhouse" is never tested for: it falls to the default like any unknown id.
    for (int32_t i = 1; i < numGenres; ++i)
        if (std::strcmp (id, genreIds[i]) == 0)
            return i;

    return 0;
}

const char* scaleDisplayName (int32_t scaleIndex) noexcept
{
    return (scaleIndex >= 0 && scaleIndex < numScales) ? scaleNames[scaleIndex] : scaleNames[0];
}

const std::vector<int32_t>& scaleIntervals (int32_t scaleIndex)
{
    // Semitones above the root, so each list starts at 0; pentatonic has five steps, the others
    // seven.
    static const std::vector<int32_t> minor      { 0, 2, 3, 5, 7, 8, 10 };
    static const std::vector<int32_t> phrygian   { 0, 1, 3, 5, 7, 8, 10 };
    static const std::vector<int32_t> dorian     { 0, 2, 3, 5, 7, 9, 10 };
    static const std::vector<int32_t> harmMinor  { 0, 2, 3, 5, 7, 8, 11 };
    static const std::vector<int32_t> pentatonic { 0, 3, 5, 7, 10 };
    static const std::vector<int32_t> major      { 0, 2, 4, 5, 7, 9, 11 };

    // Indexes 1..5 pick a scale; 0, negative or larger indexes all give minor.
    switch (scaleIndex)
    {
        case 1:  return phrygian;
        case 2:  return dorian;
        case 3:  return harmMinor;
        case 4:  return pentatonic;
        case 5:  return major;
        default: return minor;
    }
}

const char* noteName (int32_t pitchClass) noexcept
{
    return (pitchClass >= 0 && pitchClass < 12) ? noteNames[pitchClass] : noteNames[0];
}

int32_t octaveMidiFromIndex (int32_t octaveIndex) noexcept
{
    // Clamped to 0..3 and shifted two octaves up: index 2 gives (2 + 2) * 12 = 48, -5 gives 24 and
    // 9 gives 60.
    return (std::clamp (octaveIndex, 0, 3) + 2) * 12;
}

int32_t octaveIndexFromMidi (int32_t midiNote) noexcept
{
    // Reverses octaveMidiFromIndex only for its exact outputs; any other note, such as 50, gives
    // -1 rather than a nearest octave.
    switch (midiNote)
    {
        case 24: return 0;
        case 36: return 1;
        case 48: return 2;
        case 60: return 3;
        default: return -1;
    }
}

} // namespace zabo
