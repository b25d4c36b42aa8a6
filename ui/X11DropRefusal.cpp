// JUCE's own Xlib connection and atoms are needed here (see refuseX11Drag): its X11 headers, which
// this file alone includes (without the precompiled JUCE headers).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11DropRefusal.h"

#include <cstdlib>

namespace zabo
{

#if JUCE_LINUX || JUCE_BSD

namespace
{
    /** The window of the drag's source: the owner of XdndSelection while a drag runs. Asked on a
        connection of our own: a round trip on JUCE's would take in the events that arrive
        meanwhile, which its loop then leaves waiting until the next one comes. */
    ::Window dragSource (::Display* juceDisplay, ::Atom selection)
    {
        auto& x = *juce::X11Symbols::getInstance();
        auto* own = x.xOpenDisplay (DisplayString (juceDisplay));

        if (own == nullptr)
            return None;

        const auto owner = x.xGetSelectionOwner (own, selection);
        x.xCloseDisplay (own);
        return owner;
    }
}

void refuseX11Drag (juce::ComponentPeer* peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    const auto& atoms = windowSystem->getAtoms();
    const auto window = (::Window) peer->getNativeHandle();
    const auto source = dragSource (display, atoms.XdndSelection);

    // Our own drags (out of the drag area) are JUCE's to answer.
    if (source == None || source == window)
        return;

    // An XdndStatus as JUCE sends it, but refusing (bit 0 clear) and still asking for positions
    // (bit 1), so that a move to where the drop is taken is answered again. Sent on JUCE's own
    // connection: it reaches the source after JUCE's "accepted" for the same position, which
    // waits in that connection's buffer.
    XClientMessageEvent msg {};
    msg.type = ClientMessage;
    msg.display = display;
    msg.window = source;
    msg.message_type = atoms.XdndStatus;
    msg.format = 32;
    msg.data.l[0] = (long) window;
    msg.data.l[1] = 2;
    msg.data.l[4] = None;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xSendEvent (display, source, False, 0, (XEvent*) &msg);
}

#else

void refuseX11Drag (juce::ComponentPeer*) {}

#endif

} // namespace zabo
