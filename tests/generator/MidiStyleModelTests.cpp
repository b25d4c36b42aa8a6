#include "MidiStyleModel.h"

#include "support/TemporaryFolder.h"
#include "support/TestMidiFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <initializer_list>

using namespace zabo;

namespace
{
    using Bytes = std::vector<uint8_t>;

    void putVariableLength (Bytes& out, uint32_t value)
    {
        uint8_t tmp[5];
        int n = 0;
        tmp[n++] = (uint8_t) (value & 0x7f);

        while ((value >>= 7) != 0)
            tmp[n++] = (uint8_t) ((value & 0x7f) | 0x80);

        while (n > 0)
            out.push_back (tmp[--n]);
    }

    void putBigEndian (Bytes& out, uint32_t value, int numBytes)
    {
        for (int i = numBytes; --i >= 0;)
            out.push_back ((uint8_t) (value >> (8 * i)));
    }

    /** A track chunk written byte by byte: each event is a delta time and the bytes exactly as
        they stand in the file, so running status is written by leaving the status byte out. */
    struct Track
    {
        Bytes data;

        Track& ev (uint32_t delta, std::initializer_list<int> bytes)
        {
            putVariableLength (data, delta);

            for (auto b : bytes)
                data.push_back ((uint8_t) b);

            return *this;
        }

        Track& end() { return ev (0, { 0xff, 0x2f, 0x00 }); }
    };

    Bytes midiFile (int format, uint16_t division, const std::vector<Track>& tracks)
    {
        Bytes out { 'M', 'T', 'h', 'd' };
        putBigEndian (out, 6, 4);
        putBigEndian (out, (uint32_t) format, 2);
        putBigEndian (out, (uint32_t) tracks.size(), 2);
        putBigEndian (out, division, 2);

        for (const auto& t : tracks)
        {
            out.insert (out.end(), { 'M', 'T', 'r', 'k' });
            putBigEndian (out, (uint32_t) t.data.size(), 4);
            out.insert (out.end(), t.data.begin(), t.data.end());
        }

        return out;
    }

    MidiStyleModel load (const Bytes& bytes)
    {
        return MidiStyleModel::loadFromData (bytes.data(), bytes.size(), "fixture");
    }

    /** One note on channel 1 as note-on and note-off at absolute ticks, in a format 0 file. */
    Bytes singleNote (uint16_t division, uint32_t onTick, uint32_t offTick, int pitch = 48)
    {
        Track t;
        t.ev (onTick, { 0x90, pitch, 100 }).ev (offTick - onTick, { 0x80, pitch, 0 }).end();
        return midiFile (0, division, { t });
    }

    std::vector<SourceNote> notesOf (std::initializer_list<SourceNote> notes) { return notes; }

    juce::File writeFile (const test::TemporaryFolder& folder, const juce::String& name, const Bytes& bytes)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
        return file;
    }
}

//==============================================================================
TEST (MidiStyleModelFile, FormatZeroWithRunningStatusAndVelocityZeroNoteOffs)
{
    // 96 ticks per quarter: a step is 24 ticks. After the first status byte every channel event
    // is written in running status; two notes end with a note-on of velocity 0, one with 0x80.
    Track t;
    t.ev (0, { 0x90, 48, 100 })
     .ev (48, { 48, 0 })
     .ev (48, { 55, 90 })
     .ev (24, { 55, 0 })
     .ev (72, { 51, 100 })
     .ev (96, { 0x80, 51, 64 })
     .end();

    const auto model = load (midiFile (0, 96, { t }));

    ASSERT_TRUE (model.loaded);
    EXPECT_EQ (model.sourceName, "fixture");
    EXPECT_EQ (model.bars, 1);
    EXPECT_EQ (model.lowestPitch, 48);
    EXPECT_EQ (model.notes, notesOf ({ { 0, 2, 48, 100 }, { 4, 1, 55, 90 }, { 8, 4, 51, 100 } }));
}

TEST (MidiStyleModelFile, FormatOneMergesEveryTrackInTimeOrder)
{
    // 480 ticks per quarter, a conductor track with tempo and time signature, and two note
    // tracks on different channels whose notes interleave.
    Track conductor;
    conductor.ev (0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 })
             .ev (0, { 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08 })
             .end();

    Track bass;
    bass.ev (0, { 0x90, 36, 110 }).ev (240, { 0x80, 36, 0 })
        .ev (720, { 0x90, 43, 80 }).ev (120, { 0x80, 43, 0 })
        .end();

    Track other;
    other.ev (480, { 0x91, 40, 95 }).ev (480, { 0x81, 40, 0 })
         .ev (960, { 0x91, 38, 127 }).ev (240, { 0x91, 38, 0 })
         .end();

    const auto model = load (midiFile (1, 480, { conductor, bass, other }));

    ASSERT_TRUE (model.loaded);
    EXPECT_EQ (model.bars, 2);
    EXPECT_EQ (model.notes, notesOf ({ { 0, 2, 36, 110 }, { 4, 4, 40, 95 }, { 8, 1, 43, 80 }, { 16, 2, 38, 127 } }));
}

TEST (MidiStyleModelFile, TimeFormatsAndTinyResolutions)
{
    struct Case { uint16_t division; uint32_t onTick, offTick; double tpq; int step, length; };
    const Case cases[] = {
        { 96,     96,   144,   96.0, 4, 2 },
        { 480,    480,  720,   480.0, 4, 2 },
        { 0xe728, 500,  750,   500.0, 4, 2 },    // SMPTE 25 frames of 40 ticks, read at 120 BPM
        { 0xe250, 1200, 1800,  1200.0, 4, 2 },   // SMPTE 30 frames of 80 ticks
        { 0xe700, 960,  1440,  960.0, 4, 2 },    // no ticks per frame: the default resolution
        { 1,      1,    2,     1.0, 4, 4 },      // one tick per quarter: a step is a quarter tick
        { 0xff01, 1,    2,     0.5, 8, 8 },      // SMPTE 1 frame of 1 tick: half a tick per quarter
        { 0x7fff, 32767, 49151, 32767.0, 4, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "division 0x" << std::hex << c.division);
        EXPECT_EQ (ticksPerQuarterForTimeFormat ((int16_t) c.division), c.tpq);

        const auto model = load (singleNote (c.division, c.onTick, c.offTick));
        ASSERT_TRUE (model.loaded);
        ASSERT_EQ (model.notes.size(), 1u);
        EXPECT_EQ (model.notes[0].step, c.step);
        EXPECT_EQ (model.notes[0].lengthSteps, c.length);
    }

    EXPECT_EQ (ticksPerQuarterForTimeFormat (0), 960.0);
}

TEST (MidiStyleModelFile, WindowStartsAtTheBarOfTheFirstNoteAndHoldsAtMostFourBars)
{
    // 96 ticks per quarter: a bar is 384 ticks. The first note lies on step 2 of the third bar.
    {
        Track t;
        t.ev (2 * 384 + 48, { 0x90, 45, 100 }).ev (24, { 0x80, 45, 0 })
         .ev (384 - 48 - 24, { 0x90, 52, 100 }).ev (48, { 0x80, 52, 0 })
         .end();
        const auto model = load (midiFile (0, 96, { t }));
        ASSERT_TRUE (model.loaded);
        EXPECT_EQ (model.bars, 2);
        EXPECT_EQ (model.notes, notesOf ({ { 2, 1, 45, 100 }, { 16, 2, 52, 100 } }));
    }

    // Six bars with one note at the start of each: four bars, the last two dropped.
    {
        Track t;
        for (int bar = 0; bar < 6; ++bar)
            t.ev (bar == 0 ? 0 : 384 - 24, { 0x90, 40 + bar, 100 }).ev (24, { 0x80, 40 + bar, 0 });
        t.end();
        const auto model = load (midiFile (0, 96, { t }));
        ASSERT_TRUE (model.loaded);
        EXPECT_EQ (model.bars, 4);
        EXPECT_EQ (model.notes, notesOf ({ { 0, 1, 40, 100 }, { 16, 1, 41, 100 }, { 32, 1, 42, 100 }, { 48, 1, 43, 100 } }));
    }
}

TEST (MidiStyleModelFile, BarCountFollowsWhereTheLastNoteEnds)
{
    // 96 ticks per quarter, one note from step 0 to the given step.
    const std::pair<int, int> cases[] = { { 1, 1 }, { 16, 1 }, { 17, 2 }, { 32, 2 }, { 33, 4 }, { 64, 4 }, { 200, 4 } };

    for (const auto& [endStep, bars] : cases)
    {
        const auto model = load (singleNote (96, 0, (uint32_t) endStep * 24));
        ASSERT_TRUE (model.loaded) << endStep;
        EXPECT_EQ (model.bars, bars) << endStep;
        EXPECT_EQ (model.notes[0].lengthSteps, std::min (endStep, bars * 16)) << endStep;
    }
}

TEST (MidiStyleModelFile, OnsetRoundingToTheEndOfTheWindowIsDropped)
{
    // 480 ticks per quarter: an onset at 15.5 steps rounds to step 16, outside a one-bar window.
    EXPECT_FALSE (load (singleNote (480, 1860, 1920)).loaded);

    Track t;
    t.ev (0, { 0x90, 48, 100 }).ev (120, { 0x80, 48, 0 })
     .ev (1740, { 0x90, 50, 100 }).ev (60, { 0x80, 50, 0 })
     .end();
    const auto model = load (midiFile (0, 480, { t }));
    ASSERT_TRUE (model.loaded);
    EXPECT_EQ (model.notes, notesOf ({ { 0, 1, 48, 100 } }));
}

TEST (MidiStyleModelFile, ChordKeepsItsLowestNoteAndEqualPitchesTheFirst)
{
    Track t;
    t.ev (0, { 0x90, 52, 100 }).ev (0, { 0x90, 48, 90 }).ev (0, { 0x91, 48, 70 })
     .ev (96, { 0x80, 52, 0 }).ev (0, { 0x80, 48, 0 }).ev (48, { 0x81, 48, 0 })
     .end();
    const auto model = load (midiFile (0, 96, { t }));
    ASSERT_TRUE (model.loaded);
    EXPECT_EQ (model.notes, notesOf ({ { 0, 4, 48, 90 } }));
}

TEST (MidiStyleModelFile, NoteWithoutOrWithAnInstantNoteOff)
{
    // 480 ticks per quarter. An unended note lasts half a quarter (two steps).
    {
        Track t;
        t.ev (0, { 0x90, 60, 100 }).end();
        const auto model = load (midiFile (0, 480, { t }));
        ASSERT_TRUE (model.loaded);
        EXPECT_EQ (model.notes, notesOf ({ { 0, 2, 60, 100 } }));
    }

    // A note-off at the note's own time: JUCE's reader sorts it ahead of the note-on, so the
    // note is left unended and also lasts two steps, not the quarter-of-a-quarter (one step)
    // that a zero length would give.
    {
        Track t;
        t.ev (0, { 0x90, 60, 100 }).ev (0, { 0x80, 60, 0 }).end();
        const auto model = load (midiFile (0, 480, { t }));
        ASSERT_TRUE (model.loaded);
        EXPECT_EQ (model.notes, notesOf ({ { 0, 2, 60, 100 } }));
    }

    // ... and with a later note of the same pitch it runs until that note starts.
    {
        Track t;
        t.ev (0, { 0x90, 60, 100 }).ev (0, { 0x80, 60, 0 })
         .ev (960, { 0x90, 60, 100 }).ev (120, { 0x80, 60, 0 })
         .end();
        const auto model = load (midiFile (0, 480, { t }));
        ASSERT_TRUE (model.loaded);
        EXPECT_EQ (model.notes, notesOf ({ { 0, 8, 60, 100 }, { 8, 1, 60, 100 } }));
    }

    // Two note-ons of one pitch at the same time: the first is ended at once and gets a quarter
    // of a quarter; the copy on the same step is dropped.
    {
        Track t;
        t.ev (0, { 0x90, 60, 100 }).ev (0, { 0x90, 60, 90 }).ev (480, { 0x80, 60, 0 }).end();
        const auto model = load (midiFile (0, 480, { t }));
        ASSERT_TRUE (model.loaded);
        EXPECT_EQ (model.notes, notesOf ({ { 0, 1, 60, 100 } }));
    }
}

TEST (MidiStyleModelFile, PairingMatchesTheReadersOwnPairing)
{
    // Overlapping copies of one note, a retrigger, velocity-0 note-offs, the same note on two
    // channels, aftertouch on the note number and a note-off sorted ahead of a note-on.
    Track t;
    t.ev (0, { 0x90, 48, 100 }).ev (10, { 0x90, 48, 90 }).ev (5, { 0xa0, 48, 20 })
     .ev (20, { 0x80, 48, 0 }).ev (0, { 0x91, 48, 70 }).ev (0, { 0x90, 50, 60 })
     .ev (40, { 0x90, 50, 0 }).ev (0, { 0x90, 50, 80 }).ev (7, { 0x81, 48, 0 })
     .ev (30, { 0x90, 52, 99 }).ev (0, { 0x80, 52, 0 }).ev (60, { 0x90, 52, 98 })
     .end();
    const auto bytes = midiFile (0, 96, { t });

    auto read = [&] (bool pairs)
    {
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (in, pairs));
        return file;
    };

    std::vector<RawMidiNote> expected;
    const auto paired = read (true);
    const auto* track = paired.getTrack (0);

    for (int i = 0; i < track->getNumEvents(); ++i)
    {
        const auto* holder = track->getEventPointer (i);

        if (! holder->message.isNoteOn())
            continue;

        RawMidiNote n;
        n.startTick = holder->message.getTimeStamp();
        n.pitch = holder->message.getNoteNumber();
        n.velocity = holder->message.getVelocity();
        n.lengthTicks = holder->noteOffObject != nullptr ? holder->noteOffObject->message.getTimeStamp() - n.startTick : 48.0;
        n.lengthTicks = n.lengthTicks > 0.0 ? n.lengthTicks : 24.0;
        expected.push_back (n);
    }

    std::stable_sort (expected.begin(), expected.end(), [] (const RawMidiNote& a, const RawMidiNote& b)
    {
        return a.startTick != b.startTick ? a.startTick < b.startTick : a.pitch < b.pitch;
    });

    double tpq = 0.0;
    const auto collected = MidiStyleModel::collectNotes (read (false), tpq);

    EXPECT_EQ (tpq, 96.0);
    ASSERT_EQ (collected.size(), expected.size());
    ASSERT_EQ (collected.size(), 7u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (collected[i].startTick, expected[i].startTick);
        EXPECT_EQ (collected[i].lengthTicks, expected[i].lengthTicks);
        EXPECT_EQ (collected[i].pitch, expected[i].pitch);
        EXPECT_EQ (collected[i].velocity, expected[i].velocity);
    }
}

// What other programs write and the MIDI file standard allows (readers skip chunks they do not
// know): each reads as the plain file does.
TEST (MidiStyleModelFile, FilesOtherProgramsWriteAreRead)
{
    Track bass;
    bass.ev (0, { 0x90, 36, 100 }).ev (48, { 0x80, 36, 0 }).ev (48, { 0x90, 43, 90 }).ev (96, { 0x80, 43, 0 }).end();
    Track tempo;
    tempo.ev (0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }).end();

    const auto plain = midiFile (1, 96, { tempo, bass });
    const auto expected = load (plain);
    ASSERT_TRUE (expected.loaded);

    auto withChunk = [&] (size_t at, const Bytes& chunk)
    {
        auto bytes = plain;
        bytes.insert (bytes.begin() + (std::ptrdiff_t) at, chunk.begin(), chunk.end());
        return bytes;
    };

    const Bytes unknownChunk { 'X', 'F', 'I', 'H', 0, 0, 0, 3, 1, 2, 3 };
    const auto afterHeader = (size_t) 14;

    auto lowCount = plain;
    lowCount[11] = 1;                   // the header counts one track of the two

    auto formatZeroOfTwo = plain;
    formatZeroOfTwo[9] = 0;

    Bytes riff { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0 };
    riff.insert (riff.end(), plain.begin(), plain.end());

    const std::pair<const char*, Bytes> cases[] = {
        { "an unknown chunk after the header", withChunk (afterHeader, unknownChunk) },
        { "an unknown chunk at the end", withChunk (plain.size(), unknownChunk) },
        { "one trailing byte", withChunk (plain.size(), { 0 }) },
        { "trailing bytes that look like a cut chunk", withChunk (plain.size(), { 'M', 'T', 'r', 'k', 0, 0, 1, 0, 0 }) },
        { "a header that counts fewer tracks", lowCount },
        { "format 0 with two tracks", formatZeroOfTwo },
        { "inside a RIFF wrapper", riff },
    };

    for (const auto& [what, bytes] : cases)
    {
        const auto model = load (bytes);
        EXPECT_TRUE (model.loaded) << what;
        EXPECT_EQ (model.notes, expected.notes) << what;
        EXPECT_EQ (model.bars, expected.bars) << what;
    }
}

// A FIFO (or any file that is not a regular file) named like a MIDI file is refused at once:
// reading it would block the message thread until something writes to it.
TEST (MidiStyleModelFile, AFifoIsRefusedWithoutBlocking)
{
    test::TemporaryFolder scratch;
    const auto fifo = scratch.getChildFile ("pipe.mid");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto result = std::async (std::launch::async, [fifo] { return MidiStyleModel::loadFromFile (fifo); });
    const bool answered = result.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    if (! answered)
        ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));   // lets the reader go

    EXPECT_TRUE (answered) << "blocked on the FIFO";
    EXPECT_FALSE (result.get().loaded);
}

TEST (MidiStyleModelFile, FilesWithoutUsableNotesAreNotLoaded)
{
    Track onlyMeta;
    onlyMeta.ev (0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }).ev (0, { 0xff, 0x03, 0x02, 'h', 'i' }).end();

    Track velocityZero;
    velocityZero.ev (0, { 0x90, 48, 0 }).ev (96, { 0x90, 50, 0 }).ev (96, { 0x80, 48, 0 }).end();

    Track controllers;
    controllers.ev (0, { 0xb0, 7, 100 }).ev (10, { 0xc0, 5 }).ev (10, { 0xe0, 0, 64 }).end();

    auto valid = singleNote (96, 0, 48);
    auto truncated = valid;
    truncated.resize (valid.size() - 5);
    const std::pair<const char*, Bytes> cases[] = {
        { "only meta events", midiFile (1, 96, { onlyMeta }) },
        { "velocity-0 note-ons", midiFile (0, 96, { velocityZero }) },
        { "controllers only", midiFile (0, 96, { controllers }) },
        { "no tracks", midiFile (1, 96, {}) },
        { "truncated track", truncated },
        { "header only", Bytes (valid.begin(), valid.begin() + 14) },
        { "cut inside the header", Bytes (valid.begin(), valid.begin() + 9) },
        { "not a MIDI file", Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E' } },
        { "empty", Bytes {} },
    };

    for (const auto& [what, bytes] : cases)
    {
        const auto model = load (bytes);
        EXPECT_FALSE (model.loaded) << what;
        EXPECT_TRUE (model.notes.empty()) << what;
        EXPECT_EQ (model.sourceName, "fixture") << what;
    }
}

TEST (MidiStyleModelFile, HostileTickValues)
{
    // A thousand maximal delta times (0x0fffffff each) at one tick per quarter put events near
    // 2.7e11 ticks, i.e. ~1e12 steps: far outside the int32 range.
    Track longNote;
    longNote.ev (0, { 0x90, 40, 100 });
    for (int i = 0; i < 1000; ++i)
        longNote.ev (0x0fffffff, { 0xff, 0x01, 0x00 });
    longNote.ev (0, { 0x80, 40, 0 }).ev (0, { 0x90, 45, 100 }).ev (1, { 0x80, 45, 0 }).end();

    const auto model = load (midiFile (0, 1, { longNote }));
    ASSERT_TRUE (model.loaded);
    EXPECT_EQ (model.bars, 4);
    EXPECT_EQ (model.notes, notesOf ({ { 0, 64, 40, 100 } }));

    // The first note itself lies far away: the window opens at its bar.
    Track farAway;
    for (int i = 0; i < 1000; ++i)
        farAway.ev (0x0fffffff, { 0xff, 0x01, 0x00 });
    farAway.ev (0, { 0x90, 40, 100 }).ev (2, { 0x80, 40, 0 }).end();

    const auto far = load (midiFile (0, 1, { farAway }));
    ASSERT_TRUE (far.loaded);
    EXPECT_EQ (far.bars, 1);
    EXPECT_EQ (far.notes, notesOf ({ { 0, 8, 40, 100 } }));

    // Note and velocity bytes with the top bit set (a hostile data byte): clamped to 127.
    Track highBytes;
    highBytes.ev (0, { 0x90, 0xc8, 0xff }).ev (24, { 0x80, 0xc8, 0 }).end();
    const auto high = load (midiFile (0, 96, { highBytes }));
    ASSERT_TRUE (high.loaded);
    EXPECT_EQ (high.notes, notesOf ({ { 0, 1, 127, 127 } }));
}

TEST (MidiStyleModelFile, FilesAboveFourMebibytesAreRefusedUnread)
{
    // A valid file padded with a text event to an exact size.
    auto padded = [] (size_t totalBytes)
    {
        Track t;
        t.ev (0, { 0x90, 48, 100 }).ev (24, { 0x80, 48, 0 });
        const size_t fixed = 14 + 8 + t.data.size() + 4 /* end */ + 1 /* delta */ + 2 /* ff 01 */ + 4 /* length */;
        const auto textLength = (uint32_t) (totalBytes - fixed);
        t.data.push_back (0);
        t.data.push_back (0xff);
        t.data.push_back (0x01);
        t.data.push_back ((uint8_t) (0x80 | (textLength >> 21)));
        t.data.push_back ((uint8_t) (0x80 | ((textLength >> 14) & 0x7f)));
        t.data.push_back ((uint8_t) (0x80 | ((textLength >> 7) & 0x7f)));
        t.data.push_back ((uint8_t) (textLength & 0x7f));
        t.data.insert (t.data.end(), textLength, (uint8_t) 'x');
        t.end();
        auto bytes = midiFile (0, 96, { t });
        EXPECT_EQ (bytes.size(), totalBytes);
        return bytes;
    };

    const auto limit = (size_t) MidiStyleModel::maxFileBytes;
    const auto atLimit = padded (limit);
    const auto overLimit = padded (limit + 1);

    EXPECT_TRUE (load (atLimit).loaded);
    EXPECT_FALSE (load (overLimit).loaded);

    test::TemporaryFolder scratch;
    const auto fileAtLimit = writeFile (scratch, "at limit.mid", atLimit);
    const auto fileOverLimit = writeFile (scratch, "over limit.mid", overLimit);
    EXPECT_TRUE (MidiStyleModel::loadFromFile (fileAtLimit).loaded);

    const auto refused = MidiStyleModel::loadFromFile (fileOverLimit);
    EXPECT_FALSE (refused.loaded);
    EXPECT_EQ (refused.sourceName, "over limit");

    // The reason, for the user: a file over the limit is refused for its size, not its notes.
    auto problem = MidiStyleModel::FileProblem::unusable;
    EXPECT_TRUE (MidiStyleModel::loadFromFile (fileAtLimit, problem).loaded);
    EXPECT_EQ (problem, MidiStyleModel::FileProblem::none);
    EXPECT_FALSE (MidiStyleModel::loadFromFile (fileOverLimit, problem).loaded);
    EXPECT_EQ (problem, MidiStyleModel::FileProblem::tooLarge);
}

TEST (MidiStyleModelFile, MillionsOfUnendedNoteOnsLoadWithoutFreezing)
{
    // Just under the size limit of note-ons in running status that all retrigger one note.
    // Pairing them by a forward scan per note (with a note-off inserted each time) takes minutes.
    Track t;
    t.ev (0, { 0x90, 60, 64 });
    const size_t events = ((size_t) MidiStyleModel::maxFileBytes - 64) / 3;
    t.data.reserve (events * 3 + 16);
    for (size_t i = 0; i < events; ++i)
        t.ev (0, { 60, 64 });
    t.end();
    const auto bytes = midiFile (0, 96, { t });
    ASSERT_LE (bytes.size(), (size_t) MidiStyleModel::maxFileBytes);

    const auto start = std::chrono::steady_clock::now();
    const auto model = load (bytes);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    ASSERT_TRUE (model.loaded);
    EXPECT_EQ (model.notes, notesOf ({ { 0, 1, 60, 64 } }));
    EXPECT_LT (seconds, 30.0);
}

TEST (MidiStyleModelFile, LoadFromFile)
{
    // Written by JUCE's own writer, read back from disk.
    const auto bytes = test::midiFileBytes (test::noteTrack ({ { 0, 480, 43, 100 }, { 1920, 2160, 46, 90 } }), 960);
    ASSERT_FALSE (bytes.isEmpty());
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    test::TemporaryFolder scratch;
    const auto file = writeFile (scratch, "My Bass Line.mid", Bytes (data, data + bytes.getSize()));

    const auto model = MidiStyleModel::loadFromFile (file);
    ASSERT_TRUE (model.loaded);
    EXPECT_EQ (model.sourceName, "My Bass Line");
    EXPECT_EQ (model.notes, notesOf ({ { 0, 2, 43, 100 }, { 8, 1, 46, 90 } }));
    file.deleteFile();

    const auto missing = MidiStyleModel::loadFromFile (file.getSiblingFile ("missing.midi"));
    EXPECT_FALSE (missing.loaded);
    EXPECT_EQ (missing.sourceName, "missing");

    EXPECT_FALSE (MidiStyleModel::loadFromFile (file.getParentDirectory()).loaded);

    // Every other failure is the file's own, whatever its size.
    const auto text = writeFile (scratch, "notes.mid", Bytes (300, (uint8_t) 'x'));
    Track tempoOnly;
    tempoOnly.ev (0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }).end();
    const auto noNotes = writeFile (scratch, "no notes.mid", midiFile (1, 960, { tempoOnly }));

    for (const auto& unusable : { file, file.getParentDirectory(), text, noNotes })
    {
        auto problem = MidiStyleModel::FileProblem::none;
        EXPECT_FALSE (MidiStyleModel::loadFromFile (unusable, problem).loaded) << unusable.getFileName();
        EXPECT_EQ (problem, MidiStyleModel::FileProblem::unusable) << unusable.getFileName();
    }
}

//==============================================================================
TEST (MidiStyleModelAnalysis, RootAndScale)
{
    auto line = [] (std::initializer_list<std::pair<int, int>> pitchesAndLengths)
    {
        std::vector<SourceNote> notes;
        int step = 0;
        for (const auto& [pitch, length] : pitchesAndLengths)
            notes.push_back ({ step++, length, pitch, 100 });
        return notes;
    };

    struct Case { const char* what; std::vector<SourceNote> notes; int root, scale; };
    const Case cases[] = {
        { "C D# F G A#: minor and pentatonic fit, pentatonic is shorter",
          line ({ { 48, 4 }, { 51, 1 }, { 53, 1 }, { 55, 1 }, { 58, 1 } }), 0, 4 },
        { "equal lengths on C and G: the lower pitch class", line ({ { 43, 2 }, { 48, 2 } }), 0, 4 },
        { "G held longest", line ({ { 43, 5 }, { 48, 2 }, { 50, 2 } }), 7, 4 },
        { "C major scale", line ({ { 48, 4 }, { 50, 1 }, { 52, 1 }, { 53, 1 }, { 55, 1 }, { 57, 1 }, { 59, 1 } }), 0, 5 },
        { "A natural minor", line ({ { 45, 4 }, { 47, 1 }, { 48, 1 }, { 50, 1 }, { 52, 1 }, { 53, 1 }, { 55, 1 } }), 9, 0 },
        { "E phrygian", line ({ { 40, 4 }, { 41, 1 }, { 43, 1 }, { 45, 1 }, { 47, 1 }, { 48, 1 }, { 50, 1 } }), 4, 1 },
        { "D dorian", line ({ { 38, 4 }, { 40, 1 }, { 41, 1 }, { 43, 1 }, { 45, 1 }, { 47, 1 }, { 48, 1 } }), 2, 2 },
        { "A harmonic minor", line ({ { 45, 4 }, { 47, 1 }, { 48, 1 }, { 50, 1 }, { 52, 1 }, { 53, 1 }, { 56, 1 } }), 9, 3 },
        { "a single note", line ({ { 61, 1 } }), 1, 4 },
    };

    for (const auto& c : cases)
    {
        const auto root = MidiStyleModel::detectRoot (c.notes);
        EXPECT_EQ (root, c.root) << c.what;
        EXPECT_EQ (MidiStyleModel::detectScale (c.notes, root), c.scale) << c.what;
    }

    EXPECT_EQ (MidiStyleModel::detectRoot ({}), 0);
}

TEST (MidiStyleModelAnalysis, HistogramsVelocitiesAndShares)
{
    MidiStyleModel m;
    m.bars = 2;
    // Steps 0, 4, 14 in bar 0 and 18, 20 in bar 1; the pitches move by a repeat, an octave, a step
    // and a leap.
    m.notes = { { 0, 2, 48, 100 }, { 4, 1, 48, 100 }, { 14, 12, 60, 90 }, { 18, 2, 62, 100 }, { 20, 9, 70, 90 } };
    MidiStyleModel::analyse (m);

    const float steps[16] = { 0.2f, 0, 0.2f, 0, 0.4f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2f, 0 };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (m.stepHistogram[i], steps[i]) << i;

    // Gaps inside a bar only: 4, 10 (over 8: not counted) and, in bar 1, 2.
    for (int i = 1; i <= 8; ++i)
        EXPECT_FLOAT_EQ (m.gapHistogram[i], (i == 4 || i == 2) ? 0.5f : 0.0f) << i;

    EXPECT_FLOAT_EQ (m.lengthHistogram[1], 0.2f);
    EXPECT_FLOAT_EQ (m.lengthHistogram[2], 0.4f);
    EXPECT_FLOAT_EQ (m.lengthHistogram[8], 0.4f);   // 12 and 9 steps count as 8

    EXPECT_EQ (m.topVelocities[0], 100);
    EXPECT_EQ (m.topVelocities[1], 90);
    EXPECT_EQ (m.topVelocities[2], 100);
    EXPECT_EQ (m.topVelocities[3], 100);
    EXPECT_FLOAT_EQ (m.topVelocityWeights[0], 0.6f);
    EXPECT_FLOAT_EQ (m.topVelocityWeights[1], 0.4f);
    EXPECT_EQ (m.topVelocityWeights[2], 0.0f);
    EXPECT_EQ (m.topVelocityWeights[3], 0.0f);

    EXPECT_EQ (m.repeatShare, 0.25f);
    EXPECT_EQ (m.octaveShare, 0.25f);
    EXPECT_EQ (m.stepShare, 0.25f);
    EXPECT_EQ (m.leapShare, 0.25f);
}

TEST (MidiStyleModelAnalysis, VelocityTiesAndOneNoteDefaults)
{
    MidiStyleModel three;
    three.notes = { { 0, 1, 48, 100 }, { 1, 1, 48, 90 }, { 2, 1, 48, 100 } };
    MidiStyleModel::analyse (three);
    EXPECT_EQ (three.topVelocities[0], 100);
    EXPECT_EQ (three.topVelocities[1], 90);
    EXPECT_EQ (three.topVelocities[2], 100);
    EXPECT_EQ (three.topVelocities[3], 100);
    EXPECT_FLOAT_EQ (three.topVelocityWeights[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (three.topVelocityWeights[1], 1.0f / 3.0f);

    // Equal counts: the lower velocity comes first.
    MidiStyleModel tie;
    tie.notes = { { 0, 1, 48, 120 }, { 1, 1, 48, 70 } };
    MidiStyleModel::analyse (tie);
    EXPECT_EQ (tie.topVelocities[0], 70);
    EXPECT_EQ (tie.topVelocities[1], 120);
    EXPECT_EQ (tie.topVelocities[2], 70);

    MidiStyleModel one;
    one.notes = { { 5, 3, 50, 77 } };
    MidiStyleModel::analyse (one);
    EXPECT_EQ (one.repeatShare, 0.4f);
    EXPECT_EQ (one.stepShare, 0.35f);
    EXPECT_EQ (one.octaveShare, 0.1f);
    EXPECT_EQ (one.leapShare, 0.15f);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ (one.gapHistogram[i], 0.125f) << i;
    EXPECT_EQ (one.gapHistogram[0], 0.0f);
    EXPECT_EQ (one.stepHistogram[5], 1.0f);
    EXPECT_EQ (one.lengthHistogram[3], 1.0f);
    EXPECT_EQ (one.topVelocities[0], 77);
    EXPECT_EQ (one.topVelocityWeights[0], 1.0f);
}

TEST (MidiStyleModelAnalysis, NormaliseHistogram)
{
    float some[3] = { 1.0f, 1.0f, 2.0f };
    normaliseHistogram (some, 3);
    EXPECT_EQ (some[0], 0.25f);
    EXPECT_EQ (some[1], 0.25f);
    EXPECT_EQ (some[2], 0.5f);

    float none[4] = {};
    normaliseHistogram (none, 4);
    for (auto v : none)
        EXPECT_EQ (v, 0.25f);

    normaliseHistogram (none, 0);   // nothing to do, nothing touched
    normaliseHistogram (nullptr, 4);
}

//==============================================================================
TEST (MidiStyleModelText, WrittenForm)
{
    MidiStyleModel dDorian;
    dDorian.loaded = true;
    dDorian.bars = 1;
    dDorian.root = 2;
    dDorian.scale = 2;
    dDorian.notes = { { 0, 2, 38, 100 }, { 6, 1, 45, 80 } };

    MidiStyleModel aMinor;
    aMinor.loaded = true;
    aMinor.bars = 2;
    aMinor.root = 9;
    aMinor.scale = 0;
    aMinor.notes = { { 0, 2, 45, 100 }, { 3, 1, 57, 92 }, { 8, 4, 45, 100 } };

    MidiStyleModel loadedWithoutNotes;
    loadedWithoutNotes.loaded = true;

    MidiStyleModel notLoaded = aMinor;
    notLoaded.loaded = false;

    const std::pair<const MidiStyleModel*, const char*> cases[] = {
        { &dDorian, "1|2|2|0,2,38,100|6,1,45,80" },
        { &aMinor, "2|9|0|0,2,45,100|3,1,57,92|8,4,45,100" },
        { &loadedWithoutNotes, "" },
        { &notLoaded, "" },
    };

    for (const auto& [model, text] : cases)
        EXPECT_EQ (MidiStyleModel::toStateText (*model), juce::String (text));
}

// A restored state is outside input: a text with more notes than a line has steps keeps only
// what a line can hold (and both ways stay linear: a million pieces once took seconds to write),
// and invalid UTF-8, which juce::String keeps and its pointer steps past the end on, is refused.
TEST (MidiStyleModelText, HugeAndInvalidTexts)
{
    juce::MemoryOutputStream huge;
    huge << "4|0|0";

    for (int i = 0; i < 200000; ++i)
        huge << "|" << (i % 64) << ",1,40,100";

    const auto model = MidiStyleModel::fromStateText (huge.toUTF8(), "big");
    EXPECT_TRUE (model.loaded);
    EXPECT_EQ (model.notes.size(), 64u);

    for (const char* text : { "\xdc", "2|0|0|0,1,40,100\xdc", "2|0|0|\xe2\x82,1,40,100", "2|0|0|0,1,40,\xed\xa0\x80" })
    {
        const auto read = MidiStyleModel::fromStateText (juce::String::fromUTF8 (text), "x");
        EXPECT_FALSE (read.loaded) << text;
        EXPECT_TRUE (read.notes.empty()) << text;
    }
}

TEST (MidiStyleModelText, ReadForm)
{
    struct Case { const char* text; bool loaded; int bars, root, scale; std::vector<SourceNote> notes; };
    const Case cases[] = {
        { "1|2|2|0,2,38,100|6,1,45,80", true, 1, 2, 2, { { 0, 2, 38, 100 }, { 6, 1, 45, 80 } } },
        { "3|14|-2|0,4,40,90", true, 2, 11, 0, { { 0, 4, 40, 90 } } },
        { "2|0|0|40,0,200,0", true, 2, 0, 0, { { 31, 1, 127, 1 } } },
        { "0|0|0|0,1,40,90", true, 1, 0, 0, { { 0, 1, 40, 90 } } },
        { "7|0|9|0,99,40,90", true, 4, 0, 5, { { 0, 64, 40, 90 } } },
        // Leading spaces, signs, trailing junk, a piece without digits, extra parts.
        { " +2|  5|x|3,2,50,60,99|7a,1b,52c,61d", true, 2, 5, 0, { { 3, 2, 50, 60 }, { 7, 1, 52, 61 } } },
        // Numbers beyond int32 saturate instead of wrapping.
        { "99999999999999999999|-99999999999999999999|4|99999999999999999999,2,-99999999999999999999,12",
          true, 4, 0, 4, { { 63, 2, 0, 12 } } },
        { "4294967297|4294967299|1|0,1,4294967336,90", true, 4, 11, 1, { { 0, 1, 127, 90 } } },
        // Short note fields are skipped; notes keep the order of the text.
        { "2|0|0|1,2,3|8,1,50,100|0,1,40,100|8,2,45,90", true, 2, 0, 0,
          { { 8, 1, 50, 100 }, { 0, 1, 40, 100 }, { 8, 2, 45, 90 } } },
        { "2|0|0", false, 2, 0, 0, {} },
        { "2|0|0|", false, 2, 0, 0, {} },
        { "2|0|0|1,2,3", false, 2, 0, 0, {} },
        { "", false, 2, 0, 0, {} },
        { "|||", false, 1, 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto m = MidiStyleModel::fromStateText (c.text, "Name");
        EXPECT_EQ (m.sourceName, "Name");
        EXPECT_EQ (m.loaded, c.loaded);
        EXPECT_EQ (m.notes, c.notes);

        if (c.loaded)
        {
            EXPECT_EQ (m.bars, c.bars);
            EXPECT_EQ (m.root, c.root);
            EXPECT_EQ (m.scale, c.scale);
        }
    }
}

TEST (MidiStyleModelText, RoundTripRebuildsTheModel)
{
    Track t;
    t.ev (0, { 0x90, 45, 100 }).ev (48, { 0x80, 45, 0 })
     .ev (24, { 0x90, 57, 92 }).ev (24, { 0x80, 57, 0 })
     .ev (96, { 0x90, 48, 80 }).ev (96, { 0x80, 48, 0 })
     .ev (96, { 0x90, 45, 100 }).ev (192, { 0x80, 45, 0 })
     .end();
    const auto fromFile = load (midiFile (0, 96, { t }));
    ASSERT_TRUE (fromFile.loaded);

    const auto text = MidiStyleModel::toStateText (fromFile);
    const auto restored = MidiStyleModel::fromStateText (text, fromFile.sourceName);

    ASSERT_TRUE (restored.loaded);
    EXPECT_EQ (MidiStyleModel::toStateText (restored), text);
    EXPECT_EQ (restored.notes, fromFile.notes);
    EXPECT_EQ (restored.bars, fromFile.bars);
    EXPECT_EQ (restored.root, fromFile.root);
    EXPECT_EQ (restored.scale, fromFile.scale);
    EXPECT_EQ (restored.lowestPitch, fromFile.lowestPitch);
    EXPECT_EQ (restored.sourceName, fromFile.sourceName);
    EXPECT_EQ (std::memcmp (restored.stepHistogram, fromFile.stepHistogram, sizeof (fromFile.stepHistogram)), 0);
    EXPECT_EQ (std::memcmp (restored.gapHistogram, fromFile.gapHistogram, sizeof (fromFile.gapHistogram)), 0);
    EXPECT_EQ (std::memcmp (restored.lengthHistogram, fromFile.lengthHistogram, sizeof (fromFile.lengthHistogram)), 0);
    EXPECT_EQ (std::memcmp (restored.topVelocityWeights, fromFile.topVelocityWeights, sizeof (fromFile.topVelocityWeights)), 0);
    EXPECT_EQ (restored.repeatShare, fromFile.repeatShare);
    EXPECT_EQ (restored.leapShare, fromFile.leapShare);
}

TEST (MidiStyleModelText, ReadLeadingInt)
{
    const std::pair<const char*, int32_t> cases[] = {
        { "42", 42 }, { "  -7x", -7 }, { "+5", 5 }, { "   3", 3 }, { "\t3", 0 }, { "abc", 0 }, { "", 0 }, { "-", 0 },
        { "- 5", 0 }, { "1e5", 1 }, { "007", 7 },
        { "2147483647", 2147483647 }, { "2147483648", 2147483647 }, { "99999999999999999999999", 2147483647 },
        { "-2147483648", -2147483647 - 1 }, { "-2147483649", -2147483647 - 1 }, { "-99999999999999999999", -2147483647 - 1 },
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (readLeadingInt (text), value) << text;
}
