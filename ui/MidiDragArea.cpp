/*
 * A card that starts the desktop drag of a MIDI file. Presses, drags and releases go to the shared
 * MidiDragGesture, which asks getDragFile for the file once per press and repaints the card when a
 * drag starts or ends. Hover or a running drag turns the outline, bars and label to the accent
 * colours. While a drag runs, the label switches to the drop hint, which may take two lines.
 */
#include "MidiDragArea.h"

#include "ui/Fonts.h"
#include "ui/KRVLookAndFeel.h"

namespace zabo
{

MidiDragArea::MidiDragArea (std::function<juce::File()> makeDragFile)
    : getDragFile (std::move (makeDragFile))
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

MidiDragArea::~MidiDragArea() = default;

void MidiDragArea::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void MidiDragArea::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void MidiDragArea::mouseDown (const juce::MouseEvent&)
{
    // MidiDragGesture::mouseDown and mouseUp clear its dragging flag without repainting, so the
    // card repaints itself here and on release to drop any drag look.
    dragGesture.mouseDown();
    repaint();
}

void MidiDragArea::mouseUp (const juce::MouseEvent&)
{
    dragGesture.mouseUp();
    repaint();
}

void MidiDragArea::mouseDrag (const juce::MouseEvent& e)
{
    dragGesture.mouseDrag (e, getDragFile);
}

void MidiDragArea::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto dragging = isDragging();
    const auto active = hovered || dragging;

    // The half-pixel inset centres the outline on pixel edges, and jmax keeps a zero-sized card
    // from producing a negative rectangle.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));
    g.setColour (juce::Colour (krv::Colours::cardFill));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colour (active ? krv::Colours::accent : krv::Colours::cardOutline));
    g.drawRoundedRectangle (r, 4.0f, active ? 1.6f : 1.0f);

    const auto ih = (float) juce::jmax (h - 1, 0);

    g.setColour (juce::Colour (active ? krv::Colours::accent : krv::Colours::cardLabel));

    // Three 2 px bars, 5.5 px apart and centred on the height. For h = 41, ih is 40, so the bar
    // tops are 14, 19.5 and 25.
    for (int k = -1; k <= 1; ++k)
        g.fillRect (juce::Rectangle<float> (18.5f, (ih * 0.5f + 0.5f) - 1.0f + (float) k * 5.5f, 14.0f, 2.0f));

    g.setColour (juce::Colour (active ? krv::Colours::cardValue : krv::Colours::cardLabel));
    g.setFont (krv::Fonts::bold (15.0f));
    const auto textArea = getLabelArea();

    if (dragging)
        layoutLabel (dropLabel, textArea).draw (g);
    else
        g.drawText (dragLabel, textArea, juce::Justification::centredLeft, true);
}

juce::Rectangle<float> MidiDragArea::getLabelArea() const
{
    // The 32 px covers the left margin and the right padding. Width 200 gives iw 167, a 20 px icon
    // and a 6 px gap, so the label box starts at x 42.5 and is 141 px wide.
    const auto iw = (float) juce::jmax (getWidth() - 1 - 32, 0);
    const auto ih = (float) juce::jmax (getHeight() - 1, 0);
    const auto iconW = juce::jmin (iw, 20.0f);
    const auto gap = juce::jmin (iw - iconW, 6.0f);
    return { 16.5f + iconW + gap, 0.5f, iw - iconW - gap, ih };
}

juce::GlyphArrangement MidiDragArea::layoutLabel (const juce::String& text, juce::Rectangle<float> area)
{
    // The longer label takes two lines rather than losing its end to an ellipsis.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (krv::Fonts::bold (15.0f), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centredLeft, 2, 1.0f);
    return glyphs;
}

} // namespace zabo
