// The default look-and-feel's holder asserts what it needs: the message thread or the
// MessageManagerLock. This program is built with JUCE's assertions logged (as a Debug build
// checks them) and compiles the holder's own file with them, so every failed assertion of that file
// is counted here.

#include "ui/DefaultLookAndFeel.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    std::atomic<int> holderAssertions { 0 };
}

namespace juce
{
    // What a failed jassert calls in this program: counts those of the holder's file.
    void JUCE_CALLTYPE logAssertion (const char* file, int) noexcept
    {
        if (juce::String (file).endsWith ("DefaultLookAndFeel.cpp"))
            ++holderAssertions;
    }
}

namespace krv
{
namespace
{

// JUCE's VST3 wrapper builds the editor (and with it a holder) on the host's thread while holding
// the MessageManagerLock: no assertion. On another thread without the lock, the assertion is made.
TEST (DefaultLookAndFeelHolder, AssertsTheMessageThreadOrItsLock)
{
    {
        DefaultLookAndFeel::Holder onTheMessageThread;
    }
    EXPECT_EQ (holderAssertions.load(), 0);

    std::atomic<bool> done { false };
    bool installed = false;

    std::thread host ([&]
    {
        {
            const juce::MessageManagerLock lock;
            DefaultLookAndFeel::Holder holder;
            installed = &juce::LookAndFeel::getDefaultLookAndFeel() == DefaultLookAndFeel::Holder::getInstalled();
        }

        done = true;
    });

    // The lock is granted by the message thread's loop.
    EXPECT_TRUE (zabo::test::pumpUntil ([&] { return done.load(); }, 20000));
    host.join();
    EXPECT_TRUE (installed);
    EXPECT_EQ (holderAssertions.load(), 0);
    EXPECT_EQ (DefaultLookAndFeel::Holder::getInstalled(), nullptr);

    // The message thread waits here, so nothing else touches what the holder changes.
    std::thread unlocked ([] { DefaultLookAndFeel::Holder holder; });
    unlocked.join();
    EXPECT_EQ (holderAssertions.load(), 2);
}

} // namespace
} // namespace krv
