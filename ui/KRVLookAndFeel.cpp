#include "KRVLookAndFeel.h"

#include <BinaryData.h>

namespace krv
{

bool darkTheme = false;

KRVLookAndFeel::KRVLookAndFeel()
    : typefaceCache (Fonts::getTypefaceCache())
{
    applyColours();
}

KRVLookAndFeel::~KRVLookAndFeel() = default;

void KRVLookAndFeel::applyColours()
{
    const auto secondary = Colours::secondaryText();

    setColour (juce::ComboBox::backgroundColourId,               juce::Colour (0xff161513));
    setColour (juce::ComboBox::textColourId,                     juce::Colour (0xffe9dac2));
    setColour (juce::ComboBox::outlineColourId,                  juce::Colour (0x00000000));
    setColour (juce::ComboBox::arrowColourId,                    juce::Colour (0xff8a8074));
    setColour (juce::ComboBox::buttonColourId,                   juce::Colour (0xff161513));
    setColour (juce::PopupMenu::backgroundColourId,              juce::Colour (0xff232220));
    setColour (juce::PopupMenu::textColourId,                    juce::Colour (0xffe9dac2));
    setColour (juce::PopupMenu::highlightedBackgroundColourId,   juce::Colour (0x38dc9636));
    setColour (juce::PopupMenu::highlightedTextColourId,         juce::Colour (0xffe8b55b));
    setColour (juce::PopupMenu::headerTextColourId,              juce::Colour (0xffdc9636));
    setColour (juce::Slider::textBoxTextColourId,                secondary);
    setColour (juce::Slider::textBoxBackgroundColourId,          juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxOutlineColourId,             juce::Colour (0x00000000));
    setColour (juce::Slider::thumbColourId,                      juce::Colour (0xffdc9636));
    setColour (juce::Label::textColourId,                        secondary);
}

juce::Font KRVLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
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

    return label.getFont();
}

void KRVLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto w  = (float) juce::jmax (width - 8, 0);
    const auto h  = (float) juce::jmax (height - 8, 0);
    const auto r  = juce::jmin (w, h) * 0.5f;
    const auto cx = (float) x + 4.0f + w * 0.5f;
    const auto cy = (float) y + 4.0f + h * 0.5f;

    const auto pointAt = [cx, cy] (float radius, float angle)
    {
        return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
    };

    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Scale: eleven ticks; the colour is read from the flag at draw time, so a theme switch shows
    // on the next repaint even before the colour table is set again.
    g.setColour (juce::Colour (darkTheme ? 0xd98a8478 : 0xd96b665c));

    for (int i = 0; i <= 10; ++i)
    {
        const auto theta = rotaryStartAngle + ((float) i / 10.0f) * (rotaryEndAngle - rotaryStartAngle);
        g.drawLine (juce::Line<float> (pointAt (0.92f * r, theta), pointAt (1.05f * r, theta)), 1.4f);
    }

    const auto k = 0.87f * r;
    const auto f = 0.957f * k;

    const auto disc = [&g] (float centreX, float centreY, float diameter, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (centreX - diameter * 0.5f, centreY - diameter * 0.5f, diameter, diameter);
    };

    const auto shadowX = cx + 0.03f * f;
    const auto shadowY = cy + 0.05f * f;
    disc (shadowX, shadowY, 2.0f * 1.045f * f,  juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 13));
    disc (shadowX, shadowY, 2.0f * 1.0225f * f, juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 33));
    disc (cx, cy, 1.96f * f, juce::Colour (0xffb4b0a8));

    static const juce::Image face = juce::ImageCache::getFromMemory (BinaryData::knob_face_satin_png,
                                                                     BinaryData::knob_face_satin_pngSize);
    if (face.isValid())
    {
        const auto left = (int) (cx - k);
        const auto top  = (int) (cy - k);
        const auto side = (int) (2.0f * k);
        g.drawImage (face, left, top, side, side, 0, 0, face.getWidth(), face.getHeight());
    }

    juce::Path pointer;
    pointer.startNewSubPath (pointAt (0.83f * 0.18f * k, angle));
    pointer.lineTo (pointAt (0.83f * 0.86f * k, angle));
    g.setColour (juce::Colour (0xffdc9636));
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (0.1f * r, 2.4f),
                                                 juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

} // namespace krv
