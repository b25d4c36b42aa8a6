#pragma once

// The settings overlay that the editor's gear button opens: a dark panel over the editor's content
// with a column of section tabs (DISPLAY, MIDI, HELP, ABOUT) and the controls of the chosen section.
// The panel stores no setting: every control calls a callback that the editor assigns, and the
// editor keeps the toggles in step with the processor through the setters below.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zabo
{

class SettingsPanel : public juce::Component
{
public:
    enum class Section
    {
        display = 0,
        midi    = 1,
        help    = 2,
        about   = 3
    };

    /** Builds the panel of this build: with the MIDI section in the standalone program, without
        it in the plug-in. */
    SettingsPanel();

    /** Builds the panel with or without the MIDI section, whatever the build. */
    explicit SettingsPanel (bool withMidiSection);

    ~SettingsPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    /** Shows one section; the MIDI section only where the panel has one. */
    void showSection (Section section);

    /** Sets the colours and link fonts and repaints. The palette is the same in both themes. */
    void applyColours();

    // The toggles that show the current settings. Each sets toggle states without notification,
    // so no callback fires.
    void setAppearanceButtons (bool dark);
    void setPanelScaleButtons (float scale);
    void setTooltipsButtons (bool enabled);
    void setDragOctaveButtons (int index);

    /** Whether this panel carries the MIDI section (the standalone program's panel does). */
    bool hasMidiSection() const noexcept   { return withMidi; }

    /** Points the three HELP links at these addresses. An empty address leaves its link disabled,
        with a tooltip that says no address was set. The constructor passes the build's addresses. */
    void setLinkAddresses (const juce::String& site, const juce::String& supportMail, const juce::String& manual);

    /** The about text for a build date such as "Mar 21 2025". */
    static juce::String aboutTextFor (const juce::String& buildDate);

    /** The build date this program carries, as "Mar 21 2025" (no padding of the day). */
    static juce::String buildDate();

    /** "Mar 01 2025" or "Mar  1 2025" written as "Mar 1 2025"; other text passes with its spaces
        collapsed. */
    static juce::String normaliseBuildDate (const juce::String& date);

    std::function<void()> onClose;
    std::function<void (bool)> onDarkModeChange;
    std::function<void (float)> onPanelScaleChange;
    std::function<void (bool)> onFollowProjectChange;
    std::function<void (int)> onDragOctaveChange;
    std::function<void (bool)> onTooltipsChange;

    Section currentSection = Section::display;

    juce::TextButton closeButton;
    juce::TextButton displayTab, midiTab, helpTab, aboutTab;

    juce::Label displayTitle;
    juce::Label panelSizeLabel;
    std::vector<std::unique_ptr<juce::TextButton>> sizeButtons;
    juce::Label appearanceLabel;
    juce::TextButton lightButton, darkButton;
    juce::Label playbackLabel;
    juce::Label playbackText;
    juce::TextButton followProjectButton;
    juce::Label tooltipsLabel;
    juce::TextButton tooltipsOnButton, tooltipsOffButton;

    juce::Label midiTitle;
    juce::Label dragOctaveLabel;
    juce::Label dragOctaveText;
    std::vector<std::unique_ptr<juce::TextButton>> octaveButtons;

    juce::Label helpTitle;
    juce::Label helpText;
    juce::HyperlinkButton siteLink, supportLink, manualLink;

    juce::Label aboutTitle;
    juce::Label aboutText;

    juce::Rectangle<int> panelArea;

    static void styleTitle (juce::Label& label, const juce::String& text);
    static void styleRowLabel (juce::Label& label, const juce::String& text);
    static void styleTabButton (juce::Button& button);

private:
    const bool withMidi;

    /** The tabs the column shows, in tab order. */
    std::vector<juce::TextButton*> shownTabs();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};

} // namespace zabo
