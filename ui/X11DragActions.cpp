#include "X11DragActions.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>

 #include <type_traits>

 #include <cstdlib>
 #include <map>
 #include <vector>
#endif

namespace zabo
{

juce::ComponentPeer* X11DragActions::peerForDrag (juce::Component* source)
{
    if (source == nullptr)
        if (auto* mouse = juce::Desktop::getInstance().getDraggingMouseSource (0))
            source = mouse->getComponentUnderMouse();

    return source != nullptr ? source->getPeer() : nullptr;
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
// The few Xlib entry points used here, in Xlib's own types reduced to what they are on the wire:
// a Window and an Atom are XIDs (unsigned long), 32-bit property data is handed over as longs.
using XDisplay = void;
using XID = unsigned long;

struct XErrorEventLayout
{
    int type;
    XDisplay* display;
    // ... the rest is not read here.
};

using ErrorHandler = int (*) (XDisplay*, XErrorEventLayout*);

// An XClientMessageEvent inside an XEvent (24 longs).
struct ClientMessageLayout
{
    int type;
    unsigned long serial;
    int sendEvent;
    XDisplay* display;
    XID window;
    XID messageType;
    int format;
    long data[5];
};

union EventLayout
{
    ClientMessageLayout client;
    long pad[24];
};

constexpr int clientMessage = 33;    // ClientMessage

constexpr XID atomType = 4;      // XA_ATOM
constexpr int replaceMode = 0;   // PropModeReplace
constexpr int success = 0;

struct Xlib
{
    XDisplay* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (XDisplay*) = nullptr;
    XID (*internAtom) (XDisplay*, const char*, int) = nullptr;
    char* (*getAtomName) (XDisplay*, XID) = nullptr;
    int (*changeProperty) (XDisplay*, XID, XID, XID, int, int, const unsigned char*, int) = nullptr;
    int (*getWindowProperty) (XDisplay*, XID, XID, long, long, int, XID, XID*, int*, unsigned long*,
                              unsigned long*, unsigned char**) = nullptr;
    int (*free) (void*) = nullptr;
    int (*sync) (XDisplay*, int) = nullptr;
    int (*sendEvent) (XDisplay*, XID, int, long, EventLayout*) = nullptr;
    ErrorHandler (*setErrorHandler) (ErrorHandler) = nullptr;

    bool loaded = false;

    Xlib()
    {
        // The library JUCE itself loads; it stays loaded for the life of the process.
        auto* lib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (lib == nullptr)
            return;

        const auto bind = [lib] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (::dlsym (lib, name));
            return function != nullptr;
        };

        loaded = bind (openDisplay, "XOpenDisplay") && bind (closeDisplay, "XCloseDisplay")
              && bind (internAtom, "XInternAtom") && bind (getAtomName, "XGetAtomName")
              && bind (changeProperty, "XChangeProperty") && bind (getWindowProperty, "XGetWindowProperty")
              && bind (free, "XFree") && bind (sync, "XSync") && bind (setErrorHandler, "XSetErrorHandler")
              && bind (sendEvent, "XSendEvent");
    }

    static const Xlib& get()
    {
        static const Xlib instance;
        return instance;
    }
};

/** A connection of our own to the display JUCE uses, for the length of one call. X errors on it
    (a window destroyed meanwhile) are swallowed; errors of any other connection go on to the
    handler that was there before. */
class Connection
{
public:
    Connection()
    {
        const auto& x = Xlib::get();

        if (! x.loaded)
            return;

        // JUCE opens $DISPLAY, and ":0.0" when it is not set.
        const auto* name = std::getenv ("DISPLAY");
        display = x.openDisplay (name != nullptr && *name != 0 ? name : ":0.0");

        if (display != nullptr)
        {
            current() = display;
            previous() = x.setErrorHandler (&swallowOwnErrors);
        }
    }

    ~Connection()
    {
        if (display == nullptr)
            return;

        const auto& x = Xlib::get();
        x.sync (display, 0);                 // every error of ours arrives while our handler is in
        x.setErrorHandler (previous());
        current() = nullptr;
        x.closeDisplay (display);
    }

    XDisplay* get() const noexcept   { return display; }

    XID atom (const char* name) const   { return Xlib::get().internAtom (display, name, 0); }

    /** The atoms of a 32-bit ATOM property, or nothing (also when the window is gone). */
    std::vector<XID> readAtoms (XID window, XID property) const
    {
        const auto& x = Xlib::get();
        XID actualType = 0;
        int actualFormat = 0;
        unsigned long count = 0, bytesAfter = 0;
        unsigned char* data = nullptr;
        std::vector<XID> atoms;

        if (x.getWindowProperty (display, window, property, 0, 64, 0, atomType, &actualType, &actualFormat,
                                 &count, &bytesAfter, &data) == success
            && data != nullptr && actualType == atomType && actualFormat == 32)
        {
            const auto* longs = reinterpret_cast<const unsigned long*> (data);
            atoms.assign (longs, longs + count);
        }

        if (data != nullptr)
            x.free (data);

        return atoms;
    }

    void writeAtoms (XID window, XID property, const std::vector<XID>& atoms) const
    {
        // Xlib takes 32-bit property data as an array of longs.
        std::vector<unsigned long> longs (atoms.begin(), atoms.end());
        Xlib::get().changeProperty (display, window, property, atomType, 32, replaceMode,
                                    reinterpret_cast<const unsigned char*> (longs.data()), (int) longs.size());
        Xlib::get().sync (display, 0);
    }

private:
    static XDisplay*& current()          { static XDisplay* d = nullptr; return d; }
    static ErrorHandler& previous()      { static ErrorHandler h = nullptr; return h; }

    static int swallowOwnErrors (XDisplay* d, XErrorEventLayout* event)
    {
        if (d == current() || previous() == nullptr)
            return 0;

        return previous() (d, event);
    }

    XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

struct Offered
{
    std::vector<XID> ownList;   // the window's list before our first offer
    int drags = 0;              // offers not restored yet
};

// Message thread only, like every call that reaches here.
std::map<XID, Offered>& offeredWindows()
{
    static std::map<XID, Offered> windows;
    return windows;
}

XID windowOf (juce::ComponentPeer* peer)
{
    return peer != nullptr && juce::ComponentPeer::isValidPeer (peer) ? (XID) (juce::pointer_sized_uint) peer->getNativeHandle()
                                                                       : 0;
}

bool isLiveWindow (XID window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (windowOf (juce::ComponentPeer::getPeer (i)) == window)
            return true;

    return false;
}
} // namespace

juce::uint64 X11DragActions::offerCopyOnly (juce::ComponentPeer* peer)
{
    const auto window = windowOf (peer);

    if (window == 0)
        return 0;

    Connection connection;

    if (connection.get() == nullptr)
        return 0;

    const auto listProperty = connection.atom ("XdndActionList");
    auto& offered = offeredWindows();
    auto it = offered.find (window);

    // A drag already running from this window keeps the list it saved.
    if (it == offered.end())
        it = offered.emplace (window, Offered { connection.readAtoms (window, listProperty), 0 }).first;

    ++it->second.drags;
    connection.writeAtoms (window, listProperty, { connection.atom ("XdndActionCopy") });
    return (juce::uint64) window;
}

void X11DragActions::restore (juce::uint64 windowToRestore)
{
    const auto window = (XID) windowToRestore;
    auto& offered = offeredWindows();
    const auto it = offered.find (window);

    if (window == 0 || it == offered.end())
        return;

    // A window closed while its drag ran is gone, and so is what it listed.
    if (! isLiveWindow (window))
    {
        offered.erase (it);
        return;
    }

    if (--it->second.drags > 0)
        return;

    const auto ownList = std::move (it->second.ownList);
    offered.erase (it);

    if (ownList.empty())
        return;

    Connection connection;

    if (connection.get() != nullptr)
        connection.writeAtoms (window, connection.atom ("XdndActionList"), ownList);
}

X11DragWake::~X11DragWake()   { stopTimer(); }

void X11DragWake::start (juce::ComponentPeer* peer)
{
    const auto w = windowOf (peer);

    if (w == 0)
        return;

    window = (juce::uint64) w;
    ticksLeft = 600;

    if (! isTimerRunning())
        startTimer (100);
}

void X11DragWake::stop()
{
    stopTimer();
    window = 0;
}

void X11DragWake::timerCallback()
{
    if (--ticksLeft < 0 || ! isLiveWindow ((XID) window))
    {
        stop();
        return;
    }

    Connection connection;

    if (connection.get() == nullptr)
        return;

    // A client message of a type of our own: JUCE reads it (and whatever waited before it) and
    // ignores it.
    EventLayout event {};
    event.client.type = clientMessage;
    event.client.window = (XID) window;
    event.client.messageType = connection.atom ("ZABO_WAKE");
    event.client.format = 32;
    Xlib::get().sendEvent (connection.get(), (XID) window, 0, 0, &event);
}

juce::StringArray X11DragActions::readActions (juce::ComponentPeer* peer)
{
    juce::StringArray names;
    const auto window = windowOf (peer);

    if (window == 0)
        return names;

    Connection connection;

    if (connection.get() == nullptr)
        return names;

    for (const auto atom : connection.readAtoms (window, connection.atom ("XdndActionList")))
    {
        if (auto* name = Xlib::get().getAtomName (connection.get(), atom))
        {
            names.add (juce::String (juce::CharPointer_UTF8 (name)));
            Xlib::get().free (name);
        }
    }

    return names;
}

#else

X11DragWake::~X11DragWake()                                       { stopTimer(); }
void X11DragWake::start (juce::ComponentPeer*)                     {}
void X11DragWake::stop()                                           {}
void X11DragWake::timerCallback()                                  { stopTimer(); }
juce::uint64 X11DragActions::offerCopyOnly (juce::ComponentPeer*)  { return 0; }
void X11DragActions::restore (juce::uint64)                        {}
juce::StringArray X11DragActions::readActions (juce::ComponentPeer*)   { return {}; }

#endif

} // namespace zabo
