#pragma once

// The maker's look-and-feel: a small colour table over JUCE's V4 look, the embedded fonts for text
// buttons, slider text boxes and popup menus, and the knob drawing. Also the process-wide theme flag.
// While one lives, the default look-and-feel answers every font from the embedded typefaces too
// (DefaultLookAndFeel), so JUCE's own widgets inside the window never look for a system font (only
// a letter the embedded faces lack is looked up, alone: FallbackFonts).

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DefaultLookAndFeel.h"
#include "ui/Fonts.h"

#include <memory>

namespace krv
{

/** Light (false, at process start) or dark. Written only by the editor's theme switch on the
    message thread, read by every painter whenever it paints. */
extern bool darkTheme;

/** Colours every painter of the editor shares. */
namespace Colours
{
    constexpr juce::uint32 accent          = 0xffdc9636;
    constexpr juce::uint32 accentLight     = 0xffe8b55b;
    constexpr juce::uint32 cardFill        = 0xff161513;
    constexpr juce::uint32 cardOutline     = 0xff433c34;
    constexpr juce::uint32 cardLabel       = 0xff8a8074;
    constexpr juce::uint32 cardValue       = 0xffe9dac2;
    constexpr juce::uint32 divider         = 0xff34302a;
    constexpr juce::uint32 secondaryDark   = 0xffb4ae9f;
    constexpr juce::uint32 secondaryLight  = 0xff656054;
    constexpr juce::uint32 panelDark       = 0xff1d1c1b;
    constexpr juce::uint32 panelLight      = 0xffcac7c0;
    constexpr juce::uint32 menuFill        = 0xff232220;   // popup menus, tooltips and the message box
    constexpr juce::uint32 accentInk       = 0xff1d1408;   // text on the accent (the roll button, badges)
    constexpr juce::uint32 scrollThumb     = 0x998a8074;   // a scroll bar's thumb on a card (card label colour)
    constexpr juce::uint32 inkDark         = 0xffefe9dc;   // the panel's own text, dark theme
    constexpr juce::uint32 inkLight        = 0xff211f1a;   // the panel's own text, light theme
    constexpr juce::uint32 trackDark       = 0xff2a2826;   // the panel's dividers and the VARY track, dark theme
    constexpr juce::uint32 trackLight      = 0xffaba691;   // the same, light theme
    constexpr juce::uint32 frameDark       = 0xff413f3d;   // frames drawn on the panel, dark theme
    constexpr juce::uint32 frameLight      = 0xff8e897f;   // the same, light theme
    constexpr juce::uint32 buttonOn        = 0xff433520;   // a toggle button's fill while it is on
    constexpr juce::uint32 buttonOff       = 0xff0d0c0b;   // the settings panel's buttons while off
    constexpr juce::uint32 knobTicksDark   = 0xd98a8478;   // a knob's scale ticks, dark theme
    constexpr juce::uint32 knobTicksLight  = 0xd96b665c;   // the same, light theme
    constexpr juce::uint32 knobBody        = 0xffb4b0a8;   // a knob's disc under its face image
    constexpr juce::uint32 black           = 0xff000000;
    constexpr juce::uint32 transparent     = 0x00000000;

    /** A table colour with another alpha (0..255). */
    constexpr juce::uint32 withAlpha (juce::uint32 colour, juce::uint32 alpha) noexcept
    {
        return (colour & 0x00ffffffu) | ((alpha & 0xffu) << 24);
    }

    /** Secondary text of the current theme. */
    inline juce::Colour secondaryText()    { return juce::Colour (darkTheme ? secondaryDark : secondaryLight); }
    /** The editor's panel background of the current theme. */
    inline juce::Colour panelBackground()  { return juce::Colour (darkTheme ? panelDark : panelLight); }
}

/** A text button's four colours: its fill while off and on, its text while off and on. */
inline void setTextButtonColours (juce::Button& button, juce::Colour fillOff, juce::Colour fillOn,
                                  juce::Colour textOff, juce::Colour textOn)
{
    button.setColour (juce::TextButton::buttonColourId, fillOff);
    button.setColour (juce::TextButton::buttonOnColourId, fillOn);
    button.setColour (juce::TextButton::textColourOffId, textOff);
    button.setColour (juce::TextButton::textColourOnId, textOn);
}

class KRVLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KRVLookAndFeel();
    ~KRVLookAndFeel() override;

    /** Sets the colour table, reading the theme flag for its two theme-dependent entries.
        Does not repaint; the caller does. */
    void applyColours();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;

    // Tooltips: the regular embedded face; a tip breaks only where its text does, unless it is
    // wider than the window.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The program's message box (an AlertWindow).
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    /** Where drawAlertBox puts the information icon of a box. */
    static juce::Rectangle<float> getAlertIconArea() noexcept   { return { 22.0f, 26.0f, 40.0f, 40.0f }; }
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    DefaultLookAndFeel::Holder defaultLookAndFeel;
    std::shared_ptr<Fonts::TypefaceCache> typefaceCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KRVLookAndFeel)
};

} // namespace krv
