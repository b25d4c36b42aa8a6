// Every editor test program runs in a private environment of its own (support/TemporaryFolder.h):
// a fresh HOME, so "rolls.xml" (under $HOME/.config/Korvane/ZABO) and the standalone's settings
// are never the user's real files, and its own XDG_RUNTIME_DIR and TMPDIR, so the drag folder (and
// its clean-up when an editor opens) is the test's own.
//
// It also installs an X error handler that only counts errors. A JUCE application installs one
// of its own, but JUCE leaves a test program (not a JUCEApplication) with Xlib's default handler,
// which ends the process on the first error; and Xvfb without a window manager lacks some window
// manager atoms that JUCE sets on its windows (a harmless BadAtom on a desktop without one).

#include "support/TemporaryFolder.h"

#include <atomic>
#include <dlfcn.h>

namespace
{
    std::atomic<int> xErrorCount { 0 };

    extern "C" int countXError (void*, void*)
    {
        ++xErrorCount;
        return 0;
    }

    void installXErrorHandler()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto setHandler = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
                setHandler (countXError);
    }

    struct TestEnvironment
    {
        TestEnvironment()   { installXErrorHandler(); }

        zabo::test::PrivateEnvironment environment;
    };

    TestEnvironment testEnvironment;
}
