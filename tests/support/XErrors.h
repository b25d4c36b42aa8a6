#pragma once

// Programs that open windows without a JUCEApplication (the GUI test programs, the editor
// benchmark): JUCE installs its X error handler only inside an application, so without one the
// first harmless X error under a bare Xvfb (no window manager, missing atoms) ends the process.

#include <dlfcn.h>

namespace zabo::test
{

/** Lets X errors pass, as JUCE's application does. Call it once the GUI subsystem is up. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = ::dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (::dlsym (lib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

} // namespace zabo::test
