// The audio thread against the message thread: a thread calls processBlock with large blocks
// (and holds each published line for a while, as a slow block would) while the message thread
// regenerates as fast as it can: applying saved settings, toggling pins, new seeds, parameter
// changes, state restores and bursts of publications. Meant to run under ThreadSanitizer too
// (scripts/tsan.sh); on its own it checks that a line the audio thread holds never changes.

#include "generator/Vocabulary.h"
#include "processor/ZaboAudioProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zabo;

namespace
{
    /** A host transport that plays on from quarter note 0 at 128 BPM; audio thread only. */
    struct RunningPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (128.0);
            info.setPpqPosition (samples / 44100.0 * 128.0 / 60.0);
            return info;
        }

        int64_t samples = 0;
    };

    uint64_t checksum (const Pattern& line)
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h] (int64_t v) { h = (h ^ (uint64_t) v) * 1099511628211ull; };

        mix (line.bars);
        mix (line.lengthTicks);
        mix (line.seed);
        mix ((int64_t) line.notes.size());

        for (const auto& n : line.notes)
        {
            mix (n.startTick);
            mix (n.lengthTicks);
            mix (n.pitch);
            mix (n.velocity);
            mix ((n.slide ? 2 : 0) + (n.pinned ? 1 : 0));
        }

        return h;
    }
}

TEST (ProcessorStress, AudioThreadNeverSeesALineChangeUnderIt)
{
    constexpr int blockSize = 16384;
    constexpr auto runFor = std::chrono::milliseconds (1500);

    // Built with the engine directly (no editor): the ThreadSanitizer build links no ui.
    ZaboAudioProcessor p (std::make_unique<test::BuildEngine>());
    RunningPlayHead playHead;
    p.setPlayHead (&playHead);
    p.prepareToPlay (44100.0, blockSize);
   #if ZABO_STANDALONE_BUILD
    p.setFollowProject (false);
    p.setDrumsEnabled (true);
    p.setPreviewRequested (true);
   #endif
    test::settle();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, changedUnderReader { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (64 * 1024);
        auto* swing = p.apvts.getParameter (ParamIds::swing);

        for (int i = 0; ! stop.load (std::memory_order_relaxed); ++i)
        {
            midi.clear();
            p.processBlock (buffer, midi);
            playHead.samples += blockSize;

            // A slow block: the line stays claimed while the message thread publishes on.
            const auto& line = p.acquirePublishedPattern();
            const auto before = checksum (line);

            for (int spin = 0; spin < 200; ++spin)
                std::this_thread::yield();

            if (checksum (line) != before)
                changedUnderReader.fetch_add (1);

            // Host automation arrives on the audio thread now and then.
            if (i % 16 == 0)
                swing->setValueNotifyingHost ((float) (i % 5) * 0.2f);

            blocks.fetch_add (1, std::memory_order_relaxed);
        }
    });

    juce::Random random (7);
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    const auto end = std::chrono::steady_clock::now() + runFor;
    int operations = 0;

    while (std::chrono::steady_clock::now() < end)
    {
        switch (operations++ % 8)
        {
            case 0:
            {
                Roll roll;
                roll.seed = random.nextInt (999999) + 1;
                roll.density = random.nextFloat();
                roll.bars = random.nextInt (3);
                roll.genre = genreId (random.nextInt (6));
                p.applySettings (roll);
                break;
            }
            case 1:
            case 2:
            {
                const auto line = p.getCurrentPattern();
                if (! line.notes.empty())
                    p.togglePin (line.notes[(size_t) random.nextInt ((int) line.notes.size())]);
                break;
            }
            case 3: p.rollNewSeed(); break;
            case 4: test::setPlain (p, ParamIds::bars, (float) random.nextInt (3)); break;
            case 5:
                for (int i = 0; i < 12; ++i)    // a burst: many lines while one block runs
                    p.regenerate();
                break;
            case 6: p.clearPins(); p.regenerate(); break;
            case 7: test::restore (p, chunk); break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop = true;
    audio.join();
    p.setPlayHead (nullptr);

    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (operations, 100);
    EXPECT_EQ (changedUnderReader.load(), 0);
}
