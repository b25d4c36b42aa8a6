// The live MIDI renderer driven block by block with a scripted transport: every case checks the
// exact events (offset, on/off, pitch) that reach the host's MIDI buffer.

#include "livemidi/LiveMidiOutput.h"

#include "support/TestNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using zabo::test::note;

using namespace zabo;
using namespace zabo::LiveMidiOutput;

namespace
{
    struct Ev
    {
        int sample;    // absolute sample of the song (block start + offset)
        bool on;
        int pitch;
        bool operator== (const Ev& o) const { return sample == o.sample && on == o.on && pitch == o.pitch; }
    };

    std::string toString (const std::vector<Ev>& evs)
    {
        std::string s;
        for (const auto& e : evs)
            s += std::to_string (e.sample) + (e.on ? " on " : " off ") + std::to_string (e.pitch) + "; ";
        return s;
    }

    Pattern makeLine (std::initializer_list<GeneratedNote> notes, int bars = 1)
    {
        Pattern p;
        p.notes = notes;
        p.bars = bars;
        p.lengthTicks = bars * 3840;
        return p;
    }


    /** Drives the renderer like a host: blocks of a fixed size, a play state and ppq per block. */
    struct Host
    {
        double sampleRate = 48000.0;
        double bpm = 120.0;
        int counter = 1;
        LiveMidiState state;
        std::vector<NoteEvent> events;

        Host() { events.reserve (eventCapacity); state.prepare (sampleRate); }

        std::vector<Ev> block (const Pattern& line, bool playing, double ppq, int n, int64_t songSample)
        {
            juce::MidiBuffer buffer;
            renderAndWriteBlock (state, line, { playing, ppq, bpm, counter }, n, events, buffer);
            std::vector<Ev> out;

            for (const auto meta : buffer)
            {
                const auto m = meta.getMessage();
                out.push_back ({ (int) (songSample + meta.samplePosition), m.isNoteOn(), m.getNoteNumber() });
            }

            return out;
        }

        /** Plays contiguous blocks from ppq 0 for the given number of samples. */
        std::vector<Ev> play (const Pattern& line, int64_t totalSamples, int blockSize, int64_t fromSample = 0)
        {
            std::vector<Ev> all;
            const double samplesPerQuarter = sampleRate * 60.0 / followedHostTempo (bpm);

            for (int64_t s = fromSample; s < fromSample + totalSamples; s += blockSize)
            {
                const auto evs = block (line, true, (double) s / samplesPerQuarter, blockSize, s);
                all.insert (all.end(), evs.begin(), evs.end());
            }

            return all;
        }
    };
}

TEST (LiveMidiRenderer, NoteOnAndOffAtTheirSamples)
{
    // 120 BPM at 48 kHz: 0.04 ticks per sample, so 240 ticks last 6000 samples.
    Host host;
    const auto line = makeLine ({ note (0, 240, 36) });
    const auto evs = host.play (line, 8192, 512);
    const std::vector<Ev> expected { { 0, true, 36 }, { 6000, false, 36 } };
    EXPECT_EQ (evs, expected) << toString (evs);
    EXPECT_EQ (host.state.heldCount, 0);
}

TEST (LiveMidiRenderer, LoopsAndEndsNotesThatSpanTheLoopEnd)
{
    Host host;
    // 3840 ticks = 96000 samples per bar at 120 BPM / 48 kHz; the second note runs 480 ticks
    // past the loop end (its off belongs to the next repetition).
    const auto line = makeLine ({ note (0, 240, 36), note (3600, 720, 40) });
    const auto evs = host.play (line, 96000 * 3, 1000);
    const std::vector<Ev> expected {
        { 0, true, 36 },      { 6000, false, 36 },   { 12000, false, 40 },  { 90000, true, 40 },
        { 96000, true, 36 },  { 102000, false, 36 }, { 108000, false, 40 },
        { 186000, true, 40 }, { 192000, true, 36 },  { 198000, false, 36 }, { 204000, false, 40 },
        { 282000, true, 40 },
    };
    EXPECT_EQ (evs, expected) << toString (evs);
}

TEST (LiveMidiRenderer, NoteOffBeforeNoteOnAtTheSameSample)
{
    Host host;
    const auto line = makeLine ({ note (0, 480, 36), note (480, 240, 43) });
    const auto evs = host.play (line, 14000, 14000);
    const std::vector<Ev> expected { { 0, true, 36 }, { 12000, false, 36 }, { 12000, true, 43 } };
    EXPECT_EQ (evs, expected) << toString (evs);
}

TEST (LiveMidiRenderer, TransportChangesFlushHeldNotes)
{
    const auto line = makeLine ({ note (0, 1920, 36), note (0, 1920, 48), note (1920, 1920, 40) });

    struct Case { const char* name; bool playing; double ppq; std::vector<Ev> expected; int heldAfter; };
    // After 4096 samples from ppq 0 both notes 36 and 48 sound; then one block of 512 at song
    // sample 100000 with the transport below.
    const double ppqAfter = 4096.0 / 24000.0;
    const Case cases[] {
        { "stop",            false, 0.0,            { { 100000, false, 36 }, { 100000, false, 48 } }, 0 },
        { "continue",        true,  ppqAfter,       {}, 2 },
        { "small step back", true,  ppqAfter - 0.0000005, {}, 2 },
        { "jump to bar 2",   true,  4.0,            { { 100000, false, 36 }, { 100000, false, 48 },
                                                      { 100000, true, 36 },  { 100000, true, 48 } }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Host host;
        host.play (line, 4096, 512);
        const auto evs = host.block (line, c.playing, c.ppq, 512, 100000);
        EXPECT_EQ (evs, c.expected) << toString (evs);
        EXPECT_EQ (host.state.heldCount, c.heldAfter);

        // Nothing more happens in the following block when stopped; no second flush when playing on.
        const auto next = host.block (line, c.playing, c.playing ? c.ppq + 512.0 / 24000.0 : 0.0, 512, 100512);
        EXPECT_TRUE (next.empty()) << toString (next);
    }
}

TEST (LiveMidiRenderer, JumpBackWhileANoteSounds)
{
    Host host;
    const auto line = makeLine ({ note (0, 1920, 36), note (1920, 960, 40) }, 1);
    // Play four bars and a bit, then jump back by four bars.
    const int64_t fourBars = 96000 * 4;
    host.play (line, fourBars + 2000, 1000);
    const auto evs = host.block (line, true, 2000.0 / 24000.0, 1000, 0);
    // The held note 36 is ended at offset 0; nothing starts in the window (its note began before).
    const std::vector<Ev> expected { { 0, false, 36 } };
    EXPECT_EQ (evs, expected) << toString (evs);
    // Then playback continues normally: note 36 is not restarted, 40 starts at its time. A
    // continuing window ends every note that ends in it, also one that never started here.
    const auto more = host.play (line, 48000, 1000, 3000);
    const std::vector<Ev> expectedMore { { 48000, false, 36 }, { 48000, true, 40 } };
    EXPECT_EQ (more, expectedMore) << toString (more);
}

TEST (LiveMidiRenderer, NewLineFlushesBeforeItsNotes)
{
    Host host;
    const auto first = makeLine ({ note (0, 3000, 36) });
    const auto second = makeLine ({ note (0, 240, 50), note (480, 240, 52) });
    host.play (first, 4000, 1000);
    host.counter++;
    const auto evs = host.play (second, 15000, 1000, 4000);
    const std::vector<Ev> expected { { 4000, false, 36 }, { 6000, false, 50 }, { 12000, true, 52 }, { 18000, false, 52 } };
    EXPECT_EQ (evs, expected) << toString (evs);
}

TEST (LiveMidiRenderer, NoTempoPlaysAt126AndFractionFollowsTheWindow)
{
    Host host;
    host.bpm = 0.0;
    host.sampleRate = 44100.0;
    host.state.prepare (44100.0);
    const auto line = makeLine ({ note (0, 240, 36) });
    // ppq 1.5 -> tick 1440; a block that ends at tick 5760 of a 3840-tick line gives 0.5.
    const double ticksPerSample = 126.0 / 60.0 * 960.0 / 44100.0;
    const int n = (int) std::lround ((5760.0 - 1440.0) / ticksPerSample);
    host.block (line, true, 1.5, n, 0);
    EXPECT_NEAR (host.state.playheadFraction, 0.5f, 1e-4f);

    // 240 ticks at 126 BPM / 44.1 kHz.
    Host again;
    again.bpm = std::numeric_limits<double>::quiet_NaN();
    again.sampleRate = 44100.0;
    again.state.prepare (44100.0);
    const auto evs = again.play (line, 6000, 500);
    ASSERT_EQ (evs.size(), 2u);
    EXPECT_EQ (evs[1].sample, (int) std::floor (240.0 / ticksPerSample));
}

TEST (LiveMidiRenderer, TicksRunAtAnyFiniteHostTempo)
{
    // The host's positions advance at its tempo, whatever it is: a 19 BPM host for two loops of
    // a one-bar line plays every note once per loop, on its sample.
    Host host;
    host.bpm = 19.0;
    const auto line = makeLine ({ note (0, 240, 36), note (1920, 960, 40) });
    const double samplesPerTick = 48000.0 * 60.0 / 19.0 / 960.0;
    auto evs = host.play (line, (int64_t) (7680 * samplesPerTick), 512);
    evs.erase (std::remove_if (evs.begin(), evs.end(), [&] (const Ev& e) { return e.sample >= (int) std::floor (7680 * samplesPerTick); }),
               evs.end());
    const std::vector<Ev> expected {
        { 0, true, 36 }, { (int) std::floor (240 * samplesPerTick + 1e-6), false, 36 },
        { (int) std::floor (1920 * samplesPerTick + 1e-6), true, 40 }, { (int) std::floor (2880 * samplesPerTick + 1e-6), false, 40 },
        { (int) std::floor (3840 * samplesPerTick + 1e-6), true, 36 }, { (int) std::floor (4080 * samplesPerTick + 1e-6), false, 36 },
        { (int) std::floor (5760 * samplesPerTick + 1e-6), true, 40 }, { (int) std::floor (6720 * samplesPerTick + 1e-6), false, 40 },
    };
    EXPECT_EQ (evs, expected) << toString (evs);
}

TEST (LiveMidiRenderer, AbsurdTempoAndPositionsStayBoundedAndBalanced)
{
    // Tempi and positions no host should report still cost a bounded scan, stay within the
    // reserved room, and leave the held notes consistent, so a stop ends every one of them. (At
    // millions of BPM a loop passes within two samples and nothing is played.)
    const double big = std::numeric_limits<double>::max();
    const struct { double bpm; double ppq; } cases[] = {
        { 1.0e12, 0.0 }, { 1.0e300, 3.0 }, { big, 0.0 }, { 120.0, 1.0e300 }, { 1.0e9, -1.0e200 }, { 1.0e-300, 2.0 },
    };

    Pattern line;
    line.bars = 1;
    line.lengthTicks = 3840;
    for (int s = 0; s < 16; ++s)
        line.notes.push_back (note (s * 240, 200, 36 + s));

    for (const auto& c : cases)
    {
        Host host;
        host.bpm = c.bpm;
        const auto capacity = host.events.capacity();

        for (int b = 0; b < 8; ++b)
            host.block (line, true, c.ppq + b * 0.25, 512, 0);

        EXPECT_EQ (host.events.capacity(), capacity) << c.bpm;
        int held = 0;
        for (bool h : host.state.heldNotes)
            held += h ? 1 : 0;
        EXPECT_EQ (held, host.state.heldCount) << c.bpm;
        EXPECT_TRUE (std::isfinite (host.state.playheadFraction)) << c.bpm;

        const auto stop = host.block (line, false, 0.0, 512, 0);
        EXPECT_EQ ((int) stop.size(), held) << c.bpm;
        EXPECT_EQ (host.state.heldCount, 0) << c.bpm;
    }
}

TEST (LiveMidiRenderer, HugeBlocksAcrossManyLoopsStayWithinTheReservedRoom)
{
    // A one-bar line of 16 sixteenths at 400 BPM in one block of 65536 samples at 22.05 kHz
    // covers many loops; every note must still arrive, with no growth of the event list.
    Host host;
    host.bpm = 400.0;
    host.sampleRate = 22050.0;
    host.state.prepare (22050.0);
    Pattern line;
    line.bars = 4;
    line.lengthTicks = 4 * 3840;
    for (int s = 0; s < 64; ++s)
        line.notes.push_back (note (s * 240, 120, 36 + (s % 24)));

    const auto capacityBefore = host.events.capacity();
    const auto evs = host.block (line, true, 0.0, 65536, 0);
    EXPECT_EQ (host.events.capacity(), capacityBefore);

    const double ticksPerSample = 400.0 / 60.0 * 960.0 / 22050.0;
    const double endTick = 65536 * ticksPerSample;
    int expectedOns = 0;
    for (int64_t k = 0; k * 15360 < endTick; ++k)
        for (int s = 0; s < 64; ++s)
            if (k * 15360 + s * 240 < endTick)
                ++expectedOns;

    int ons = 0;
    for (const auto& e : evs)
        ons += e.on ? 1 : 0;
    EXPECT_EQ (ons, expectedOns);

    for (size_t i = 1; i < evs.size(); ++i)
        EXPECT_LE (evs[i - 1].sample, evs[i].sample);
}

TEST (LiveMidiRenderer, ZeroSampleBlocksDoNothingAndPrepareFlushesNextBlock)
{
    Host host;
    const auto line = makeLine ({ note (0, 3000, 36) });
    host.play (line, 1000, 1000);
    ASSERT_EQ (host.state.heldCount, 1);

    juce::MidiBuffer buffer;
    renderAndWriteBlock (host.state, line, { false, 0.0, 120.0, host.counter }, 0, host.events, buffer);
    EXPECT_TRUE (buffer.isEmpty());
    EXPECT_EQ (host.state.heldCount, 1);

    host.state.prepare (48000.0);
    EXPECT_TRUE (host.state.flushPending);
    const auto evs = host.block (line, true, 0.0, 500, 0);
    const std::vector<Ev> expected { { 0, false, 36 }, { 0, true, 36 } };
    EXPECT_EQ (evs, expected) << toString (evs);
}

TEST (LiveMidiRenderer, WritesChannelOneWithVelocityLimits)
{
    std::vector<NoteEvent> events { { 5, true, 40, 0.0f, false }, { 7, true, 41, 100.0f / 127.0f, false },
                                    { 900, false, 40, 1.0f, false }, { -3, true, 42, 2.0f, false } };
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::controllerEvent (2, 7, 99), 5);
    writeMidiEvents (events, buffer, 64);

    std::vector<std::tuple<int, int, int, int>> got;   // position, status, data1, data2
    for (const auto meta : buffer)
    {
        const auto* d = meta.data;
        got.emplace_back (meta.samplePosition, d[0], d[1], d[2]);
    }

    const std::vector<std::tuple<int, int, int, int>> expected {
        { 0, 0x90, 42, 127 }, { 5, 0xB1, 7, 99 }, { 5, 0x90, 40, 1 }, { 7, 0x90, 41, 100 }, { 63, 0x80, 40, 0 } };
    EXPECT_EQ (got, expected);
}
