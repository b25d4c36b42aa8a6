/*
 * Draws the current line as a piano roll and is the second place a MIDI drag can start. setPattern
 * keeps its own copy of the line. Every geometry helper works this copy out again from the
 * component's size on each call, so paint, hit-testing and playhead repaints always agree. Pitches
 * map to rows fitted to the line with padding, ticks map linearly across the grid width, and the
 * playhead is a fraction of that width. A release that did not travel counts as a click: on the
 * pin chip it calls onClearPinsClicked, on a note it calls onNoteClicked with a copy of that note.
 */
#include "PianoRoll.h"

#include "ui/Fonts.h"
#include "ui/KRVLookAndFeel.h"

#include <algorithm>

namespace zabo
{

PianoRoll::PianoRoll()
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

PianoRoll::~PianoRoll() = default;

void PianoRoll::setPattern (const Pattern& newPattern)
{
    // Only these four fields are taken from newPattern. The repaint then redraws the whole roll.
    pattern.notes = newPattern.notes;
    pattern.bars = newPattern.bars;
    pattern.lengthTicks = newPattern.lengthTicks;
    pattern.seed = newPattern.seed;
    repaint();
}

void PianoRoll::setPlayhead (float fraction)
{
    // Steps under 0.0015 of the width cause no repaint; on a 200 px grid that is 0.3 px. A
    // negative fraction hides the head.
    if (std::abs (fraction - playhead) >= 0.0015f)
    {
        // Only the strips the head leaves and enters change; the rest of the roll (and the
        // panel under its rounded corners) stays as it is.
        repaint (getPlayheadStrip (playhead));
        playhead = fraction;
        repaint (getPlayheadStrip (playhead));
    }
}

juce::Rectangle<int> PianoRoll::getPlayheadStrip (float fraction) const
{
    // A hidden head has no strip, so repainting it marks nothing.
    if (fraction < 0.0f)
        return {};

    // The head is 1.4 px wide and antialiased: a pixel of margin on either side holds its edges.
    const auto grid = getGridArea();
    // Worked example: a grid at x 50 and 300 wide, with fraction 0.5, gives x 200. The float strip
    // is 200 to 201.4, its integer container is 200 to 202, and the margin widens it to 199 to
    // 203.
    const auto x = grid.getX() + fraction * grid.getWidth();
    return juce::Rectangle<float> (x, 8.0f, 1.4f, grid.getHeight()).getSmallestIntegerContainer().expanded (1, 1);
}

//==============================================================================
float PianoRoll::getKeyboardWidth() const
{
    // The keyboard column is 42 px, or narrower when the component is under 58 px wide (42 plus
    // the 8 px margin on each side).
    return (float) juce::jmin (42, juce::jmax (getWidth() - 16, 0));
}

juce::Rectangle<float> PianoRoll::getGridArea() const
{
    const auto kw = getKeyboardWidth();
    // Example: a 300 x 120 roll gives a grid at x 50 that is 242 wide and 104 tall.
    return { kw + 8.0f, 8.0f,
             (float) juce::jmax (getWidth() - 16, 0) - kw,
             (float) juce::jmax (getHeight() - 16, 0) };
}

PianoRoll::PitchRange PianoRoll::getPitchRange() const
{
    // For an empty line, paint draws only the prompt and returns before it asks for rows.
    if (pattern.notes.empty())
        return {};

    auto lo = pattern.notes.front().pitch;
    auto hi = lo;

    for (const auto& note : pattern.notes)
    {
        lo = std::min (lo, note.pitch);
        hi = std::max (hi, note.pitch);
    }

    // A narrow line is widened to span at least 8 semitones, with the odd extra row going above.
    // Pitches 40 to 43 give pad 5 and a span of 38 to 46. One empty row on each side then makes 37
    // to 47.
    if (hi - lo < 8)
    {
        const auto pad = 8 - (hi - lo);
        lo -= pad / 2;
        hi += pad - pad / 2;
    }

    return { lo - 1, hi + 1 };
}

float PianoRoll::getRowHeight() const
{
    const auto range = getPitchRange();
    // The row count is inclusive and at least one, so the division never sees zero.
    const auto rows = std::max (1, range.high - range.low + 1);
    return getGridArea().getHeight() / (float) rows;
}

float PianoRoll::getRowTop (int pitch) const
{
    // Rows count down from the highest pitch. The 8 is the grid's top margin, so the highest row
    // starts at the grid's top.
    return 8.0f + (float) (getPitchRange().high - pitch) * getRowHeight();
}

float PianoRoll::tickToX (float tick) const
{
    // The result is an offset from the grid's left edge, and callers add grid.getX(). A line with
    // no length maps every tick to that edge instead of dividing by zero.
    if (pattern.lengthTicks < 1)
        return 0.0f;

    return tick / (float) pattern.lengthTicks * getGridArea().getWidth();
}

juce::Rectangle<float> PianoRoll::getNoteBounds (int index) const
{
    if (index < 0 || index >= (int) pattern.notes.size())
        return {};

    const auto& note = pattern.notes[(size_t) index];
    const auto grid = getGridArea();
    const auto rowHeight = getRowHeight();
    const auto y = getRowTop (note.pitch) + 1.0f;
    // A note sits 1 px inside its row at top and bottom, but is never thinner than 2 px.
    const auto height = std::max (rowHeight - 2.0f, 2.0f);

    if (pattern.lengthTicks < 1)
        return { grid.getX(), y, 2.5f, height };

    const auto length = (float) pattern.lengthTicks;
    const auto x = grid.getX() + (float) note.startTick / length * grid.getWidth();
    // A note is clipped at the loop end.
    const auto end = (float) std::min ((juce::int64) pattern.lengthTicks, (juce::int64) note.startTick + note.lengthTicks);
    const auto right = grid.getX() + end / length * grid.getWidth();

    // The 1 px trim keeps adjacent notes apart, and the 2.5 px minimum keeps short notes visible.
    // Example: length 3840 on a grid at x 50 and 240 wide, with a note at 960 lasting 960, gives x
    // 110 and width 59.
    return { x, y, std::max (right - x - 1.0f, 2.5f), height };
}

int PianoRoll::getNoteIndexAt (juce::Point<float> point) const
{
    // The note drawn last lies on top, so it wins.
    for (int i = (int) pattern.notes.size(); --i >= 0;)
    {
        auto bounds = getNoteBounds (i);

        // A note in a thin row gets a hit box at least 11 px tall around its centre, so it stays
        // clickable when many rows share the height.
        if (bounds.getHeight() < 11.0f)
            bounds = bounds.withSizeKeepingCentre (bounds.getWidth(), 11.0f);

        if (bounds.contains (point))
            return i;
    }

    // -1 means the point is on no note.
    return -1;
}

int PianoRoll::getPinnedCount() const
{
    return (int) std::count_if (pattern.notes.begin(), pattern.notes.end(),
                                [] (const GeneratedNote& n) { return n.pinned; });
}

juce::Rectangle<float> PianoRoll::getClearChipBounds() const
{
    // This box is the one paint draws the chip in. With no pinned notes it is empty, so no click
    // can land on it.
    return getPinnedCount() > 0 ? juce::Rectangle<float> (5.0f, 7.0f, 40.0f, 16.0f)
                                : juce::Rectangle<float>();
}

//==============================================================================
void PianoRoll::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PianoRoll::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PianoRoll::mouseDown (const juce::MouseEvent&)
{
    // Only the press is forwarded here, because pins and notes react on release. A press that
    // becomes a drag therefore selects nothing.
    dragGesture.mouseDown();
}

void PianoRoll::mouseDrag (const juce::MouseEvent& e)
{
    dragGesture.mouseDrag (e, getDragFile);
}

void PianoRoll::mouseUp (const juce::MouseEvent& e)
{
    // This is read before mouseUp clears the dragging flag. A press that started a drag, or moved
    // the gesture's threshold (4 px), is not a click.
    const auto moved = isDragging() || MidiDragGesture::isFarEnough (e);
    dragGesture.mouseUp();
    repaint();

    if (moved)
        return;

    // The chip is tested before the notes, so a click on it never also reports a note.
    if (onClearPinsClicked != nullptr && getClearChipBounds().contains (e.position))
    {
        // The callback runs through a copy, so it may reassign onClearPinsClicked while it runs.
        auto callback = onClearPinsClicked;
        callback();
        return;
    }

    if (onNoteClicked != nullptr)
    {
        const auto index = getNoteIndexAt (e.position);

        if (index >= 0)
        {
            // Copies of the note and of the callback: the callback may replace the line.
            const auto note = pattern.notes[(size_t) index];
            auto callback = onNoteClicked;
            callback (note);
        }
    }
}

//==============================================================================
void PianoRoll::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (krv::Colours::cardFill));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto dragging = isDragging();
    const auto active = hovered || dragging;
    g.setColour (juce::Colour (active ? krv::Colours::accent : krv::Colours::cardOutline));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 4.0f, active ? 1.6f : 1.0f);

    // An empty line shows only the prompt, with no rows, grid, notes or playhead.
    if (pattern.notes.empty())
    {
        g.setColour (juce::Colour (krv::Colours::cardLabel));
        g.setFont (krv::Fonts::semiBold (16.0f));
        g.drawText ("PRESS ZABO", juce::Rectangle<float> (8.0f, 8.0f, std::max (w - 16.0f, 0.0f), std::max (h - 16.0f, 0.0f)),
                    juce::Justification::centred, true);
        return;
    }

    // The hint at the top right brightens from alpha 0.65 to 0.95 while a drag runs.
    if (active)
    {
        g.setColour (juce::Colour (krv::Colours::accent).withAlpha (dragging ? 0.95f : 0.65f));
        g.setFont (krv::Fonts::bold (10.0f));
        g.drawText (dragging ? dropHint : dragHint,
                    juce::Rectangle<float> (10.0f, 4.0f, std::max (w - 20.0f, 0.0f), std::min (std::max (h - 8.0f, 0.0f), 14.0f)),
                    juce::Justification::topRight, true);
    }

    const auto grid = getGridArea();
    const auto kw = getKeyboardWidth();
    const auto range = getPitchRange();
    const auto rowHeight = getRowHeight();

    for (int p = range.low; p <= range.high; ++p)
    {
        const auto top = getRowTop (p);
        const auto pitchClass = ((p % 12) + 12) % 12;

        // Black-key pitch classes get a darker row. C rows get a divider at their bottom and an
        // octave label in the keyboard column; pitch 36 reads C3.
        if (pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10)
        {
            g.setColour (juce::Colour (krv::Colours::withAlpha (krv::Colours::black, 0x38)));
            g.fillRect (juce::Rectangle<float> (grid.getX(), top, grid.getWidth(), rowHeight));
        }
        else if (pitchClass == 0)
        {
            g.setColour (juce::Colour (krv::Colours::withAlpha (krv::Colours::divider, 0xe6)));
            g.fillRect (juce::Rectangle<float> (grid.getX(), top + rowHeight - 1.0f, grid.getWidth(), 1.0f));
            g.setColour (juce::Colour (krv::Colours::cardLabel));
            g.setFont (krv::Fonts::regular (12.0f));
            g.drawText ("C" + juce::String (p / 12), juce::Rectangle<float> (8.0f, top - 3.0f, kw - 6.0f, rowHeight + 6.0f),
                        juce::Justification::centredRight, true);
        }
    }

    // There is one line per step, 16 per bar, plus the closing line at the end. Every 16th line is
    // a bar line and every 4th a beat line.
    for (int i = 0; i <= pattern.bars * 16; ++i)
    {
        const auto x = grid.getX() + tickToX ((float) (i * ticksPerStep));
        const auto isBar = i % 16 == 0;
        const auto isBeat = i % 4 == 0;
        g.setColour (juce::Colour (isBar ? krv::Colours::withAlpha (krv::Colours::cardOutline, 0xf2)
                                         : krv::Colours::withAlpha (krv::Colours::divider, isBeat ? 0xcc : 0x52)));
        g.fillRect (juce::Rectangle<float> (x, 8.0f, isBar ? 1.4f : 1.0f, grid.getHeight()));
    }

    for (size_t k = 0; k < pattern.notes.size(); ++k)
    {
        const auto& note = pattern.notes[k];
        const auto bounds = getNoteBounds ((int) k);
        // Velocity sets the brightness: 60 gives 0.55 and 127 gives 1.0. The result is then
        // clamped per colour, to 0.65..1.1 for pinned notes and 0.5..1.15 for others. Velocity 30
        // gives about 0.35, which is raised to 0.5 on an unpinned note.
        const auto shade = ((float) (note.velocity - 60) * 0.45f) / 67.0f + 0.55f;

        const auto fill = note.pinned ? juce::Colour (krv::Colours::cardValue).withMultipliedBrightness (juce::jlimit (0.65f, 1.1f, shade))
                                      : juce::Colour (krv::Colours::accent).withMultipliedBrightness (juce::jlimit (0.5f, 1.15f, shade));
        g.setColour (fill);
        g.fillRoundedRectangle (bounds, 1.5f);

        if (note.pinned)
        {
            g.setColour (juce::Colour (krv::Colours::cardValue));
            g.drawRoundedRectangle (bounds.getX() - 0.8f, bounds.getY() - 0.8f,
                                    std::max (bounds.getWidth() + 1.6f, 0.0f), std::max (bounds.getHeight() + 1.6f, 0.0f),
                                    2.0f, 1.0f);
        }

        // A slide draws a short stroke into the note's left edge from the side of the previous
        // note in list order. When that note is higher, d turns negative and the stroke starts
        // above the row. The first note never gets a mark, and the stroke's start is clamped to
        // the grid's left edge.
        if (note.slide && k > 0)
        {
            const auto c = getRowTop (note.pitch) + rowHeight / 2.0f;
            auto d = std::min (0.9f * rowHeight, 7.0f);

            if (pattern.notes[k - 1].pitch > note.pitch)
                d = -d;

            juce::Path mark;
            mark.startNewSubPath (std::max (bounds.getX() - std::min (1.4f * rowHeight, 7.0f), grid.getX()), c + d);
            mark.lineTo (bounds.getX() + 1.0f, c);
            g.setColour (juce::Colour (krv::Colours::withAlpha (krv::Colours::accentLight, 0xe6)));
            g.strokePath (mark, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    if (playhead >= 0.0f)
    {
        g.setColour (juce::Colour (krv::Colours::withAlpha (krv::Colours::cardValue, 0xcc)));
        // The head is drawn after the notes so it lies over them. Its box is the one
        // getPlayheadStrip grows by a pixel on each side.
        g.fillRect (juce::Rectangle<float> (grid.getX() + playhead * grid.getWidth(), 8.0f, 1.4f, grid.getHeight()));
    }

    // The chip shows the pinned count and an X, in the same box getClearChipBounds tests clicks
    // against.
    if (const auto pinned = getPinnedCount(); pinned > 0)
    {
        g.setColour (juce::Colour (krv::Colours::withAlpha (krv::Colours::cardFill, 0xeb)));
        g.fillRoundedRectangle (5.0f, 7.0f, 40.0f, 16.0f, 3.0f);
        g.setColour (juce::Colour (krv::Colours::withAlpha (krv::Colours::cardValue, 0x8c)));
        g.drawRoundedRectangle (5.5f, 7.5f, 39.0f, 15.0f, 3.0f, 1.0f);
        g.setColour (juce::Colour (krv::Colours::cardValue));
        g.setFont (krv::Fonts::bold (10.0f));
        g.drawText (juce::String (pinned), juce::Rectangle<float> (9.0f, 7.0f, 23.0f, 16.0f), juce::Justification::centredLeft, true);
        g.drawLine (33.3f, 11.8f, 39.7f, 18.2f, 1.3f);
        g.drawLine (33.3f, 18.2f, 39.7f, 11.8f, 1.3f);
    }
}

} // namespace zabo
