#pragma once

// What the generator learns from a dropped MIDI file: the dropped line itself, quantised to
// sixteenth steps and cut to one, two or four bars, its key, scale and bar count, and the
// histograms and shares that describe its rhythm, lengths, intervals and velocities. The vary
// generator (VaryGenerator.cpp) writes new lines from it; the processor keeps one per instance and
// stores it in its state as a short text.
//
// A dropped file is outside input: every operation here takes anything, never throws, and answers
// a file or text it cannot use with a model whose `loaded` flag is false.

#include "GeneratorTypes.h"

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace zabo
{

/** One quantised note of the dropped line. */
struct SourceNote
{
    int32_t step        = 0;    // from the start of the model's first bar, 0 .. bars * 16 - 1
    int32_t lengthSteps = 1;    // 1 .. bars * 16
    int32_t pitch       = 0;    // 0..127
    int32_t velocity    = 100;  // 1..127

    bool operator== (const SourceNote& o) const noexcept
    {
        return step == o.step && lengthSteps == o.lengthSteps && pitch == o.pitch && velocity == o.velocity;
    }
    bool operator!= (const SourceNote& o) const noexcept { return ! operator== (o); }
};

/** A note as it stands in the file, in file ticks, before the window and the quantising. */
struct RawMidiNote
{
    double  startTick   = 0.0;
    double  lengthTicks = 0.0;
    int32_t pitch       = 0;
    int32_t velocity    = 100;
};

class MidiStyleModel
{
public:
    /** Files larger than this are refused before they are read: no bass line comes near it, and
        reading and pairing a huge file would freeze the window. */
    static constexpr int64_t maxFileBytes = 4 * 1024 * 1024;

    bool        loaded      = false;    // holds at least one note from a file or a state text
    int32_t     bars        = 2;        // 1, 2 or 4
    int32_t     root        = 0;        // pitch class 0..11
    int32_t     scale       = 0;        // scale index 0..5
    int32_t     lowestPitch = 48;
    juce::String sourceName;            // the file's name without its extension
    std::vector<SourceNote> notes;      // from a file: by step, at most one per step

    float   stepHistogram[16]       = {};                    // onset step within the bar
    float   gapHistogram[9]         = {};                    // bins 1..8: onset gaps inside a bar
    float   lengthHistogram[9]      = {};                    // bins 1..8: lengths, 8 = 8 or more
    int32_t topVelocities[4]        = { 100, 100, 100, 100 };
    float   topVelocityWeights[4]   = { 1.0f, 0.0f, 0.0f, 0.0f };
    float   repeatShare             = 0.4f;
    float   stepShare               = 0.35f;
    float   octaveShare             = 0.1f;
    float   leapShare               = 0.15f;

    /** What kept a file from giving a model with notes. */
    enum class FileProblem
    {
        none,
        tooLarge,   // more than maxFileBytes: refused on its size, or found larger while it was read
        unusable    // anything else: no regular file, unreadable, no MIDI file, no notes
    };

    /** Reads and learns a MIDI file. An unusable file gives a model that is not loaded, and so
        does anything but a regular file (a FIFO is never opened for a blocking read). */
    static MidiStyleModel loadFromFile (const juce::File& file);

    /** The same, also telling what kept the file from giving a model with notes (none when the
        model is loaded and holds notes). */
    static MidiStyleModel loadFromFile (const juce::File& file, FileProblem& problem);

    /** Reads and learns a MIDI file held in memory (what loadFromFile does after opening). */
    static MidiStyleModel loadFromData (const void* data, size_t numBytes, const juce::String& name);

    /** The bytes of a MIDI file as JUCE's reader accepts them: the header and every complete
        track chunk ("MTrk") present, with the header's track count set to their number (and a
        format 0 file of several tracks read as format 1). Chunks of other kinds and whatever
        follows the last complete chunk are left out. Empty when there is no header (at the
        start or inside a RIFF wrapper), the format is above 2 or no track chunk is complete. */
    static std::vector<uint8_t> rebuildMidiData (const void* data, size_t numBytes);

    /** The learning step on a file already read. */
    static MidiStyleModel build (const juce::MidiFile& file, const juce::String& name);

    /** Every sounding note of every track, in file ticks, sorted by start then pitch. */
    static std::vector<RawMidiNote> collectNotes (const juce::MidiFile& file, double& ticksPerQuarter);

    /** Fills the statistic fields from notes, bars and lowestPitch. */
    static void analyse (MidiStyleModel& model);

    static int32_t detectRoot (const std::vector<SourceNote>& notes);
    static int32_t detectScale (const std::vector<SourceNote>& notes, int32_t root);

    /** "bars|root|scale|step,length,pitch,velocity|..." or empty when there are no notes. */
    static juce::String toStateText (const MidiStyleModel& model);
    static MidiStyleModel fromStateText (const juce::String& text, const juce::String& name);

    /** Writes a line from the model in the chosen key, scale, octave and bar count; vary 0..1 says
        how far it strays from the source (VaryGenerator.cpp). */
    static Pattern vary (const GeneratorParams& params, const MidiStyleModel& model, float vary);
};

/** Makes n shares sum to 1 (single precision, in order); all zero gives a uniform 1 / n. */
void normaliseHistogram (float* histogram, int32_t n) noexcept;

/** The ticks per quarter note a file's time format stands for; SMPTE files read as at 120 BPM. */
double ticksPerQuarterForTimeFormat (int timeFormat) noexcept;

/** The leading decimal integer of a text (leading spaces and one sign allowed), saturated to the
    int32 range instead of overflowing; a text without digits reads as 0. */
int32_t readLeadingInt (const juce::String& text) noexcept;

} // namespace zabo
