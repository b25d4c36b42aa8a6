// The preview's timing: which note and drum-step events the sequencer writes, at which sample,
// for a line played at a tempo and rate, free or locked to a host, across loop wraps, line
// changes and blocks of any length. At 126 BPM and 44.1 kHz one tick lasts 21.875 samples; at
// 120 BPM and 48 kHz 25 samples.

#include "preview/PreviewSequencer.h"
#include "PreviewTestLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace zabo;
using zabo::test::line;
using zabo::test::note;

namespace
{

struct Ev
{
    int sample;
    char kind;      // '+' note-on, '-' note-off, 'd' drum step
    int value;      // pitch or step
    bool slide = false;
};

std::string describe (const std::vector<Ev>& events)
{
    std::ostringstream s;

    for (const auto& e : events)
        s << e.kind << e.value << (e.slide ? "s" : "") << "@" << e.sample << " ";

    return s.str();
}

struct TimingCase
{
    explicit TimingCase (const char* caseName) : name (caseName) {}

    const char* name;
    double bpm = 126.0;
    double rate = 44100.0;
    int block = 512;
    int samples = 0;                // samples rendered
    Pattern first;
    int32_t swingTicks = 0;

    bool follow = false;            // the host plays from hostPpq at sample 0 and runs at bpm
    double hostPpq = 0.0;
    int hostJumpAt = -1;            // from this sample on the host is jumpBy quarter notes ahead
    double jumpBy = 0.0;

    int switchAt = -1;              // from this sample on the published line is `second`
    Pattern second;

    std::vector<Ev> expected;       // every event from `from` to the last expected sample, in order
    int from = 0;
    bool withDrums = false;

    int expectedOns = -1;           // when not -1: note-ons over the whole run
    int expectedDrums = -1;         // when not -1: drum steps over the whole run
};

struct Recorded
{
    std::vector<Ev> notes, drums;
};

Recorded run (const TimingCase& c)
{
    PreviewSequencer seq;
    seq.prepare (c.rate);
    seq.setTempo (c.bpm);
    seq.setSwingTicks (c.swingTicks);
    seq.start();

    // Room as the processor reserves it; the sequencer never grows the lists.
    std::vector<NoteEvent> notes;
    std::vector<DrumStepEvent> drums;
    notes.reserve (256);
    drums.reserve (64);

    Recorded out;

    for (int b0 = 0; b0 < c.samples; b0 += c.block)
    {
        const auto& current = (c.switchAt >= 0 && b0 >= c.switchAt) ? c.second : c.first;
        const auto n = std::min (c.block, c.samples - b0);

        notes.clear();
        drums.clear();
        seq.sync = c.follow;
        seq.hostPlaying = c.follow;
        seq.hostPpq = c.hostPpq + b0 * c.bpm / 60.0 / c.rate + (c.hostJumpAt >= 0 && b0 >= c.hostJumpAt ? c.jumpBy : 0.0);
        seq.followLine (&current == &c.second ? 2u : 1u, notes);

        seq.processInRuns (current, n, notes, drums, [&] (int runStart, int)
        {
            for (const auto& e : notes)
                out.notes.push_back ({ b0 + runStart + e.sampleOffset, e.noteOn ? '+' : '-', e.pitch, e.noteOn && e.slide });

            for (const auto& e : drums)
                out.drums.push_back ({ b0 + runStart + e.sampleOffset, 'd', e.step });
        });

        EXPECT_EQ (notes.capacity(), 256u);
        EXPECT_EQ (drums.capacity(), 64u);
    }

    return out;
}

// The recorded events of one kind from `from` up to `to`, against the expected ones; an event
// may land one sample early or late (the position is a running sum of ticks per sample).
void expectEvents (const char* name, const std::vector<Ev>& recorded, const std::vector<Ev>& expected, int from, int to)
{
    std::vector<Ev> actual;

    for (const auto& e : recorded)
        if (e.sample >= from - 1 && e.sample <= to + 1)
            actual.push_back (e);

    const auto message = std::string (name) + "\n  expected " + describe (expected) + "\n  actual   " + describe (actual);
    ASSERT_EQ (actual.size(), expected.size()) << message;

    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR (actual[i].sample, expected[i].sample, 1) << message;
        EXPECT_EQ (actual[i].kind, expected[i].kind) << message;
        EXPECT_EQ (actual[i].value, expected[i].value) << message;
        EXPECT_EQ (actual[i].slide, expected[i].slide) << message;
    }
}

const Pattern twoNotes = line (1, { note (0, 480, 36), note (1920, 480, 43) });

std::vector<TimingCase> timingCases()
{
    std::vector<TimingCase> cases;

    {
        TimingCase c ("first pass and loop wrap at 126 BPM, 44.1 kHz");
        c.samples = 84000 + 600;
        c.first = twoNotes;
        c.expected = { { 0, '+', 36 }, { 10500, '-', 36 }, { 42000, '+', 43 }, { 52500, '-', 43 }, { 84000, '+', 36 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("120 BPM at 48 kHz, odd block size");
        c.bpm = 120.0;
        c.rate = 48000.0;
        c.block = 333;
        c.samples = 96000 + 600;
        c.first = twoNotes;
        c.expected = { { 0, '+', 36 }, { 12000, '-', 36 }, { 48000, '+', 43 }, { 60000, '-', 43 }, { 96000, '+', 36 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("a note running past the loop end ends at the wrap, before the next pass starts");
        c.samples = 84000 + 600;
        c.first = line (1, { note (0, 4000, 36) });
        c.expected = { { 0, '+', 36 }, { 84000, '-', 36 }, { 84000, '+', 36 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("touching notes get a note-off, overlapping ones play legato, slides glide");
        c.samples = 84000 + 600;
        c.first = line (1, { note (0, 960, 36), note (960, 480, 38), note (1920, 1000, 40),
                             note (2880, 480, 43, 100, true) });
        c.expected = { { 0, '+', 36 }, { 21000, '-', 36 }, { 21000, '+', 38 }, { 31500, '-', 38 },
                       { 42000, '+', 40 }, { 63000, '+', 43, true }, { 73500, '-', 43 }, { 84000, '+', 36 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("a slide after a rest plays as a new note");
        c.samples = 20000;
        c.first = line (1, { note (0, 240, 36), note (480, 240, 38, 100, true) });
        c.expected = { { 0, '+', 36 }, { 5250, '-', 36 }, { 10500, '+', 38 }, { 15750, '-', 38 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("swing delays the odd drum steps, never the notes");
        c.samples = 18000;
        c.swingTicks = 80;
        c.first = line (1, { note (0, 120, 36), note (240, 120, 38) });
        c.withDrums = true;
        c.expected = { { 0, '+', 36 }, { 2625, '-', 36 }, { 5250, '+', 38 }, { 7875, '-', 38 },
                       { 0, 'd', 0 }, { 7000, 'd', 1 }, { 10500, 'd', 2 }, { 17500, 'd', 3 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("a two-bar line plays steps 0 to 15 twice per loop");
        c.samples = 168000;
        c.first = line (2, { note (0, 240, 36) });
        c.expectedDrums = 32;
        c.withDrums = true;
        c.from = 78000;
        c.expected = { { 84000 - 5250, 'd', 15 }, { 84000, 'd', 0 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("host starts at quarter note 6: the preview starts at tick 1920");
        c.samples = 60000;
        c.first = twoNotes;
        c.follow = true;
        c.hostPpq = 6.0;
        c.expected = { { 0, '+', 43 }, { 10500, '-', 43 }, { 42000, '+', 36 }, { 52500, '-', 36 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("host at quarter note 3.99 plays from tick 3830.4");
        c.samples = 12000;
        c.first = twoNotes;
        c.follow = true;
        c.hostPpq = 3.99;
        c.expected = { { 210, '+', 36 }, { 10710, '-', 36 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("host at quarter note 3.9999 snaps to the loop start");
        c.samples = 12000;
        c.first = twoNotes;
        c.follow = true;
        c.hostPpq = 3.9999;
        c.expected = { { 0, '+', 36 }, { 10500, '-', 36 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("host drift within half a tick is left alone");
        c.samples = 44000;
        c.first = twoNotes;
        c.follow = true;
        c.hostJumpAt = 2048;
        c.jumpBy = 0.4 / 960.0;
        c.expected = { { 0, '+', 36 }, { 10500, '-', 36 }, { 42000, '+', 43 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("a host jump relocates, ending the held note first");
        c.samples = 32000;
        c.first = twoNotes;
        c.follow = true;
        c.hostJumpAt = 5120;
        c.jumpBy = 1.0;
        c.expected = { { 0, '+', 36 }, { 5120, '-', 36 }, { 21000, '+', 43 }, { 31500, '-', 43 } };
        cases.push_back (c);
    }
    {
        // At sample 109568 the two-bar line stands at tick 5008.8 inside its note 43; the
        // one-bar line that replaces it restarts from its first tick.
        TimingCase c ("a shorter line under the position restarts at its first tick, without a burst");
        c.samples = 109568 + 6000;
        c.first = line (2, { note (0, 240, 36), note (480, 240, 38), note (960, 240, 40), note (4800, 960, 43) });
        c.switchAt = 109568;
        c.second = line (1, { note (0, 240, 36), note (480, 240, 38), note (960, 240, 40) });
        c.withDrums = true;
        c.from = 109568;
        c.expected = { { 109568, '-', 43 }, { 109568, '+', 36 }, { 109568 + 5250, '-', 36 },
                       { 109568, 'd', 0 }, { 109568 + 5250, 'd', 1 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("a new line ends the held note at once");
        c.samples = 84000 + 600;
        c.first = line (1, { note (0, 3000, 36) });
        c.switchAt = 10240;
        c.second = line (1, { note (0, 3000, 38) });
        // The new line's note 38 was never started, yet its end still sends a note-off on the
        // way; the voice is idle by then, so it changes nothing.
        c.expected = { { 0, '+', 36 }, { 10240, '-', 36 }, { 65625, '-', 38 }, { 84000, '+', 38 } };
        cases.push_back (c);
    }
    {
        TimingCase c ("an empty line ends the held note and plays nothing");
        c.samples = 100000;
        c.first = line (1, { note (0, 3000, 36) });
        c.switchAt = 10240;
        c.second = line (1, {});
        c.withDrums = true;
        c.from = 100;
        c.expected = { { 5250, 'd', 1 }, { 10240, '-', 36 } };
        c.expectedDrums = 2;        // steps 0 and 1, before the switch
        cases.push_back (c);
    }
    {
        // 400 BPM at 44.1 kHz: the four-bar loop lasts 105840 samples; one block of 250000
        // samples holds two passes and 24 steps of a third. Every note and step must come out.
        TimingCase c ("one huge block at a fast tempo loses no event");
        c.bpm = 400.0;
        c.block = 250000;
        c.samples = 250000;
        c.first = zabo::test::everyStepLine (4);
        c.expectedOns = 64 + 64 + 24;
        c.expectedDrums = 64 + 64 + 24;
        cases.push_back (c);
    }

    return cases;
}

} // namespace

TEST (PreviewSequencer, EventsLandOnTheirSamples)
{
    for (const auto& c : timingCases())
    {
        SCOPED_TRACE (c.name);
        const auto recorded = run (c);

        std::vector<Ev> expectedNotes, expectedDrums;
        int to = c.from;

        for (const auto& e : c.expected)
        {
            (e.kind == 'd' ? expectedDrums : expectedNotes).push_back (e);
            to = std::max (to, e.sample);
        }

        if (! c.expected.empty())
        {
            expectEvents (c.name, recorded.notes, expectedNotes, c.from, to);

            if (c.withDrums)
                expectEvents (c.name, recorded.drums, expectedDrums, c.from, to);
        }

        if (c.expectedOns >= 0)
        {
            EXPECT_EQ (std::count_if (recorded.notes.begin(), recorded.notes.end(), [] (const Ev& e) { return e.kind == '+'; }),
                       c.expectedOns);
        }

        if (c.expectedDrums >= 0)
        {
            EXPECT_EQ ((int) recorded.drums.size(), c.expectedDrums);
        }
    }
}

TEST (PreviewSequencer, AFollowedHostTempoIsUsedWheneverItIsFiniteAndAboveZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct { double bpm, expected; } cases[] = {
        { 120.0, 120.0 }, { 19.0, 19.0 }, { 401.0, 401.0 }, { 0.25, 0.25 }, { 5000.0, 5000.0 },
        { 0.0, 126.0 }, { -120.0, 126.0 }, { nan, 126.0 }, { inf, 126.0 },
    };

    for (const auto& c : cases)
    {
        PreviewSequencer seq;
        seq.setFollowedTempo (c.bpm);
        EXPECT_EQ (seq.tempo, c.expected) << c.bpm;
    }
}

TEST (PreviewSequencer, StopEndsTheHeldNoteAndReturnsToTheStart)
{
    PreviewSequencer seq;
    std::vector<NoteEvent> notes;
    std::vector<DrumStepEvent> drums;
    notes.reserve (256);
    drums.reserve (64);

    const auto l = line (1, { note (0, 3000, 40) });
    seq.start();
    seq.process (l, 4096, notes, drums);
    ASSERT_TRUE (seq.noteHeld);
    EXPECT_GT (seq.playheadFraction, 0.0f);

    notes.clear();
    seq.stop (notes);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_FALSE (notes[0].noteOn);
    EXPECT_EQ (notes[0].pitch, 40);
    EXPECT_EQ (notes[0].sampleOffset, 0);
    EXPECT_EQ (notes[0].velocity, 1.0f);
    EXPECT_FALSE (seq.running);
    EXPECT_EQ (seq.position, 0.0);
    EXPECT_EQ (seq.playheadFraction, 0.0f);

    notes.clear();
    drums.clear();
    seq.process (l, 4096, notes, drums);    // stopped: nothing, no movement
    EXPECT_TRUE (notes.empty());
    EXPECT_TRUE (drums.empty());
}
