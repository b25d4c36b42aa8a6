// Test main for programs that need JUCE's message loop and GUI subsystem (headless under Xvfb,
// or without a display for tests that only need the message thread).

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    // JUCE installs its X error handler only inside a JUCEApplication. Without it, the first
    // harmless X error under a bare Xvfb (no window manager, missing atoms) ends the process.
    void ignoreXErrors()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* lib = ::dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto set = reinterpret_cast<SetHandler> (::dlsym (lib, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    ignoreXErrors();
    return RUN_ALL_TESTS();
}
