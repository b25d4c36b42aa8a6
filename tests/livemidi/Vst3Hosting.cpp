// JUCE's VST3 hosting on its own, for the host test. The rest of juce_audio_processors comes from
// the shared JUCE library (built without hosting), so the test does not compile the whole module
// a second time. This file sets the module's own settings the way the module's unity file does,
// then compiles only its VST3 format.

#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>

namespace juce
{
    // The module's unity file gives its formats this helper; the VST3 format calls it when a
    // plug-in instance is released off the message thread.
    template <typename Callback>
    void callOnMessageThread (Callback&& callback)
    {
        if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
        {
            callback();
            return;
        }

        WaitableEvent completionEvent;

        MessageManager::callAsync ([&callback, &completionEvent]
                                   {
                                       callback();
                                       completionEvent.signal();
                                   });

        completionEvent.wait();
    }
}

#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>

namespace zabo::test
{
    /** Lets go of every VST3 module JUCE's hosting keeps loaded, as a host unloading a plug-in
        does: the factory released, ModuleExit called and the library closed (dlclose). JUCE
        itself keeps them until its own shutdown. */
    void unloadVst3Modules()
    {
        juce::DLLHandleCache::deleteInstance();
    }
}
