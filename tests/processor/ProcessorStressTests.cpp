// The audio thread against the message thread: a thread calls processBlock with large blocks
// (and holds each published line for a while, as a slow block would) while the message thread
// regenerates as fast as it can: applying saved settings, toggling pins, new seeds, parameter
// changes, state restores and bursts of publications. And host threads against the message
// thread: saved-roll stores started, changed and closed off the editor's thread, as some hosts
// make and destroy plug-in instances. Meant to run under ThreadSanitizer too (scripts/tsan.sh);
// on its own it checks that a line the audio thread holds never changes, and that no saved roll
// is lost.

#include "generator/Vocabulary.h"
#include "processor/RollChangeFiles.h"
#include "processor/RollFileFormat.h"
#include "processor/RollStore.h"
#include "processor/UserFileLock.h"
#include "processor/ZaboAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "support/TestRolls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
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
    // A loaded machine (the whole suite runs in parallel) may give the audio thread few blocks in
    // that time: it runs on until both sides have done enough, within a bound.
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + runFor, giveUp = start + std::chrono::seconds (60);
    int operations = 0;

    for (;;)
    {
        const auto now = std::chrono::steady_clock::now();

        if (now >= giveUp || (now >= end && blocks.load() > 10 && operations > 100))
            break;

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

namespace
{
    using zabo::test::rollWithSeed;

    /** Files of changes beside the list, one per roll, as stores that close while the lock is
        taken leave them. */
    void leaveChangesBeside (std::initializer_list<int> seeds)
    {
        for (const int seed : seeds)
        {
            juce::String error;
            EXPECT_TRUE (zabo::rollchanges::writeBeside (RollStore::getRollsFile(), { { true, rollWithSeed (seed), juce::Time::currentTimeMillis() } }, error))
                << error;
        }
    }

    std::set<int> seedsOf (const std::vector<Roll>& rolls)
    {
        std::set<int> seeds;
        for (const auto& r : rolls)
            seeds.insert (r.seed);
        return seeds;
    }

}

// Stores started, changed and closed on three host threads, with files of changes waiting beside
// the list (one that cannot be read, one of a newer version), while the editor's store is used on
// the message thread: every roll and change survives, with the file system's locks and without.
TEST (ProcessorStress, StoresOnHostThreadsBesideTheEditorsStore)
{
    constexpr int hostThreads = 3, rounds = 24, editorAdds = 200;
    const auto folder = RollStore::getRollsFile().getParentDirectory();
    const auto withLocks = UserFileLock::setLockCall;

    for (const auto setLock : { withLocks, zabo::test::noFileLocks })
    {
        SCOPED_TRACE (setLock == withLocks ? "with locks" : "without locks");
        folder.deleteRecursively();
        folder.createDirectory();
        ASSERT_TRUE (folder.getChildFile ("rolls.xml.changes-000000000000001-1-1").replaceWithText ("damaged"));
        ASSERT_TRUE (folder.getChildFile ("rolls.xml.changes-000000000000002-1-1").replaceWithText ("<ZaboRollChanges version=\"2\"/>"));

        std::set<int> expected;
        for (int seed = 1000; seed < 1020; ++seed)
        {
            leaveChangesBeside ({ seed });
            expected.insert (seed);
        }

        UserFileLock::setLockCall = setLock;
        std::vector<std::set<int>> kept ((size_t) hostThreads);
        std::vector<std::thread> hosts;
        std::atomic<int> hostsRunning { hostThreads };

        for (int t = 0; t < hostThreads; ++t)
        {
            hosts.emplace_back ([&, t]
            {
                auto& mine = kept[(size_t) t];
                const int base = 10000 * (t + 1);

                for (int round = 0; round < rounds; ++round)
                {
                    if (round % 4 == 0)
                    {
                        leaveChangesBeside ({ base + 5000 + round, base + 6000 + round });
                        mine.insert ({ base + 5000 + round, base + 6000 + round });
                    }

                    RollStore store;
                    store.addSaved (rollWithSeed (base + round));
                    mine.insert (base + round);

                    if (round % 3 == 2)
                    {
                        store.removeSaved (rollWithSeed (base + round - 1));   // an earlier instance's
                        mine.erase (base + round - 1);
                    }

                    if (round % 5 == 0)
                        store.save();

                    store.retryPendingChanges();
                    store.takeMessages();
                }

                hostsRunning.fetch_sub (1);
            });
        }

        {
            // The editor's store, on the message thread, until every host thread is done.
            RollStore editorStore;

            for (int i = 0; hostsRunning.load() > 0; ++i)
            {
                if (i < editorAdds)
                {
                    editorStore.addSaved (rollWithSeed (90000 + i));
                    expected.insert (90000 + i);

                    if (i % 2 == 1)
                    {
                        editorStore.removeSaved (rollWithSeed (90000 + i - 1));
                        expected.erase (90000 + i - 1);
                    }
                }
                else
                {
                    juce::Thread::sleep (1);
                }

                if (i % 7 == 0)
                    editorStore.save();

                editorStore.retryPendingChanges();
                editorStore.takeMessages();
            }

            for (auto& host : hosts)
                host.join();
        }   // it closes with what still waits

        UserFileLock::setLockCall = withLocks;

        for (const auto& mine : kept)
            expected.insert (mine.begin(), mine.end());

        // The next store takes in whatever the closed ones left beside the list.
        RollStore later;
        EXPECT_EQ (seedsOf (later.getSaved()), expected);
        EXPECT_EQ (seedsOf (zabo::rollformat::readFile (RollStore::getRollsFile()).rolls), expected);
        EXPECT_EQ (zabo::rollchanges::findBeside (RollStore::getRollsFile()).size(), 1) << "the newer version's file alone stays";
        EXPECT_FALSE (later.hasPendingChanges());
    }

    folder.deleteRecursively();
}
