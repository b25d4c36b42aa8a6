// The audio thread never allocates: every heap allocation made inside processBlock is counted
// while the preview plays, follows and loses a host, stops, mutes, takes new, shorter and
// empty lines, and renders one huge block of a busy line at the fastest tempo.

#include "PreviewRig.h"

#include <gtest/gtest.h>

#include "support/CountingAllocator.h"

using namespace zabo;
using zabo::test::allocations::counted;
using zabo::test::allocations::countOnThisThread;
using zabo::test::FakePlayHead;
using zabo::test::line;
using zabo::test::note;
using zabo::test::PreviewRig;

namespace
{
    int countedBlocks (PreviewRig& rig, juce::AudioBuffer<float>& buffer, int blocks)
    {
        juce::MidiBuffer midi;
        counted = 0;

        for (int i = 0; i < blocks; ++i)
        {
            countOnThisThread = true;
            rig.proc.processBlock (buffer, midi);
            countOnThisThread = false;
        }

        return counted.load();
    }
}

TEST (PreviewRealTime, ProcessBlockNeverAllocates)
{
    {
        // The counter itself works.
        countOnThisThread = true;
        auto* p = new int (3);
        countOnThisThread = false;
        delete p;
        ASSERT_GT (counted.load(), 0);
    }

    PreviewRig rig (44100.0, 512, line (2, { note (0, 960, 36), note (960, 480, 38, 100, true), note (1920, 3000, 40),
                                             note (4800, 240, 43), note (7000, 840, 31) }));
    FakePlayHead head;
    juce::AudioBuffer<float> buffer (2, 512);

    rig.set (ParamIds::drumLevel, 1.0f);
    rig.set (ParamIds::swing, 0.4f);
    rig.proc.setDrumsEnabled (true);
    rig.proc.setPlayHead (&head);

    const auto step = [&] (const char* what, int blocks)
    {
        EXPECT_EQ (countedBlocks (rig, buffer, blocks), 0) << what;
        EXPECT_EQ (rig.engine.noteEvents.capacity(), 256u) << what;
        EXPECT_EQ (rig.engine.drumEvents.capacity(), 64u) << what;
    };

    head.playing = true;
    head.bpm = 128.0;
    head.ppq = 3.0;
    step ("following a playing host", 200);

    head.ppq = 7.5;
    step ("the host jumps", 20);

    head.playing = false;
    step ("the host stops", 20);

    rig.proc.togglePreview();
    step ("running free", 400);

    rig.proc.setMuted (true);
    step ("muted", 20);
    rig.proc.setMuted (false);

    rig.set (ParamIds::sound, 3.0f);
    rig.proc.publishPattern (line (1, { note (0, 240, 48), note (480, 4000, 50) }));
    step ("a shorter line and another sound", 100);

    rig.proc.publishPattern (line (1, {}));
    step ("an empty line", 10);

    rig.proc.togglePreview();
    step ("stopped", 10);

    // One block of 250000 samples at 400 BPM over a line with a note on every sixteenth.
    head.bpm = 400.0;
    head.playing = true;
    head.ppq = 0.0;
    rig.proc.publishPattern (zabo::test::everyStepLine (4));
    buffer.setSize (2, 250000);
    step ("a huge block at 400 BPM", 2);

    rig.proc.setPlayHead (nullptr);
}
