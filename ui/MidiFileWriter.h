#pragma once

// The writer of the MIDI file that a drag hands to the desktop: format 1, 960 ticks per quarter
// note, one track named "ZABO bassline" with the tempo, the notes and the end of the track; the
// file's name; and the transposition of the line into the MIDI range.

#include <juce_audio_basics/juce_audio_basics.h>

#include "generator/GeneratorTypes.h"

namespace zabo
{

/** The line moved by a shift in semitones, folded by whole octaves until every note lies in
    0..127; a line that fits neither way is returned unchanged. */
Pattern transposeIntoRange (const Pattern&, int32_t shift);

/** "ZABO <note> <scale> <bars>bar(s) <seed>.mid", e.g. "ZABO F-sharp harm-minor 2bars 4242.mid". */
juce::String makeDragFileName (const Pattern&, int32_t key, int32_t scale);

/** The file's track: name and tempo at tick 0, every note's note-on and note-off in start order,
    the end of the track at the line's length. */
juce::MidiMessageSequence buildDragSequence (const Pattern&, double bpm);

/** Writes the whole file, or nothing: the bytes go to a new temporary file beside the target,
    which replaces the target by a rename only when every write and the flush succeeded and the
    file on disk has all its bytes. The target's folder must be a private folder of this user
    (isPrivateFolder, DragFolder.h): it is opened once and every step is taken inside it, never
    through a symlink in its place. Returns false on any failure, with the target untouched and
    no temporary file left. */
bool writeDragMidiFile (const Pattern&, const juce::File& target, double bpm);

} // namespace zabo
