// What the drag and drop test reads with the program's own code:
//
//   zabo_drag_drop_check midi <file>         is the file a MIDI file with notes (as JUCE reads it)?
//   zabo_drag_drop_check source <settings>   the dropped file the saved state holds
//
// "midi" prints "notes: N" and exits 0 for a file that starts with "MThd", has a track chunk and
// holds at least one note; else it says what is wrong and exits 1. "source" restores the state
// that the standalone wrapper saved in its settings file (the "filterState" value) into a
// processor of this build and prints "source: <name>" for its dropped file (an empty name when
// it has none); it exits 1 when the file or the state cannot be read.

#include "processor/ZaboAudioProcessor.h"
#include "SavedStandaloneState.h"

#include <algorithm>
#include <cstdio>

namespace
{

int checkMidi (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        std::printf ("cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto* data = static_cast<const char*> (bytes.getData());

    if (bytes.getSize() < 22 || juce::String (data, 4) != "MThd")
    {
        std::printf ("no MThd header (%d bytes)\n", (int) bytes.getSize());
        return 1;
    }

    const auto* end = data + bytes.getSize();
    const char track[] = "MTrk";

    if (std::search (data, end, track, track + 4) == end)
    {
        std::printf ("no MTrk chunk\n");
        return 1;
    }

    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;

    if (! midi.readFrom (in) || midi.getNumTracks() < 1)
    {
        std::printf ("JUCE cannot read it as a MIDI file\n");
        return 1;
    }

    int notes = 0;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* event : *midi.getTrack (t))
            notes += event->message.isNoteOn() ? 1 : 0;

    std::printf ("notes: %d\n", notes);
    return notes > 0 ? 0 : 1;
}

int printSource (const juce::File& settingsFile)
{
    zabo::ZaboAudioProcessor processor;

    if (! restoreSavedStandaloneState (settingsFile, processor))
        return 1;
    const auto name = processor.hasMidiSource() ? processor.getStyleModel().sourceName : juce::String();
    std::printf ("source: %s\n", name.toRawUTF8());
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || (juce::String (argv[1]) != "midi" && juce::String (argv[1]) != "source"))
    {
        std::fprintf (stderr, "usage: %s midi <file> | source <settings file>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File file { juce::String (juce::CharPointer_UTF8 (argv[2])) };
    return juce::String (argv[1]) == "midi" ? checkMidi (file) : printSource (file);
}
