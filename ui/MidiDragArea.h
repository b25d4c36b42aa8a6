#pragma once

// The "DRAG MIDI OUT" area: a card that drags the current line out as a MIDI file (the drag
// itself is MidiDragGesture's, shared with the piano roll).

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/MidiDragGesture.h"

#include <functional>

namespace zabo
{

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
