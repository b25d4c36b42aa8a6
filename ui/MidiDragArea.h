#pragma once

// The "DRAG MIDI OUT" area, and the start of the desktop's drag and drop of a file (shared with
// the piano roll).

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/MidiDragGesture.h"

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

class MidiDragArea : public juce::Component
{
public:
    explicit MidiDragArea (std::function<juce::File()> makeDragFile);
    ~MidiDragArea() override;

    /** Makes the file to drag; an empty path means it could not be written. */
    std::function<juce::File()> getDragFile;

    bool isHovered() const noexcept     { return hovered; }
    bool isDragging() const noexcept    { return dragGesture.isDragging(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr const char* dragLabel = "DRAG MIDI OUT";
    static constexpr const char* dropLabel = "DROP IT IN YOUR DAW";

    /** The box the label is drawn in, right of the three bars. */
    juce::Rectangle<float> getLabelArea() const;

    /** The label laid out in its box: on one line, or on two when one would be too wide. */
    static juce::GlyphArrangement layoutLabel (const juce::String& text, juce::Rectangle<float> area);

private:
    bool hovered = false;
    MidiDragGesture dragGesture { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragArea)
};

} // namespace zabo
