// The dragged MIDI file: written, read back with juce::MidiFile and compared event by event;
// its tempo, name and transposition; and a write that fails leaves no file behind.

#include "ui/MidiFileWriter.h"
#include "UiTestSupport.h"

#include "support/TestNotes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

using zabo::test::note;

namespace zabo
{
namespace
{


Pattern line (std::vector<GeneratedNote> notes, int bars = 1, int seed = 7)
{
    Pattern p;
    p.notes = std::move (notes);
    p.bars = bars;
    p.lengthTicks = bars * ticksPerBar;
    p.seed = seed;
    return p;
}

// One note event as it must appear in the file: tick, on (true) or off, key, velocity.
struct Ev
{
    int tick;
    bool on;
    int key;
    int velocity;
};

// One event of the track as its bytes lie in the file (running status expanded): the order
// juce::MidiFile would hide, since its reader moves note-offs before note-ons of the same tick.
struct RawEvent
{
    int tick;
    std::vector<juce::uint8> bytes;
};

// Walks the track bytes from p to end and turns delta times into absolute ticks. A meta event
// (0xff) keeps its type, its length and its payload. Any other event takes a new status byte only
// when the top bit is set; otherwise it reuses the last one (running status). It always reads
// exactly two data bytes, so only three-byte messages such as note-on and note-off come out right.
std::vector<RawEvent> parseTrack (const juce::uint8* p, const juce::uint8* end)
{
    std::vector<RawEvent> events;
    int tick = 0;
    juce::uint8 status = 0;

    // Reads a MIDI variable-length number, 7 bits per byte, where a set top bit means another byte
    // follows. For example, 0x83 0x60 gives (3 << 7) | 0x60 = 480. The loop also stops at end, so
    // a truncated number cannot read past the buffer.
    const auto readVarLen = [&p, end]
    {
        int value = 0;
        while (p < end)
        {
            const auto b = *p++;
            value = (value << 7) | (b & 0x7f);
            if ((b & 0x80) == 0)
                break;
        }
        return value;
    };

    while (p < end)
    {
        // Deltas add up, so each event carries its absolute tick, which is what the expected Ev
        // ticks give.
        tick += readVarLen();
        RawEvent e { tick, {} };

        if (*p == 0xff)
        {
            // The meta length is stored back as one byte, which matches the expected vectors only
            // while the length is under 128. The name, tempo and end-of-track events here are all
            // that short.
            e.bytes = { p[0], p[1] };
            p += 2;
            const auto length = readVarLen();
            e.bytes.push_back ((juce::uint8) length);
            e.bytes.insert (e.bytes.end(), p, p + length);
            p += length;
        }
        else
        {
            // A data byte here has its top bit clear and the previous status is kept. A status
            // byte is taken and the pointer moves past it.
            if ((*p & 0x80) != 0)
                status = *p++;

            e.bytes = { status, p[0], p[1] };
            p += 2;
        }

        events.push_back (std::move (e));
    }

    return events;
}

struct ReadBack
{
    juce::MemoryBlock bytes;
    juce::MidiFile file;
    std::vector<RawEvent> raw;
};

// Checks the file two ways: juce::MidiFile must accept it, and the raw parse keeps the exact byte
// order. A standard MIDI header is 14 bytes, then "MTrk" and a big-endian track length at offset
// 18, so track data starts at 22.
ReadBack readBack (const juce::File& f)
{
    ReadBack r;
    EXPECT_TRUE (f.loadFileAsData (r.bytes));
    juce::MemoryInputStream in (r.bytes, false);
    EXPECT_TRUE (r.file.readFrom (in, false));

    const auto* data = static_cast<const juce::uint8*> (r.bytes.getData());

    if (r.bytes.getSize() >= 22)
    {
        const auto trackLength = juce::ByteOrder::bigEndianInt (data + 18);
        // The track length plus 22 must equal the file size, which proves there is a single track
        // and no stray bytes after it. The jmin below still keeps a bad length inside the buffer.
        EXPECT_EQ ((size_t) trackLength + 22, r.bytes.getSize());
        r.raw = parseTrack (data + 22, data + juce::jmin ((size_t) trackLength + 22, r.bytes.getSize()));
    }

    return r;
}

TEST (MidiFileWriter, WritesHeaderNameTempoNotesAndEndOfTrackInOrder)
{
    struct Case
    {
        const char* name;
        Pattern pattern;
        double bpm;
        int microsPerQuarter;
        std::vector<Ev> events;
    };

    // Tempo is written as 60,000,000 / bpm microseconds per quarter, rounded. For example, 120
    // gives 500000 and 90 gives 666666.7, written as 666667. Values of 0, 500 and 19.99 fall
    // outside the accepted range and are written as 126 (476190). Notes without an explicit
    // velocity come out at 100. A note of 130 at velocity 200 becomes key 130 & 0x7f = 2 at
    // velocity 127. A note from 0 to 600 overlapping a same-pitch note at 480 is cut to end at
    // 479. A note running past the 3840-tick loop is cut to 3840.
    const std::vector<Case> cases {
        { "empty line", line ({}), 126.0, 476190, {} },
        { "notes out of order are sorted", line ({ note (480, 240, 40), note (0, 240, 43, 90) }), 120.0, 500000,
          { { 0, true, 43, 90 }, { 240, false, 43, 0 }, { 480, true, 40, 100 }, { 720, false, 40, 0 } } },
        { "same pitch overlap ends a tick early", line ({ note (0, 600, 36), note (480, 240, 36) }), 120.0, 500000,
          { { 0, true, 36, 100 }, { 479, false, 36, 0 }, { 480, true, 36, 100 }, { 720, false, 36, 0 } } },
        { "touching notes: the off comes before the on", line ({ note (0, 240, 40), note (240, 240, 45) }), 90.0, 666667,
          { { 0, true, 40, 100 }, { 240, false, 40, 0 }, { 240, true, 45, 100 }, { 480, false, 45, 0 } } },
        { "clipped at the loop end, last tick gets one tick", line ({ note (3600, 480, 50), note (3839, 240, 52) }), 400.0, 150000,
          { { 3600, true, 50, 100 }, { 3839, true, 52, 100 }, { 3840, false, 50, 0 }, { 3840, false, 52, 0 } } },
        { "velocity capped, key masked", line ({ note (0, 240, 130, 200) }), 20.0, 3000000,
          { { 0, true, 2, 127 }, { 240, false, 2, 0 } } },
        { "tempo 0 writes 126", line ({ note (0, 240, 40) }, 2), 0.0, 476190,
          { { 0, true, 40, 100 }, { 240, false, 40, 0 } } },
        { "tempo 500 writes 126", line ({ note (7000, 1000, 40) }, 2), 500.0, 476190,
          { { 7000, true, 40, 100 }, { 7680, false, 40, 0 } } },
        { "four bars", line ({ note (15000, 240, 60), note (0, 240, 48) }, 4), 19.99, 476190,
          { { 0, true, 48, 100 }, { 240, false, 48, 0 }, { 15000, true, 60, 100 }, { 15240, false, 60, 0 } } },
    };

    test::TemporaryFolder scratch;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = scratch.folder.getChildFile ("ZABO test.mid");
        ASSERT_TRUE (writeDragMidiFile (c.pattern, target, c.bpm));

        const auto r = readBack (target);
        const auto* raw = static_cast<const juce::uint8*> (r.bytes.getData());
        ASSERT_GE (r.bytes.getSize(), (size_t) 22);
        EXPECT_EQ (juce::String ((const char*) raw, 4), "MThd");
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (raw + 4), 6u);
        EXPECT_EQ (juce::ByteOrder::bigEndianShort (raw + 8), 1);   // format 1
        EXPECT_EQ (juce::ByteOrder::bigEndianShort (raw + 10), 1);  // one track
        EXPECT_EQ (juce::ByteOrder::bigEndianShort (raw + 12), 960);
        EXPECT_EQ (juce::String ((const char*) raw + 14, 4), "MTrk");

        ASSERT_EQ (r.file.getNumTracks(), 1);
        EXPECT_EQ (r.file.getTimeFormat(), 960);

        const auto& ev = r.raw;
        // The three events besides the notes are the track name, the tempo and the end of track.
        ASSERT_EQ (ev.size(), c.events.size() + 3);

        const std::string name = "ZABO bassline";
        std::vector<juce::uint8> nameBytes { 0xff, 0x03, (juce::uint8) name.size() };
        nameBytes.insert (nameBytes.end(), name.begin(), name.end());
        EXPECT_EQ (ev[0].tick, 0);
        EXPECT_EQ (ev[0].bytes, nameBytes);

        EXPECT_EQ (ev[1].tick, 0);
        const auto us = c.microsPerQuarter;
        // Tempo meta type 0x51 carries three big-endian bytes of microseconds per quarter.
        EXPECT_EQ (ev[1].bytes, (std::vector<juce::uint8> { 0xff, 0x51, 0x03, (juce::uint8) (us >> 16),
                                                            (juce::uint8) (us >> 8), (juce::uint8) us }));

        for (size_t i = 0; i < c.events.size(); ++i)
        {
            SCOPED_TRACE ("note event " + std::to_string (i));
            const auto& e = c.events[i];
            EXPECT_EQ (ev[i + 2].tick, e.tick);
            // Note-on is 0x90 and note-off is 0x80, both on the first channel. Note-offs are
            // written with velocity 0.
            EXPECT_EQ (ev[i + 2].bytes, (std::vector<juce::uint8> { (juce::uint8) (e.on ? 0x90 : 0x80),
                                                                   (juce::uint8) e.key, (juce::uint8) e.velocity }));
        }

        // End of track sits at the pattern's full length, not at the last note. An empty one-bar
        // line therefore still spans 3840 ticks.
        EXPECT_EQ (ev.back().tick, c.pattern.lengthTicks);
        EXPECT_EQ (ev.back().bytes, (std::vector<juce::uint8> { 0xff, 0x2f, 0x00 }));
    }
}

TEST (MidiFileWriter, RewritingReplacesTheFileAndLeavesNoTemporaryFile)
{
    test::TemporaryFolder scratch;
    const auto target = scratch.folder.getChildFile ("ZABO C minor 1bar 7.mid");

    // A longer file first: a rewrite must not keep any of its bytes (no append, no tail).
    std::vector<GeneratedNote> many;
    for (int i = 0; i < 16; ++i)
        many.push_back (note (i * 240, 120, 40 + i));

    // Sixteen notes are written first, so the second write with one note must shrink the file
    // rather than overwrite its start and keep the tail.
    ASSERT_TRUE (writeDragMidiFile (line (many), target, 126.0));
    const auto longSize = target.getSize();
    ASSERT_TRUE (writeDragMidiFile (line ({ note (0, 240, 40) }), target, 126.0));

    EXPECT_LT (target.getSize(), longSize);
    // Five events are name, tempo, one note-on, one note-off and end of track.
    EXPECT_EQ (readBack (target).raw.size(), (size_t) 5);
    // Exactly one child file proves the write left no temporary file beside the target.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
}

TEST (MidiFileWriter, AFailedWriteReportsFailureAndLeavesNothing)
{
    test::TemporaryFolder scratch;

    // The folder is missing: nothing can be opened.
    EXPECT_FALSE (writeDragMidiFile (line ({ note (0, 240, 40) }), scratch.folder.getChildFile ("gone/ZABO x.mid"), 126.0));
    // A default juce::File has no path and must also be reported as a failure.
    EXPECT_FALSE (writeDragMidiFile (line ({}), juce::File(), 126.0));

    // The disk fills up: the buffered bytes fail when flushed. A file size limit stands in for a
    // full disk (the signal it raises is ignored, so the write returns an error instead).
    const auto target = scratch.folder.getChildFile ("ZABO full.mid");
    ASSERT_TRUE (writeDragMidiFile (line ({ note (0, 240, 40) }), target, 126.0));
    const auto goodSize = target.getSize();

    std::vector<GeneratedNote> many;
    for (int i = 0; i < 64; ++i)
        many.push_back (note (i * 60, 30, 30 + i));

    // The soft file-size limit is lowered to 100 bytes. The 64 notes need 128 note events, well
    // past that limit.
    rlimit old {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ would otherwise end the process when the limit is crossed. Ignored, it makes the
    // write return an error instead.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto written = writeDragMidiFile (line (many), target, 126.0);

    // The limit and the handler are restored right after the one call, so the checks and later
    // tests run normally.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    // The target keeps the earlier good file's size and the folder still holds one entry. A failed
    // write therefore neither truncates the target nor leaves a partial file.
    EXPECT_EQ (target.getSize(), goodSize);   // the earlier good file is untouched
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Key wraps modulo 12: -1 gives B and 13 gives C-sharp. "bar" is singular only for 1. The scale
// indices map as follows: 0 minor, 1 phrygian, 2 dorian, 3 harm-minor, 4 pentatonic, 5 major.
TEST (MidiFileWriter, FileNames)
{
    struct Case { int key, scale, bars, seed; const char* expected; };
    const Case cases[] {
        { 6, 3, 2, 4242, "ZABO F-sharp harm-minor 2bars 4242.mid" },
        { 0, 0, 1, 7, "ZABO C minor 1bar 7.mid" },
        { 0, 0, 1, 1, "ZABO C minor 1bar 1.mid" },
        { -1, 4, 4, 999999, "ZABO B pentatonic 4bars 999999.mid" },
        { 13, 5, 1, 12, "ZABO C-sharp major 1bar 12.mid" },
        { 10, 1, 2, 3, "ZABO A-sharp phrygian 2bars 3.mid" },
        { 2, 2, 4, 55, "ZABO D dorian 4bars 55.mid" },
    };

    for (const auto& c : cases)
    {
        auto p = line ({}, c.bars, c.seed);
        EXPECT_EQ (makeDragFileName (p, c.key, c.scale), c.expected);
    }
}

TEST (MidiFileWriter, TranspositionFoldsByOctavesIntoTheMidiRange)
{
    struct Case { int lo, hi, shift, applied; };
    // Some examples. From 40..110, +24 would reach 134, so one octave comes off, leaving +12. From
    // 60..125, +5 would reach 130, so -7 is used. From 3..125, no octave step of +5 fits (130 is
    // too high and -4 too low), so no shift is applied. From 30..60, -36 would reach -6, so -24 is
    // used.
    const Case cases[] {
        { 40, 110, 24, 12 },
        { 30, 60, -36, -24 },
        { 60, 125, 5, -7 },
        { 3, 125, 5, 0 },
        { 40, 60, 0, 0 },
        { 40, 60, 12, 12 },
        { 0, 127, -1, 0 },
        { 10, 20, -12, 0 },    // 10 - 12 < 0 folds up to no shift at all
    };

    for (const auto& c : cases)
    {
        const auto p = line ({ note (0, 240, c.lo), note (240, 240, c.hi) });
        const auto t = transposeIntoRange (p, c.shift);
        EXPECT_EQ (t.notes[0].pitch, c.lo + c.applied) << c.lo << ".." << c.hi << " by " << c.shift;
        EXPECT_EQ (t.notes[1].pitch, c.hi + c.applied);
    }

    // An empty pattern stays empty and has no pitches to fold.
    EXPECT_TRUE (transposeIntoRange (line ({}), 12).notes.empty());
}

} // namespace
} // namespace zabo
