// Every editor test program runs with its own fresh HOME, so "rolls.xml" (under
// $HOME/.config/Korvane/ZABO) and the standalone's settings are never the user's real files, and
// with its own private XDG_RUNTIME_DIR, so the drag folder (and its clean-up when an editor opens)
// is the test's own. JUCE 7.0.5 builds the application-data folder from HOME; XDG_CONFIG_HOME is
// set as well for anything that reads it.
//
// It also installs an X error handler that only counts errors. A JUCE application installs one
// of its own, but JUCE leaves a test program (not a JUCEApplication) with Xlib's default handler,
// which ends the process on the first error; and Xvfb without a window manager lacks some window
// manager atoms that JUCE sets on its windows (a harmless BadAtom on a desktop without one).

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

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
        TestEnvironment()
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("zabo-editor-test-" + juce::String::toHexString (juce::Random().nextInt64()));
            folder.createDirectory();

            const auto config = folder.getChildFile (".config");
            const auto runtime = folder.getChildFile ("runtime");
            config.createDirectory();
            runtime.createDirectory();
            ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
            ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);

            installXErrorHandler();
        }

        ~TestEnvironment()
        {
            folder.deleteRecursively();
        }

        juce::File folder;
    };

    TestEnvironment testEnvironment;
}
