#pragma once

// MIDI files for the tests, written by JUCE's own writer (a file byte by byte, with running
// status or damaged chunks, is built where the test needs one).

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zabo::test
{

/** A note on channel 1 from onTick to offTick. */
struct MidiFileNote
{
    double onTick = 0.0;
    double offTick = 0.0;
    int pitch = 48;
    int velocity = 100;
};

/** One track of notes (note-on and note-off events, matched). */
inline juce::MidiMessageSequence noteTrack (const std::vector<MidiFileNote>& notes)
{
    juce::MidiMessageSequence track;

    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, n.pitch, (juce::uint8) n.velocity), n.onTick);
        track.addEvent (juce::MidiMessage::noteOff (1, n.pitch), n.offTick);
    }

    track.updateMatchedPairs();
    return track;
}

/** A format 1 file of the one track. */
inline juce::MemoryBlock midiFileBytes (const juce::MidiMessageSequence& track, int ticksPerQuarter)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);

    juce::MemoryOutputStream out;
    return midi.writeTo (out, 1) ? out.getMemoryBlock() : juce::MemoryBlock();
}

/** The file replaced by a format 1 file of the one track; false when it could not be written. */
inline bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& track, int ticksPerQuarter)
{
    const auto bytes = midiFileBytes (track, ticksPerQuarter);
    file.deleteFile();
    return ! bytes.isEmpty() && file.replaceWithData (bytes.getData(), bytes.getSize());
}

} // namespace zabo::test
