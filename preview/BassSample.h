#pragma once

// One decoded bass sound of the preview, and the decoding of an embedded WAV into it.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace zabo
{

/** One decoded bass sound. A record without samples plays as silence. */
struct BassSample
{
    juce::AudioBuffer<float> samples;   // every channel and sample of the decoded file
    double sampleRate = 44100.0;        // the file's rate (44100 when the reader reports none)
    int32_t rootNote = 60;              // the note at which the file plays at its own speed; 36 once decoded
    juce::String name;                  // the bass-sound entry's display name
};

/** Reads a whole file from the reader into the record (channels, length, rate) and names it.
    A reader that reports no length leaves the record as it was. Returns whether it read. */
bool readBassSample (BassSample& record, juce::AudioFormatReader& reader, const juce::String& name);

/** Decodes embedded WAV bytes (not copied) into the record through the format manager, then
    sets the root note to C2 (36). Data that no format reads leaves the record without samples. */
void decodeBassSample (BassSample& record, const void* data, int size,
                       juce::AudioFormatManager& formatManager, const juce::String& name = {});

} // namespace zabo
