#pragma once

// The editor's display of the current line: a row per semitone around the line's pitches, octave
// labels, a sixteenth-step grid, the notes (kept notes brighter and outlined), slide marks, the
// play head and a chip that counts and clears the kept notes. Clicking a note asks to keep or
// release it; dragging out of the roll hands the line to the desktop as a MIDI file.
// The roll holds its own copy of the line and knows nothing of the processor.

#include <juce_gui_basics/juce_gui_basics.h>

#include "generator/GeneratorTypes.h"
#include "ui/MidiDragGesture.h"

#include <functional>

namespace zabo
{

class PianoRoll : public juce::Component
{
public:
    PianoRoll();
    ~PianoRoll() override;

    /** Makes the file to drag out; an empty file refuses the drag. */
    std::function<juce::File()> getDragFile;
    /** A note was clicked. The note is passed by value: the callback may replace the roll's line
        (through setPattern) while it runs. */
    std::function<void (GeneratedNote)> onNoteClicked;
    /** The kept-notes chip was clicked. */
    std::function<void()> onClearPinsClicked;

    void setPattern (const Pattern&);
    /** Play position as a fraction of the loop; below 0 hides the play head. Changes smaller than
        0.0015 are ignored so the 33 ms timer does not repaint for nothing. */
    void setPlayhead (float fraction);

    const Pattern& getPattern() const noexcept      { return pattern; }
    float getPlayhead() const noexcept              { return playhead; }
    /** The part of the roll the play head covers at this fraction (empty below 0). */
    juce::Rectangle<int> getPlayheadStrip (float fraction) const;
    bool isHovered() const noexcept                 { return hovered; }
    bool isDragging() const noexcept                { return dragGesture.isDragging(); }

    // Geometry, in the roll's own pixels.
    juce::Rectangle<float> getGridArea() const;
    float getKeyboardWidth() const;
    struct PitchRange { int low = 36, high = 48; };
    /** The rows shown: one empty row below and above the line, at least 11 rows in all. */
    PitchRange getPitchRange() const;
    float getRowHeight() const;
    float getRowTop (int pitch) const;
    float tickToX (float tick) const;
    juce::Rectangle<float> getNoteBounds (int index) const;
    int getNoteIndexAt (juce::Point<float>) const;
    int getPinnedCount() const;
    juce::Rectangle<float> getClearChipBounds() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The hint shown while the mouse is over the roll. */
    static constexpr const char* dragHint = "DRAG ME   CLICK A NOTE TO KEEP IT";
    static constexpr const char* dropHint = "DROP IT IN YOUR DAW";

private:
    Pattern pattern;
    float playhead = -1.0f;
    bool hovered = false;
    MidiDragGesture dragGesture { *this };   // the drag out, the same as the drag-out area's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
};

} // namespace zabo
