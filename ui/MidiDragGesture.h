#pragma once

// The mouse gesture that drags the current line out of a component as a MIDI file, shared by the
// "DRAG MIDI OUT" area and the piano roll: a press, then a move of 4 pixels (rounded), asks once
// for the file and hands it to the desktop's drag and drop (startExternalFileDrag).

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/X11DragActions.h"

#include <functional>

namespace zabo
{

/** The file as a "file://" URI with its path percent-encoded (names hold spaces): what the X11
    drag hands to the drop target in its uri-list. */
juce::String makeFileUri (const juce::File&);

/** Starts the desktop's drag of one existing file, from a mouse press on the source component
    (the component under the mouse when none is given). Returns whether the drag started; when it
    did not (an empty path, a missing file, or the desktop refused the drag), the callback is
    dropped without being called. The callback runs on the message thread when the drag ends.
    On X11 the source window offers Copy as its first action while the drag runs (see
    X11DragActions.h), so that a target taking the proposed action takes a copy. */
bool startExternalFileDrag (const juce::File& file, std::function<void()> onFinished,
                            juce::Component* source = nullptr);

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
