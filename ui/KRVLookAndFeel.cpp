/*
 * Implements the look-and-feel. applyColours fills a colour table at construction and again
 * whenever it is called after a theme switch. It also supplies the embedded-font choices for
 * buttons, labels, menus, tooltips and alert boxes, sizes and draws tooltips through one shared
 * layout helper, and draws the alert box and the rotary knob. The constructor keeps a shared
 * pointer to the typeface cache, which holds it alive for as long as this object lives. The knob
 * reads darkTheme directly while painting, and the colour table reads it only inside applyColours.
 */
#include "KRVLookAndFeel.h"

#include <BinaryData.h>

namespace krv
{

// It starts false, so any look-and-feel built before the first theme switch gets the light
// entries.
bool darkTheme = false;

KRVLookAndFeel::KRVLookAndFeel()
    : typefaceCache (Fonts::getTypefaceCache())
{
    // Called here so the full table is in place before any component paints with this look; the
    // two theme entries take the flag's value at this moment.
    applyColours();
}

KRVLookAndFeel::~KRVLookAndFeel() = default;

void KRVLookAndFeel::applyColours()
{
    // Combo boxes, menus, tooltips, the message box and scroll bars stay dark in both themes.
    struct Entry { int id; juce::uint32 argb; };

    // Static and constexpr: none of these depends on the theme, so the table is built once.
    // withAlpha is constexpr, so it can be used inside it.
    static constexpr Entry fixed[] =
    {
        { juce::ComboBox::backgroundColourId,               Colours::cardFill },
        { juce::ComboBox::textColourId,                     Colours::cardValue },
        { juce::ComboBox::outlineColourId,                  Colours::transparent },
        { juce::ComboBox::arrowColourId,                    Colours::cardLabel },
        { juce::ComboBox::buttonColourId,                   Colours::cardFill },
        { juce::PopupMenu::backgroundColourId,              Colours::menuFill },
        { juce::PopupMenu::textColourId,                    Colours::cardValue },
        { juce::PopupMenu::highlightedBackgroundColourId,   Colours::withAlpha (Colours::accent, 0x38) },
        { juce::PopupMenu::highlightedTextColourId,         Colours::accentLight },
        { juce::PopupMenu::headerTextColourId,              Colours::accent },
        { juce::Slider::textBoxBackgroundColourId,          Colours::transparent },
        { juce::Slider::textBoxOutlineColourId,             Colours::transparent },
        { juce::Slider::thumbColourId,                      Colours::accent },
        { juce::TooltipWindow::backgroundColourId,          Colours::menuFill },
        { juce::TooltipWindow::textColourId,                Colours::cardValue },
        { juce::TooltipWindow::outlineColourId,             Colours::cardOutline },
        { juce::AlertWindow::backgroundColourId,            Colours::menuFill },
        { juce::AlertWindow::textColourId,                  Colours::cardValue },
        { juce::AlertWindow::outlineColourId,               Colours::cardOutline },
        { juce::ScrollBar::thumbColourId,                   Colours::scrollThumb },
        { juce::ScrollBar::trackColourId,                   Colours::transparent },
    };

    for (const auto& entry : fixed)
        setColour (entry.id, juce::Colour (entry.argb));

    // The two entries that follow the theme.
    const auto secondary = Colours::secondaryText();
    // These two read darkTheme on every call, so calling applyColours again after the flag changes
    // is what switches them.
    setColour (juce::Slider::textBoxTextColourId, secondary);
    setColour (juce::Label::textColourId, secondary);
}

juce::Font KRVLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text is 42% of the button height, capped at 18: a 30 px button gives 12.6, and a 50 px
    // button would give 21 but gets 18.
    return Fonts::semiBold (juce::jmin ((float) buttonHeight * 0.42f, 18.0f)).withExtraKerningFactor (0.08f);
}

juce::Font KRVLookAndFeel::getPopupMenuFont()
{
    return Fonts::regular (19.5f);
}

juce::Font KRVLookAndFeel::getLabelFont (juce::Label& label)
{
    // A slider's text box is a label whose parent is the slider.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return Fonts::semiBold (24.0f);

    // Any other label keeps the font it was given with setFont.
    return label.getFont();
}

//==============================================================================
namespace
{
    // The gap between a tip's edge and its text, used by both getTooltipBounds and drawTooltip so
    // the measured size and the drawn text agree.
    constexpr int tipPaddingX = 12, tipPaddingY = 7;

    juce::TextLayout layoutTip (const juce::String& text, juce::Colour colour, float maxWidth)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::topLeft);
        s.append (text, Fonts::regular (14.0f), colour);

        juce::TextLayout layout;
        // The floor of 40 keeps the wrap width positive even when the window is tiny.
        layout.createLayout (s, juce::jmax (maxWidth, 40.0f));
        return layout;
    }

    /** The widest a tip may be: the window less a margin, never narrower than a short line. */
    float maxTipWidth (juce::Rectangle<int> parentArea)
    {
        // A 400 px area gives 400 - 8 - 24 = 368; a 100 px area would give 68, so it gets 120.
        return (float) juce::jmax (120, parentArea.getWidth() - 8 - 2 * tipPaddingX);
    }
}

juce::Rectangle<int> KRVLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    // The colour plays no part in the size, so black is only a placeholder for measuring.
    const auto layout = layoutTip (tipText, juce::Colours::black, maxTipWidth (parentArea));
    // The width is the text rounded up, plus padding on both sides, plus 1. For text 100.3 wide
    // that is 101 + 24 + 1 = 126, and drawTooltip then wraps at 126 - 24 = 102, no narrower than
    // the measured text.
    const auto w = (int) std::ceil (layout.getWidth()) + 2 * tipPaddingX + 1;
    const auto h = (int) std::ceil (layout.getHeight()) + 2 * tipPaddingY;

    // The tip goes left of the cursor when the cursor is in the right half of the area, otherwise
    // 24 px to its right. It goes above when the cursor is in the lower half, otherwise 6 px
    // below. constrainedWithin then moves the tip, or shrinks it, so it stays inside parentArea.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6)  : screenPos.y + 6,
                                 w, h)
               .constrainedWithin (parentArea);
}

void KRVLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Inset by half the 1 px stroke, so the outline lies inside the filled shape.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);

    // Laid out again at the width the bounds were made for, so the lines break the same way.
    const auto textWidth = (float) (width - 2 * tipPaddingX);
    layoutTip (text, findColour (juce::TooltipWindow::textColourId), textWidth)
        .draw (g, { (float) tipPaddingX, (float) tipPaddingY, textWidth, (float) (height - 2 * tipPaddingY) });
}

//==============================================================================
juce::Font KRVLookAndFeel::getAlertWindowTitleFont()     { return Fonts::bold (17.0f); }
// AlertWindow asks for these fonts when it lays out its title, its message and its buttons.
juce::Font KRVLookAndFeel::getAlertWindowMessageFont()   { return Fonts::regular (15.0f); }
juce::Font KRVLookAndFeel::getAlertWindowFont()          { return Fonts::regular (14.0f); }

void KRVLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    // The text rectangle is worked out below instead of using textArea.
    juce::ignoreUnused (textArea);
    const auto bounds = alert.getLocalBounds().toFloat();

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.6f), 6.0f, 1.2f);

    // The icon sits whole inside the box: an accent disc with the letter cut in dark ink.
    auto iconSpace = 0;

    // A NoIcon box draws no disc, and its text starts at the left edge.
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto icon = getAlertIconArea();
        g.setColour (juce::Colour (Colours::accent));
        g.fillEllipse (icon);

        // WarningIcon gets "!" and QuestionIcon gets "?"; any other type, InfoIcon included, gets
        // "i".
        const auto letter = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon ? "!"
                          : alert.getAlertType() == juce::MessageBoxIconType::QuestionIcon ? "?" : "i";
        g.setColour (juce::Colour (Colours::accentInk));
        g.setFont (Fonts::bold (26.0f));
        g.drawText (letter, icon, juce::Justification::centred, false);
        iconSpace = 80;     // the room the alert window leaves for an icon (LookAndFeel_V4's width)
    }

    // The title and the message, laid out by the alert window with the fonts above.
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 px down and runs from iconSpace to the right edge, leaving the button
    // height plus 20 px at the bottom. A 300 px box whose buttons are 28 px high gets 252 px of
    // text height.
    textLayout.draw (g, juce::Rectangle<int> (iconSpace, 30, alert.getWidth() - iconSpace,
                                              alert.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

void KRVLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // A 4 px margin on every side; the radius is half the smaller side. An 80 x 60 area gives w
    // 72, h 52, r 26, and the centre sits at (x + 40, y + 30).
    const auto w  = (float) juce::jmax (width - 8, 0);
    const auto h  = (float) juce::jmax (height - 8, 0);
    const auto r  = juce::jmin (w, h) * 0.5f;
    const auto cx = (float) x + 4.0f + w * 0.5f;
    const auto cy = (float) y + 4.0f + h * 0.5f;

    const auto pointAt = [cx, cy] (float radius, float angle)
    {
        // Angles run clockwise from twelve o'clock: sin gives x, and minus cos gives y because y
        // points down. An angle of 0 is straight up.
        return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
    };

    // sliderPos runs 0..1 and is mapped linearly, so 0.5 lands halfway between the start and end
    // angles.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Scale: eleven ticks; the colour is read from the flag at draw time, so a theme switch shows
    // on the next repaint even before the colour table is set again.
    g.setColour (juce::Colour (darkTheme ? Colours::knobTicksDark : Colours::knobTicksLight));

    // i from 0 to 10 inclusive gives the eleven ticks, the first at the start angle and the last
    // at the end angle.
    for (int i = 0; i <= 10; ++i)
    {
        const auto theta = rotaryStartAngle + ((float) i / 10.0f) * (rotaryEndAngle - rotaryStartAngle);
        g.drawLine (juce::Line<float> (pointAt (0.92f * r, theta), pointAt (1.05f * r, theta)), 1.4f);
    }

    // k is the face radius and f a slightly smaller one for the body and its shadow. With r 26, k
    // is about 22.6 and f about 21.6.
    const auto k = 0.87f * r;
    const auto f = 0.957f * k;

    const auto disc = [&g] (float centreX, float centreY, float diameter, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (centreX - diameter * 0.5f, centreY - diameter * 0.5f, diameter, diameter);
    };

    // The shadow is offset down and to the right. It is two translucent discs, each a little
    // larger than the body, the outer one fainter.
    const auto shadowX = cx + 0.03f * f;
    const auto shadowY = cy + 0.05f * f;
    disc (shadowX, shadowY, 2.0f * 1.045f * f,  juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 13));
    disc (shadowX, shadowY, 2.0f * 1.0225f * f, juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 33));
    disc (cx, cy, 1.96f * f, juce::Colour (Colours::knobBody));

    // Static, so the image is decoded once on the first draw and shared by every knob. If decoding
    // fails, isValid skips the face and only the plain body disc shows.
    static const juce::Image face = juce::ImageCache::getFromMemory (BinaryData::knob_face_satin_png,
                                                                     BinaryData::knob_face_satin_pngSize);
    if (face.isValid())
    {
        const auto left = (int) (cx - k);
        const auto top  = (int) (cy - k);
        // The image is scaled into a square of side 2k centred on the knob; the int casts
        // truncate.
        const auto side = (int) (2.0f * k);
        g.drawImage (face, left, top, side, side, 0, 0, face.getWidth(), face.getHeight());
    }

    juce::Path pointer;
    pointer.startNewSubPath (pointAt (0.83f * 0.18f * k, angle));
    pointer.lineTo (pointAt (0.83f * 0.86f * k, angle));
    g.setColour (juce::Colour (Colours::accent));
    // The pointer is 10% of r thick but at least 2.4: r 26 gives 2.6, and r 20 gives 2.4.
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (0.1f * r, 2.4f),
                                                 juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

} // namespace krv
