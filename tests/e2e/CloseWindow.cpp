// Asks an X11 window to close, as a window manager does when the user clicks its close button:
// a WM_DELETE_WINDOW client message. JUCE's standalone wrapper then saves the program's state into
// its settings file and quits. The test's virtual display has no window manager, so the test sends
// the message itself.
//
//   zabo_close_window --intern-atoms   run before the program starts; ends on SIGTERM
//   zabo_close_window <window id>      (decimal or 0x... hexadecimal, as xwininfo prints it)
//
// JUCE looks the atoms WM_PROTOCOLS and WM_DELETE_WINDOW up only if they exist when it starts,
// and on a display that never had a window manager they do not: it then neither announces nor
// recognises the message. --intern-atoms creates them and keeps its connection open until it is
// ended: an X server that loses its last client resets, and its atoms go with it.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s --intern-atoms | <window id>\n", argv[0]);
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "Cannot open the display\n");
        return 1;
    }

    const auto protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);

    if (std::strcmp (argv[1], "--intern-atoms") == 0)
    {
        XSync (display, False);
        std::printf ("interned\n");
        std::fflush (stdout);
        pause();
        return 0;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;

    const auto sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent ? 0 : 1;
}
