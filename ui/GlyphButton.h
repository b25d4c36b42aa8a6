#pragma once

// The editor's small icon buttons: previous and next roll, save this roll, saved rolls, forget the
// dropped file, follow project and mute. They only paint; JUCE's Button handles the clicks.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zabo
{

class GlyphButton : public juce::Button
{
public:
    enum Kind
    {
        previousRoll = 0,
        nextRoll     = 1,
        saveRoll     = 2,
        savedRolls   = 3,
        forgetFile   = 4,
        followProject = 5,
        mute         = 6
    };

    explicit GlyphButton (int kind);
    ~GlyphButton() override;

    /** Switches the on look (kinds 2, 5 and 6); repaints only on a change. */
    void setLit (bool shouldBeLit);
    /** Lets the idle colour follow the theme; repaints only on a change. */
    void setThemedInk();

    /** The tooltip a kind starts with. */
    static juce::String tooltipForKind (int kind);

    /** The colour of the icon for the current state (enabled, hovered or pressed), and the colour
        of the lit parts (kinds 2, 5, 6). */
    juce::Colour getInkColour (bool highlighted, bool down) const;
    juce::Colour getLitColour (bool highlighted, bool down) const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int kind;
    bool lit = false;
    bool themedInk = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlyphButton)
};

} // namespace zabo
