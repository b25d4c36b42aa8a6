// The plug-in build's processor driven like a host drives it: a fake play head, blocks of audio
// and MIDI, and the exact MIDI events that come back, checked against the published line.

#include "livemidi/LiveMidiTestHost.h"

#include <gtest/gtest.h>

using namespace zabo;
using namespace zabo::test;

// Each case plays the published line from ppq 0 and compares every MIDI event with those worked
// out from the line at the host's ticks per sample. The cases cover odd block sizes, a missing
// tempo and tempi outside 20..400.
TEST (LiveMidiProcessor, PlaysTheLineInTimeAtEveryRateAndTempo)
{
    struct Case { double rate; std::optional<double> bpm; int block; int bars; };
    const Case cases[] {
        { 48000.0, 120.0, 512, 1 }, { 44100.0, 120.0, 441, 2 }, { 48000.0, 126.0, 1024, 4 },
        { 44100.0, 126.0, 256, 1 }, { 44100.0, std::nullopt, 512, 2 }, { 48000.0, 1000.0, 333, 1 },
        // Hosts outside 20..400 BPM: the ticks run at the host's tempo all the same.
        { 44100.0, 19.0, 512, 4 }, { 44100.0, 401.0, 512, 4 }, { 48000.0, 5.5, 1024, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + " bpm " + (c.bpm ? std::to_string (*c.bpm) : "none")
                      + " bars " + std::to_string (c.bars));
        LiveHost host (c.rate, c.bpm);
        host.setBars (c.bars);
        const auto line = host.publishedLine();
        ASSERT_FALSE (line.notes.empty());

        // 2.5 line lengths in samples, so the loop wraps twice and playback ends partway through
        // the line.
        const int64_t total = (int64_t) (line.lengthTicks * 2.5 / host.ticksPerSample());
        const auto got = host.play (total, c.block);
        EXPECT_TRUE (sameEvents (got, expectedFromStart (line, host.ticksPerSample(), total, c.block)))
            << describe (got);
        EXPECT_EQ (host.processor.isHostPlaying(), true);
    }
}

// Each case first plays until notes are held, then applies one transport change in a block of 500
// samples.
TEST (LiveMidiProcessor, TransportChangesEndSoundingNotes)
{
    enum class Action { stop, jumpBack, smallStepBack, newLine, bypass };
    struct Case { const char* name; Action action; };
    const Case cases[] { { "stop", Action::stop }, { "jump back", Action::jumpBack },
                         { "small step back", Action::smallStepBack }, { "new line", Action::newLine },
                         { "bypass", Action::bypass } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LiveHost host (48000.0, 120.0);
        host.setBars (1);
        host.play (host.samplesUntilNotesSound(), 500);
        const auto held = host.heldPitches();
        ASSERT_FALSE (held.empty());

        std::vector<Ev> got;

        switch (c.action)
        {
            case Action::stop:          got = host.block (500, false, 0.0); break;
            case Action::jumpBack:      got = host.block (500, true, 0.0); break;
            // One half sample back, in quarter notes: a step small enough to count as continuing
            // play.
            case Action::smallStepBack: got = host.block (500, true, host.ppq() - 0.5 / host.samplesPerQuarter()); break;
            // Toggling between seeds 1 and 2 always changes the seed, and pump lets the new line
            // be published before the block.
            case Action::newLine:       host.processor.setSeed (host.processor.getSeed() == 1 ? 2 : 1);
                                        host.pump();
                                        got = host.block (500, true, host.ppq()); break;
            case Action::bypass:        got = host.bypassedBlock (500); break;
        }

        if (c.action == Action::smallStepBack)
        {
            // Within the tolerance: nothing is sent twice and nothing is flushed.
            for (const auto& e : got)
                EXPECT_TRUE (e.on || std::find (held.begin(), held.end(), e.pitch) == held.end()) << describe (got);
            continue;
        }

        // The block starts with a note-off at offset 0 for every held pitch, in ascending order.
        ASSERT_GE (got.size(), held.size()) << describe (got);
        for (size_t i = 0; i < held.size(); ++i)
        {
            EXPECT_FALSE (got[i].on);
            EXPECT_EQ (got[i].offset, 0);
            EXPECT_EQ (got[i].pitch, held[i]);
        }

        // Stop and bypass send only the note-offs, leave nothing held, and make the processor
        // report the host as stopped.
        if (c.action == Action::stop || c.action == Action::bypass)
        {
            EXPECT_EQ (got.size(), held.size()) << describe (got);
            EXPECT_FALSE (host.processor.isHostPlaying());
            EXPECT_TRUE (host.heldPitches().empty());
        }

        if (c.action == Action::bypass)
        {
            // The bypassed block's audio is expected to be silent.
            EXPECT_EQ (host.lastAudioMagnitude, 0.0f);
        }

        if (c.action == Action::newLine)
        {
            // Only notes of the new line start after the flush.
            const auto line = host.publishedLine();
            // Every note-on after the flush must carry a pitch found in the newly published line.
            for (size_t i = held.size(); i < got.size(); ++i)
            {
                if (got[i].on)
                {
                    EXPECT_TRUE (std::any_of (line.notes.begin(), line.notes.end(),
                                              [&] (const GeneratedNote& n) { return n.pitch == got[i].pitch; }));
                }
            }
        }
    }
}

// Host events on any channel keep their sample offsets and data alongside the generated notes.
TEST (LiveMidiProcessor, HostMidiPassesThroughAndEmptyBlocksDoNothing)
{
    LiveHost host (48000.0, 120.0);
    host.setBars (1);

    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::controllerEvent (3, 74, 64), 0);
    input.addEvent (juce::MidiMessage::noteOn (2, 90, (juce::uint8) 77), 100);
    input.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 511);

    // The line may add its own events at ppq 0, so only the three host messages are counted, with
    // the note-on picked out by channel 2.
    const auto got = host.blockWithInput (512, true, 0.0, input);
    int seen = 0;
    for (const auto& m : got.raw)
    {
        if (m.second.isController()) { EXPECT_EQ (m.first, 0);   EXPECT_EQ (m.second.getControllerValue(), 64); ++seen; }
        if (m.second.isNoteOn() && m.second.getChannel() == 2) { EXPECT_EQ (m.first, 100); EXPECT_EQ (m.second.getVelocity(), 77); ++seen; }
        if (m.second.isPitchWheel()) { EXPECT_EQ (m.first, 511); ++seen; }
    }
    EXPECT_EQ (seen, 3);

    // A block of no samples: no events, no state change, not even a flush (also when bypassed).
    const auto heldBefore = host.heldPitches();
    EXPECT_TRUE (host.block (0, false, 0.0).empty());
    EXPECT_TRUE (host.bypassedBlock (0).empty());
    EXPECT_EQ (host.heldPitches(), heldBefore);
}

// After prepareToPlay, the next block, even a stopped one, must consist of exactly one note-off
// per held pitch.
TEST (LiveMidiProcessor, PrepareToPlayEndsHeldNotesInTheNextBlock)
{
    LiveHost host (48000.0, 120.0);
    host.setBars (1);
    host.play (host.samplesUntilNotesSound(), 500);
    const auto held = host.heldPitches();
    ASSERT_FALSE (held.empty());

    host.processor.prepareToPlay (48000.0, 512);
    const auto got = host.block (500, false, 0.0);
    ASSERT_EQ (got.size(), held.size()) << describe (got);
    for (const auto& e : got)
        EXPECT_FALSE (e.on);
}
