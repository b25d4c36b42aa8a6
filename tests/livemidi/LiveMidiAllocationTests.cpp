// Nothing on the plug-in's audio thread allocates: a global operator new that counts while a
// block is processed, across every transport scenario and with host automation of every
// parameter arriving on the audio thread while the line plays.

#include "LiveMidiTestHost.h"

#include <gtest/gtest.h>

#include "support/CountingAllocator.h"

// The host calls the processor on the test's own thread, so that thread stands for the audio thread.
using zabo::test::allocations::counted;
using zabo::test::allocations::countOnThisThread;

namespace
{
    /** A host whose audio callback counts allocations; host automation is delivered inside it. */
    struct CountingHost : zabo::test::LiveHost
    {
        using LiveHost::LiveHost;

        int countedBlock (int n, bool isPlaying, double ppqPosition, bool bypassed = false,
                          const std::function<void()>& automation = {})
        {
            juce::AudioBuffer<float> audio (2, std::max (n, 1));
            juce::MidiBuffer midi;
            midi.ensureSize (8192);
            playing = isPlaying;
            position = ppqPosition;

            counted = 0;
            countOnThisThread = true;

            if (automation)
                automation();

            if (bypassed)
                processor.processBlockBypassed (audio, midi);
            else
                processor.processBlock (audio, midi);

            countOnThisThread = false;
            songSample = (int64_t) std::llround (ppqPosition * samplesPerQuarter()) + n;
            return counted.load();
        }
    };
}

TEST (LiveMidiAllocations, TheCounterSeesAllocations)
{
    // Guards the guard: the replaced operator new is the one this program uses.
    counted = 0;
    countOnThisThread = true;
    auto* p = new juce::String ("not on the audio thread");
    countOnThisThread = false;
    delete p;
    EXPECT_GE (counted.load(), 1);
}

TEST (LiveMidiAllocations, NoBlockAllocates)
{
    CountingHost host (48000.0, 126.0);
    host.setBars (4);

    // Warm up the MIDI buffer's own storage the way a host's buffer is already allocated.
    host.countedBlock (512, true, 0.0);

    struct Step { const char* name; std::function<int()> run; };
    std::vector<Step> steps {
        { "playing",            [&] { return host.countedBlock (512, true, host.ppq()); } },
        { "huge block",         [&] { return host.countedBlock (8192, true, host.ppq()); } },
        { "jump back",          [&] { return host.countedBlock (512, true, 0.0); } },
        { "stop",               [&] { return host.countedBlock (512, false, 0.0); } },
        { "restart",            [&] { return host.countedBlock (512, true, 0.0); } },
        { "bypass",             [&] { return host.countedBlock (512, true, host.ppq(), true); } },
        { "zero samples",       [&] { return host.countedBlock (0, true, host.ppq()); } },
        { "new line",           [&] { host.processor.setSeed (host.processor.getSeed() % 999999 + 1); host.pump();
                                      return host.countedBlock (512, true, host.ppq()); } },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (step.run(), 0);
    }
}

TEST (LiveMidiAllocations, HostAutomationOfEveryParameterWhilePlaying)
{
    CountingHost host (44100.0, 120.0);
    host.countedBlock (512, true, 0.0);

    auto params = host.processor.getParameters();
    ASSERT_EQ (params.size(), ZABO_STANDALONE_BUILD ? 15 : 11);

    // Warm the message queue's storage once, as a running host has, then count.
    for (auto* p : params)
        p->setValueNotifyingHost (0.5f);
    host.pump();

    for (int round = 0; round < 10; ++round)
    {
        for (auto* p : params)
        {
            const float value = (float) ((round * 7 + p->getParameterIndex() * 3) % 11) / 10.0f;
            EXPECT_EQ (host.countedBlock (512, true, host.ppq(), false, [&] { p->setValueNotifyingHost (value); }), 0)
                << p->getName (32);
        }

        host.pump();   // the message thread regenerates and publishes meanwhile
    }
}
