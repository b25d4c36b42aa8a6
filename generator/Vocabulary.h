#pragma once

// The fixed vocabulary every part of the system speaks: genres, scales, note names and octaves.
// Every function maps anything outside its range to a fixed fallback and never fails.

#include <cstdint>
#include <vector>

namespace zabo
{

constexpr int numGenres = 6;
constexpr int numScales = 6;

const char* genreDisplayName (int32_t genreIndex) noexcept;
const char* genreId (int32_t genreIndex) noexcept;
int32_t genreIndexFromId (const char* id) noexcept;

const char* scaleDisplayName (int32_t scaleIndex) noexcept;
const std::vector<int32_t>& scaleIntervals (int32_t scaleIndex);

const char* noteName (int32_t pitchClass) noexcept;

int32_t octaveMidiFromIndex (int32_t octaveIndex) noexcept;
int32_t octaveIndexFromMidi (int32_t midiNote) noexcept;

} // namespace zabo
