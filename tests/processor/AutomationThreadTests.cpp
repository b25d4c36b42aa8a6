// Host automation as a VST3 host delivers it: parameter changes set on the host's audio thread,
// followed by the block, while the editor is open on the message thread. That thread must neither
// allocate nor wait on a lock of ours. Its allocations are counted by a replaced global operator
// new, its mutex locks by this program's own pthread_mutex_lock, which forwards to the real one;
// both count only on the thread the test marks.

#include "processor/ZaboAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/BareProcessor.h"
#include "support/CountingAllocator.h"
#include "support/MessagePump.h"
#include "ui/ZaboAudioProcessorEditor.h"
#include "ui/ZaboPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <iostream>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace
{
    using zabo::test::allocations::counted;
    using zabo::test::allocations::countOnThisThread;

    std::atomic<int> locks { 0 };

    using LockFunction = int (*) (pthread_mutex_t*);
    LockFunction realLock = nullptr;

    // Found before main, while one thread runs.
    [[maybe_unused]] const bool lockFound = []
    {
        realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        return realLock != nullptr;
    }();
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (countOnThisThread)
        locks.fetch_add (1, std::memory_order_relaxed);

    if (realLock == nullptr)
        realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    return realLock (mutex);
}

namespace
{
    using zabo::test::pumpMessages;
    using zabo::test::pumpUntil;

    /** What the marked thread did: allocations and mutex locks counted on it. */
    struct Counts
    {
        int allocations = 0;
        int locks = 0;
    };

    /** Runs the work on a thread of its own, marked, while the message thread keeps pumping (so
        timers fire, lines are written and the editor repaints meanwhile). */
    Counts onMarkedThread (const std::function<void()>& work)
    {
        std::atomic<bool> done { false };
        Counts counts;

        std::thread thread ([&]
        {
            countOnThisThread = true;
            counted = 0;
            locks = 0;
            work();
            counts = { counted.load(), locks.load() };
            countOnThisThread = false;
            done = true;
        });

        pumpUntil ([&] { return done.load(); }, 60000);
        thread.join();
        return counts;
    }

    /** Every parameter of the build, moved to a new value the way a host's automation sets it. */
    void automateEverything (juce::AudioProcessor& processor, int round)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto steps = juce::jmax (2, parameter->getNumSteps());
            parameter->setValueNotifyingHost ((float) ((round * 7 + parameter->getParameterIndex()) % steps) / (float) (steps - 1));
        }
    }

    /** A processor of nothing but the same parameters: what JUCE's own dispatch costs. */
    struct ParametersOnlyProcessor : zabo::test::BareProcessor
    {
        ParametersOnlyProcessor() : tree (*this, nullptr, "ZABO", zabo::createParameterLayout()) {}

        juce::AudioProcessorValueTreeState tree;
    };

   #if ZABO_STANDALONE_BUILD
    constexpr const char* buildName = "standalone";
   #else
    constexpr const char* buildName = "plug-in";
   #endif
}

TEST (AutomationThread, TheCountersSeeLocksAndAllocations)
{
    // Guards the guard: this program's operator new and pthread_mutex_lock are the ones that
    // JUCE and the standard library call, and they count only on the marked thread.
    juce::CriticalSection section;
    std::mutex mutex;

    const auto counts = onMarkedThread ([&]
    {
        { const juce::ScopedLock sl (section); }
        { const std::lock_guard<std::mutex> lg (mutex); }
        delete new juce::String ("counted");
    });

    EXPECT_EQ (counts.locks, 2);
    EXPECT_GE (counts.allocations, 1);

    // On this thread, which is not marked, neither is counted.
    { const juce::ScopedLock sl (section); }
    delete new juce::String ("not counted");
    EXPECT_EQ (locks.load(), 2);
    EXPECT_EQ (counted.load(), counts.allocations);
}

TEST (AutomationThread, AutomationWithTheEditorOpenTakesNoLockOrAllocationOfOurs)
{
    // JUCE's dispatch of a parameter change takes locks of its own on any processor (the
    // parameter's listener list and the parameter tree's): measured on a bare processor with the
    // same parameters, the same changes must cost exactly as much with ZABO's processor and its
    // editor listening, and the blocks in between none at all.
    constexpr int rounds = 50;

    ParametersOnlyProcessor bare;
    const auto baseline = onMarkedThread ([&]
    {
        for (int r = 0; r < rounds; ++r)
            automateEverything (bare, r);
    });
    EXPECT_EQ (baseline.allocations, 0);
    std::cout << "JUCE's own dispatch: " << baseline.locks << " locks for " << rounds << " rounds of "
              << bare.getParameters().size() << " parameter changes" << std::endl;

    zabo::ZaboPlugin processor;
    processor.prepareToPlay (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (100);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    // One block first: whatever a first block sets up is not automation's cost.
    processor.processBlock (audio, midi);

    Counts blocks;
    const auto automated = onMarkedThread ([&]
    {
        for (int r = 0; r < rounds; ++r)
        {
            automateEverything (processor, r);

            const auto before = Counts { counted.load(), locks.load() };
            midi.clear();
            processor.processBlock (audio, midi);
            blocks.allocations += counted.load() - before.allocations;
            blocks.locks += locks.load() - before.locks;
        }
    });

    EXPECT_EQ (automated.allocations, 0) << buildName;
    EXPECT_EQ (automated.locks, baseline.locks) << buildName << ": JUCE's own dispatch takes " << baseline.locks;
    EXPECT_EQ (blocks.allocations, 0) << buildName;
    EXPECT_EQ (blocks.locks, 0) << buildName;

    // The automation reaches the knobs, the vary slider and the line all the same, through the
    // message thread.
    using Ids = zabo::ZaboAudioProcessorEditor::ChildIds;
    auto* content = editor->findChildWithID (Ids::content);
    ASSERT_NE (content, nullptr);
    auto* densityKnob = dynamic_cast<juce::Slider*> (content->findChildWithID (Ids::knobId (zabo::ParamIds::density)));
    auto* varySlider = dynamic_cast<juce::Slider*> (content->findChildWithID (Ids::varySlider));
    const auto shown = [] (const juce::Slider& slider, juce::RangedAudioParameter& parameter)
    {
        return slider.getValue() == (double) parameter.convertFrom0to1 (parameter.getValue());
    };

    ASSERT_NE (densityKnob, nullptr);
    ASSERT_NE (varySlider, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return shown (*densityKnob, *processor.apvts.getParameter (zabo::ParamIds::density))
                                      && shown (*varySlider, *processor.apvts.getParameter (zabo::ParamIds::vary)); }, 2000));
    EXPECT_TRUE (pumpUntil ([&] { return processor.getCurrentParams() == processor.readGeneratorParams(); }, 2000));

    editor = nullptr;
    pumpMessages (20);
}
