#pragma once

// Telling the source of a drag over one of our windows, on X11, that the window refuses its drop.
//
// JUCE 7.0.5's X11 windows answer every position of a drag with "accepted" before they ask their
// components where it is, and an XDND source (JUCE's windows speak version 3 of it) drops where
// the last answer was "accepted": a drop that the components refuse would be taken and lost, as
// far as the source knows. So when the editor refuses a drag, a refusal follows JUCE's answer
// for that position; the source then ends the drag as refused rather than dropping.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zabo
{

/** Tells the source of the drag over the peer's window that the window refuses it where it is
    now. Sent after JUCE's own answer to that position, which comes first. Nothing when no drag
    from another window runs, without X11, or on other systems. Message thread. */
void refuseX11Drag (juce::ComponentPeer*);

} // namespace zabo
