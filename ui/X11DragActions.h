#pragma once

// The drag actions a window offers as the source of a drag, on X11 (the XdndActionList property of
// the window; nothing on other systems).
//
// JUCE's X11 windows list Move, Copy, Link, Ask and Private, Move first, and a Qt drop target takes
// the first action of that list as the one it proposes: it answers Move, and JUCE's drag source
// drops only on a Copy (or Private) answer, so the drop never happens. While one of our file drags
// runs, the source window lists Copy alone: a target taking the proposed action answers Copy, and
// the file (which stays where it is) is copied. The window's own list comes back when the drag
// ends.
//
// JUCE loads the X11 client library at run time and so does this: without it (or without a
// display) every call does nothing and reports false.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zabo
{

class X11DragActions
{
public:
    /** Lists Copy alone as the drag actions of the peer's window, after keeping the list it had.
        Returns the window, for restore; 0 when nothing changed (no X11, no peer, not on Linux). */
    static juce::uint64 offerCopyOnly (juce::ComponentPeer*);

    /** Puts back the list the window had before the first offerCopyOnly that is not restored yet
        (each offer is restored once; drags may overlap). Nothing for 0, or when the window is gone
        by now. */
    static void restore (juce::uint64 window);

    /** The names of the actions the peer's window lists now ("XdndActionCopy", ...): empty when
        it lists none or there is no X11. */
    static juce::StringArray readActions (juce::ComponentPeer*);

    /** The peer that a drag from this component runs from: the component's own, or when there is
        no component, the one under the mouse (as JUCE chooses it). */
    static juce::ComponentPeer* peerForDrag (juce::Component* source);
};

/** JUCE's X11 loop reads the display's events when its connection becomes readable. An event that
    one of JUCE's own round trips (the sync after a repaint) had already taken in, such as the drop
    that ends a drag onto the window or the target's word that a drag from it is finished, then
    waits for the next event to arrive, often the user's next mouse move. While a drag runs to or
    from a window, this sends the window an event that nobody handles ten times a second, so that
    whatever waits is handled at once. Nothing on other systems. Message thread only. */
class X11DragWake : private juce::Timer
{
public:
    X11DragWake() = default;
    ~X11DragWake() override;

    /** Starts (or goes on) for the peer's window; stops by itself after a minute, or when the
        window is gone. */
    void start (juce::ComponentPeer*);
    void stop();

    bool isRunning() const noexcept   { return isTimerRunning(); }

private:
    void timerCallback() override;

    juce::uint64 window = 0;
    int ticksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE (X11DragWake)
};

} // namespace zabo
