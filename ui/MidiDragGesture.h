#pragma once

// The mouse gesture that drags the current line out of a component as a MIDI file, shared by the
// "DRAG MIDI OUT" area and the piano roll: a press, then a move of 4 pixels (rounded), asks once
// for the file and hands it to the desktop's drag and drop.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/X11DragActions.h"

#include <functional>

namespace zabo
{

class MidiDragGesture
{
public:
    /** The gesture of one component: it repaints the owner whenever isDragging changes. */
    explicit MidiDragGesture (juce::Component& owner);
    ~MidiDragGesture();

    /** Forwarded from the owner's mouseDown: a new press, no drag yet. */
    void mouseDown();

    /** Forwarded from the owner's mouseDrag. From 4 pixels away from the press, once per press
        (also when the drag is refused, so the file is not written again on every move), asks
        makeFile for the file. A file with an empty path, or one that is missing, starts no drag
        (makeFile has told the user why, where there is something to tell); an existing one
        starts the desktop's drag. Returns true when a drag started. */
    bool mouseDrag (const juce::MouseEvent&, const std::function<juce::File()>& makeFile);

    /** Forwarded from the owner's mouseUp. */
    void mouseUp();

    /** A drag started from the owner has not ended yet. */
    bool isDragging() const noexcept    { return dragging; }

    /** The pointer moved far enough from the press to count as a drag. */
    static bool isFarEnough (const juce::MouseEvent&);

    static constexpr int threshold = 4;

private:
    void setDragging (bool);

    juce::Component& owner;
    bool dragging = false;
    bool triedThisPress = false;
    X11DragWake wake;   // while the drag runs: its end is handled when it comes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragGesture)
};

} // namespace zabo
