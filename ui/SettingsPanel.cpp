/*
 * Builds the settings overlay: a centred 560×494 panel with a tab column and four sections
 * (DISPLAY, MIDI, HELP, ABOUT). MIDI exists only when the panel is built with `withMidi`. Every
 * section's components are created once in the constructor. `showSection` only switches their
 * visibility and the tab states, and `resized` lays them all out, visible or not. Radio toggles
 * pass a change to the `on…` callbacks only when their button ends up on. The `set…Buttons`
 * methods update the buttons quietly, so bringing them into line with the stored settings never
 * fires those callbacks. Callbacks are wired after construction, so `visibilityChanged` settles
 * the Playback row again each time the overlay opens.
 */
#include "SettingsPanel.h"
#include "ui/KRVLookAndFeel.h"

#include "processor/PanelScales.h"

#include "ui/BuildInfo.h"
#include "ui/Fonts.h"

#include <cmath>

#ifndef ZABO_STANDALONE_BUILD
 // Without a definition, the default constructor builds the panel with the MIDI section.
 #define ZABO_STANDALONE_BUILD 1
#endif

namespace zabo
{

namespace
{
    // The panel's palette: the same in the light and the dark theme.
    constexpr juce::uint32 overlayBlack   = krv::Colours::black;
    // Alpha for the black wash that dims the editor behind the panel.
    constexpr juce::uint8  overlayAlpha   = 140;
    constexpr juce::uint32 panelFill      = krv::Colours::cardFill;
    constexpr juce::uint32 panelOutline   = krv::Colours::cardOutline;
    constexpr juce::uint32 dividerColour  = krv::Colours::divider;
    constexpr juce::uint32 accent         = krv::Colours::accent;
    constexpr juce::uint32 titleText      = krv::Colours::cardValue;
    constexpr juce::uint32 rowText        = krv::Colours::cardLabel;
    constexpr juce::uint32 buttonOff      = krv::Colours::buttonOff;
    constexpr juce::uint32 buttonOn       = krv::Colours::buttonOn;
    constexpr juce::uint32 buttonTextOn   = krv::Colours::accentLight;
    constexpr juce::uint32 transparent    = krv::Colours::transparent;

    constexpr int panelWidth  = 560;
    constexpr int panelHeight = 494;

    // Each setting row has its own radio group id, so turning a button on only turns off the
    // others in its row, never those in another row.
    constexpr int tabGroup        = 9000;
    constexpr int appearanceGroup = 9001;
    constexpr int sizeGroup       = 9002;
    constexpr int octaveGroup     = 9003;
    constexpr int tooltipsGroup   = 9004;

    const char* const playbackExplanation =
        "On, your DAW's play button starts the preview and it plays in time with your project. "
        "Off, only PREVIEW starts it and it runs on its own. It follows your tempo either way.";

    const char* const dragOctaveExplanation =
        "The octave a dragged clip lands at in your DAW. This is separate from OCTAVE, which sets what "
        "you hear: the preview is a bass sample and sits low, while the synth you are sending the clip "
        "to usually wants it higher. Set it to the same octave as OCTAVE and the two agree again.\n\n"
        "The whole line moves together, so what lands is always what is on the pattern display, just "
        "higher or lower.";

    // Shown in the HELP section's text label.
    const char* const helpExplanation =
        "Press ZABO for a new bassline. PREVIEW plays it. When one sounds right, drag it into your DAW "
        "from DRAG MIDI OUT, or straight off the pattern display itself.\n\n"
        "DENSITY sets how many notes per bar. LENGTH randomly stretches them. SLIDE glides a note into "
        "the one before it. SWING shuffles the offbeats.\n\n"
        "KEY and SCALE set the notes. OCTAVE is where the line sits, RANGE is how far it reaches.\n\n"
        "The SEED in the header reproduces a bassline exactly. Turning a knob edits the line on screen; "
        "only ZABO rolls a new one.\n\n"
        "Spacebar starts and stops the preview while this window is focused. Click back on your DAW to "
        "give the spacebar back to its transport.";

    /** A toggle of a radio group reports only when it is the one that ends up on: JUCE also sends a
        click to the button that a radio group turns off, and that one must stay silent. */
    template <typename Callback, typename... Args>
    void reportIfOn (const juce::Button& button, const Callback& callback, Args... args)
    {
        // Also skips the call when no callback is wired, so an unwired setting only changes its
        // own button.
        if (button.getToggleState() && callback != nullptr)
        {
            // The arguments are taken by value, so they stay valid even if the callback reassigns
            // panel members.
            auto call = callback;   // the callback may reassign the panel's members
            call (args...);
        }
    }

    void styleSettingButton (juce::Button& button)
    {
        krv::setTextButtonColours (button, juce::Colour (buttonOff), juce::Colour (buttonOn),
                                   juce::Colour (rowText), juce::Colour (buttonTextOn));
    }

    void makeToggle (juce::Button& button, int radioGroup)
    {
        button.setClickingTogglesState (true);
        button.setWantsKeyboardFocus (false);

        // Group 0 means a standalone on/off switch, as used for the follow-project button.
        if (radioGroup != 0)
            button.setRadioGroupId (radioGroup);
    }

    /** The address without its scheme ("https://example.org" shows as "example.org"). */
    juce::String withoutScheme (const juce::String& address)
    {
        // Keeps only what follows the first "://"; an address without a scheme comes back
        // unchanged.
        return address.contains ("://") ? address.fromFirstOccurrenceOf ("://", false, false) : address;
    }
}

//==============================================================================
juce::String SettingsPanel::buildDate()
{
    return normaliseBuildDate (BuildInfo::buildDate());
}

juce::String SettingsPanel::normaliseBuildDate (const juce::String& date)
{
    // "Mar 21 2025", "Mar 01 2025" and the compiler's "Mar  1 2025" all read "Mon D YYYY".
    auto parts = juce::StringArray::fromTokens (date, " ", {});
    parts.removeEmptyStrings();

    // Only the middle of exactly three tokens is touched, and only if it is all digits.
    // `getIntValue` drops a leading zero, so "01" becomes "1". Any other shape is just rejoined
    // with single spaces.
    if (parts.size() == 3 && parts[1].containsOnly ("0123456789"))
        parts.set (1, juce::String (parts[1].getIntValue()));

    return parts.joinIntoString (" ");
}

juce::String SettingsPanel::aboutTextFor (const juce::String& date)
{
    // The lines are the name, a description, the version, the build date, and a closing line, with
    // blank lines between the groups.
    return juce::String ("ZABO") + "\n" + "Bassline MIDI generator" + "\n\n"
         + "Version " + BuildInfo::version() + "\n"
         + "Built " + date + "\n\n"
         + "Korvane";
}

//==============================================================================
SettingsPanel::SettingsPanel()
    : SettingsPanel (ZABO_STANDALONE_BUILD != 0)
{
}

SettingsPanel::SettingsPanel (bool withMidiSection)
    : withMidi (withMidiSection)
{
    // 1. Components and their texts.
    closeButton.setButtonText ("X");
    displayTab.setButtonText ("DISPLAY");
    midiTab.setButtonText ("MIDI");
    helpTab.setButtonText ("HELP");
    aboutTab.setButtonText ("ABOUT");
    lightButton.setButtonText ("LIGHT");
    darkButton.setButtonText ("DARK");
    followProjectButton.setButtonText ("FOLLOW PROJECT");
    tooltipsOnButton.setButtonText ("ON");
    tooltipsOffButton.setButtonText ("OFF");
    setInterceptsMouseClicks (true, true);

    // 2. Close.
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
        {
            auto close = onClose;
            close();
        }
    };
    addAndMakeVisible (closeButton);

    // 3. Tabs.
    const std::pair<juce::TextButton*, Section> tabs[] = {
        { &displayTab, Section::display }, { &midiTab, Section::midi },
        { &helpTab, Section::help },       { &aboutTab, Section::about } };

    // Radio groups also click the tab being turned off, so only the tab that is now on switches
    // the section. The init-captures copy the structured bindings, which a C++17 lambda cannot
    // capture directly.
    for (auto [tab, section] : tabs)
        tab->onClick = [this, tab = tab, section = section]
        {
            if (tab->getToggleState())
                showSection (section);
        };

    // Only shown tabs are styled and added, so without a MIDI section the MIDI tab never becomes a
    // child.
    for (auto* tab : shownTabs())
    {
        styleTabButton (*tab);
        addAndMakeVisible (*tab);
    }

    // 4. DISPLAY.
    styleTitle (displayTitle, "DISPLAY");
    styleRowLabel (appearanceLabel, "Appearance");
    addAndMakeVisible (displayTitle);
    addAndMakeVisible (appearanceLabel);

    makeToggle (lightButton, appearanceGroup);
    makeToggle (darkButton, appearanceGroup);
    // Light reports false and dark reports true, which is the value `setAppearanceButtons` takes.
    lightButton.onClick = [this] { reportIfOn (lightButton, onDarkModeChange, false); };
    darkButton.onClick  = [this] { reportIfOn (darkButton, onDarkModeChange, true); };
    addAndMakeVisible (lightButton);
    addAndMakeVisible (darkButton);

    styleRowLabel (tooltipsLabel, "Tooltips");
    addAndMakeVisible (tooltipsLabel);
    makeToggle (tooltipsOnButton, tooltipsGroup);
    makeToggle (tooltipsOffButton, tooltipsGroup);
    tooltipsOnButton.onClick  = [this] { reportIfOn (tooltipsOnButton, onTooltipsChange, true); };
    tooltipsOffButton.onClick = [this] { reportIfOn (tooltipsOffButton, onTooltipsChange, false); };
    addAndMakeVisible (tooltipsOnButton);
    addAndMakeVisible (tooltipsOffButton);

    styleRowLabel (panelSizeLabel, "Panel size");
    addAndMakeVisible (panelSizeLabel);

    for (const auto scale : panelScales)
    {
        // Each label is the scale as a whole percentage: 1.25 reads "125%".
        auto button = std::make_unique<juce::TextButton> (juce::String (juce::roundToInt (scale * 100.0f)) + "%");
        makeToggle (*button, sizeGroup);
        button->onClick = [this, b = button.get(), scale = scale] { reportIfOn (*b, onPanelScaleChange, scale); };
        addAndMakeVisible (*button);
        sizeButtons.push_back (std::move (button));
    }

    styleRowLabel (playbackLabel, "Playback");
    styleRowLabel (playbackText, playbackExplanation);
    playbackText.setJustificationType (juce::Justification::topLeft);
    // A lone switch: both on and off are reported, with no radio group.
    makeToggle (followProjectButton, 0);
    followProjectButton.onClick = [this]
    {
        if (onFollowProjectChange != nullptr)
        {
            auto report = onFollowProjectChange;
            report (followProjectButton.getToggleState());
        }
    };
    addAndMakeVisible (playbackLabel);
    addAndMakeVisible (playbackText);
    addAndMakeVisible (followProjectButton);

    // 5. MIDI.
    styleTitle (midiTitle, "MIDI");
    styleRowLabel (dragOctaveLabel, "Drag octave");
    styleRowLabel (dragOctaveText, dragOctaveExplanation);
    dragOctaveText.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (midiTitle);
    addAndMakeVisible (dragOctaveLabel);
    addAndMakeVisible (dragOctaveText);

    // Four buttons labelled C2 to C5. The callback gets the index 0 to 3, not the octave number,
    // which matches `setDragOctaveButtons`.
    for (int i = 0; i < 4; ++i)
    {
        auto button = std::make_unique<juce::TextButton> ("C" + juce::String (i + 2));
        makeToggle (*button, octaveGroup);
        button->onClick = [this, b = button.get(), i] { reportIfOn (*b, onDragOctaveChange, i); };
        addAndMakeVisible (*button);
        octaveButtons.push_back (std::move (button));
    }

    // 6. HELP.
    styleTitle (helpTitle, "HELP");
    styleRowLabel (helpText, helpExplanation);
    helpText.setJustificationType (juce::Justification::topLeft);
    // The addresses come from the build settings. None is built in: a build without an address
    // shows its link disabled, with a tooltip that says why.
    setLinkAddresses (BuildInfo::websiteUrl(), BuildInfo::supportEmail(), BuildInfo::manualUrl());
    addAndMakeVisible (helpTitle);
    addAndMakeVisible (helpText);
    addAndMakeVisible (siteLink);
    addAndMakeVisible (supportLink);
    addAndMakeVisible (manualLink);

    // 7. ABOUT.
    styleTitle (aboutTitle, "ABOUT");
    // The build date is read and normalised once, when the panel is made.
    styleRowLabel (aboutText, aboutTextFor (buildDate()));
    aboutText.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (aboutTitle);
    addAndMakeVisible (aboutText);

    // 8. Keyboard focus stays with the editor, so the space key keeps reaching it.
    for (juce::Button* b : std::initializer_list<juce::Button*> { &closeButton, &lightButton, &darkButton,
                                                                 &tooltipsOnButton, &tooltipsOffButton,
                                                                 &siteLink, &supportLink, &manualLink })
        b->setWantsKeyboardFocus (false);

    // 9. and 10.
    applyColours();
    // Starts on DISPLAY, which also hides every other section's components.
    showSection (Section::display);
}

SettingsPanel::~SettingsPanel() = default;

//==============================================================================
void SettingsPanel::setLinkAddresses (const juce::String& site, const juce::String& supportMail,
                                      const juce::String& manual)
{
    const auto setLink = [] (juce::HyperlinkButton& link, const juce::String& text, const juce::String& address,
                             const juce::String& missing)
    {
        link.setButtonText (text);
        link.setURL (juce::URL (address));   // also makes the address the tooltip
        // A link without an address is disabled, so it cannot be clicked.
        link.setEnabled (address.isNotEmpty());

        // Replaces the tooltip that `setURL` filled with the empty address by the reason there is
        // none.
        if (address.isEmpty())
            link.setTooltip (missing);
    };

    const auto site_ = site.trim();
    const auto mail = supportMail.trim();
    // A plain address gets "mailto:" added. One that already starts with it, in any case, is kept
    // as it is, and an empty one stays empty, which disables its link.
    const auto mailAddress = mail.isEmpty() || mail.startsWithIgnoreCase ("mailto:") ? mail : "mailto:" + mail;

    // The site link shows its own address without the scheme, or "Web site" when there is none.
    setLink (siteLink, site_.isNotEmpty() ? withoutScheme (site_) : juce::String ("Web site"), site_,
             "No web site address was set when this program was built");
    setLink (supportLink, "Email support", mailAddress,
             "No support mail address was set when this program was built");
    setLink (manualLink, "Download the ZABO User Manual (PDF)", manual.trim(),
             "No user manual address was set when this program was built");
}

//==============================================================================
std::vector<juce::TextButton*> SettingsPanel::shownTabs()
{
    // The order here is the top-to-bottom order that `resized` gives the tab column.
    if (withMidi)
        return { &displayTab, &midiTab, &helpTab, &aboutTab };

    return { &displayTab, &helpTab, &aboutTab };
}

void SettingsPanel::styleTitle (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (krv::Fonts::bold (20.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (titleText));
}

void SettingsPanel::styleRowLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (krv::Fonts::regular (14.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (rowText));
}

void SettingsPanel::styleTabButton (juce::Button& button)
{
    // Tabs share one radio group, so exactly one is on after a click.
    button.setClickingTogglesState (true);
    button.setRadioGroupId (tabGroup);
    button.setWantsKeyboardFocus (false);
    krv::setTextButtonColours (button, juce::Colour (transparent), juce::Colour (buttonOn),
                               juce::Colour (rowText), juce::Colour (buttonTextOn));
}

// Sets the fixed palette again on every styled component and repaints; the colours are the same in
// both themes.
void SettingsPanel::applyColours()
{
    for (auto* tab : shownTabs())
        styleTabButton (*tab);

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (transparent));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (titleText));

    for (auto* title : { &displayTitle, &midiTitle, &helpTitle, &aboutTitle })
        title->setColour (juce::Label::textColourId, juce::Colour (titleText));

    for (auto* label : { &appearanceLabel, &helpText, &aboutText, &playbackLabel, &playbackText,
                         &dragOctaveLabel, &dragOctaveText, &tooltipsLabel })
        label->setColour (juce::Label::textColourId, juce::Colour (rowText));

    for (auto& b : sizeButtons)
        styleSettingButton (*b);

    for (auto& b : octaveButtons)
        styleSettingButton (*b);

    for (auto* b : { &lightButton, &darkButton, &followProjectButton, &tooltipsOnButton, &tooltipsOffButton })
        styleSettingButton (*b);

    for (auto* link : { &siteLink, &supportLink, &manualLink })
    {
        link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (accent));
        // Links use the accent colour and left-aligned text, like the row labels they sit beneath.
        link->setFont (krv::Fonts::semiBold (14.0f), false, juce::Justification::centredLeft);
    }

    repaint();
}

//==============================================================================
void SettingsPanel::showSection (Section section)
{
    // The MIDI tab is never shown in that case, so the current section and the tab states stay as
    // they were.
    if (section == Section::midi && ! withMidi)
        return;   // the plug-in has no MIDI section

    currentSection = section;

    // Quiet changes, so setting the tab states does not re-enter their `onClick` handlers.
    displayTab.setToggleState (section == Section::display, juce::dontSendNotification);
    midiTab.setToggleState (section == Section::midi, juce::dontSendNotification);
    helpTab.setToggleState (section == Section::help, juce::dontSendNotification);
    aboutTab.setToggleState (section == Section::about, juce::dontSendNotification);

    const auto display = section == Section::display;
    const auto midi = section == Section::midi;
    const auto help = section == Section::help;
    const auto about = section == Section::about;

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &displayTitle, &appearanceLabel, &lightButton, &darkButton, &panelSizeLabel,
             &tooltipsLabel, &tooltipsOnButton, &tooltipsOffButton })
        c->setVisible (display);

    for (auto& b : sizeButtons)
        b->setVisible (display);

    // The Playback row belongs to the preview, which only the standalone program has; the editor
    // says so by wiring the switch's callback.
    const auto playback = display && onFollowProjectChange != nullptr;
    playbackLabel.setVisible (playback);
    playbackText.setVisible (playback);
    followProjectButton.setVisible (playback);

    midiTitle.setVisible (midi);
    dragOctaveLabel.setVisible (midi);
    dragOctaveText.setVisible (midi);

    for (auto& b : octaveButtons)
        b->setVisible (midi);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &helpTitle, &helpText, &siteLink, &supportLink, &manualLink })
        c->setVisible (help);

    aboutTitle.setVisible (about);
    aboutText.setVisible (about);

    repaint();
}

void SettingsPanel::visibilityChanged()
{
    // The editor wires the callbacks after it has built the panel, so the Playback row is settled
    // again each time the overlay opens.
    if (isVisible())
        showSection (currentSection);
}

//==============================================================================
void SettingsPanel::setAppearanceButtons (bool dark)
{
    lightButton.setToggleState (! dark, juce::dontSendNotification);
    darkButton.setToggleState (dark, juce::dontSendNotification);
}

void SettingsPanel::setPanelScaleButtons (float scale)
{
    // Matches within 0.001, to absorb float rounding. A scale not in `panelScales` leaves every
    // size button off. The loop stops at whichever list is shorter.
    for (size_t i = 0; i < sizeButtons.size() && i < std::size (panelScales); ++i)
        sizeButtons[i]->setToggleState (std::abs (panelScales[i] - scale) < 0.001f, juce::dontSendNotification);
}

void SettingsPanel::setTooltipsButtons (bool enabled)
{
    tooltipsOnButton.setToggleState (enabled, juce::dontSendNotification);
    tooltipsOffButton.setToggleState (! enabled, juce::dontSendNotification);
}

void SettingsPanel::setDragOctaveButtons (int index)
{
    // An index outside 0 to 3 leaves every octave button off.
    for (size_t i = 0; i < octaveButtons.size(); ++i)
        octaveButtons[i]->setToggleState ((int) i == index, juce::dontSendNotification);
}

//==============================================================================
void SettingsPanel::mouseDown (const juce::MouseEvent& e)
{
    // Nothing behind the overlay sees a click. One on the panel's empty parts does nothing; one
    // on the dimmed area (the gear that opened the panel lies there) closes it.
    if (panelArea.contains (e.getPosition()) || onClose == nullptr)
        return;

    auto close = onClose;
    close();
}

void SettingsPanel::paint (juce::Graphics& g)
{
    // Dims the whole editor, then the opaque panel is drawn on top.
    g.fillAll (juce::Colour (overlayBlack).withAlpha (overlayAlpha));

    const auto area = panelArea.toFloat();
    g.setColour (juce::Colour (panelFill));
    g.fillRoundedRectangle (area, 6.0f);

    g.setColour (juce::Colour (panelOutline));
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f,
                              juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f) },
                            6.0f, 1.2f);

    g.setColour (juce::Colour (dividerColour));
    // The vertical divider at x + 132 separates the tab column (x + 11 to x + 123) from the
    // content, which starts at x + 151.
    g.fillRect (juce::Rectangle<float> (area.getX() + 132.0f, area.getY() + 38.0f, 1.0f, area.getHeight() - 46.0f));

    g.setColour (juce::Colour (accent));
    g.setFont (krv::Fonts::bold (15.0f));
    g.drawText ("SETTINGS", juce::Rectangle<int> (panelArea.getX() + 16, panelArea.getY(), 200, 38),
                juce::Justification::centredLeft, true);
}

void SettingsPanel::resized()
{
    // Centred: an 800×600 editor gives px = 400 − 280 = 120 and py = 300 − 247 = 53.
    const auto px = getWidth() / 2 - panelWidth / 2;
    const auto py = getHeight() / 2 - panelHeight / 2;

    panelArea = { px, py, panelWidth, panelHeight };
    // The close button ends at px + 553, 7 px inside the panel's right edge.
    closeButton.setBounds (px + 521, py + 7, 32, 28);

    // Tabs are 34 px high with a 4 px gap, so four tabs take 152 px of the 452 px column.
    juce::Rectangle<int> column (px + 11, py + 41, 112, 452);

    for (auto* tab : shownTabs())
    {
        tab->setBounds (column.removeFromTop (34));
        column.removeFromTop (4);
    }

    // Content runs from px + 151 over 390 px to px + 541, inside the 560 px panel.
    const auto x = px + 151;
    const auto top = py + 49;

    for (auto* title : { &displayTitle, &midiTitle, &helpTitle, &aboutTitle })
        title->setBounds (x, top, 390, 28);

    // DISPLAY
    appearanceLabel.setBounds (x, top + 38, 390, 22);
    lightButton.setBounds (x, top + 66, 100, 38);
    // At px + 259, which is x + 108: an 8 px gap after the 100 px light button. The tooltips OFF
    // button uses the same spacing.
    darkButton.setBounds (px + 259, top + 66, 100, 38);
    panelSizeLabel.setBounds (x, top + 122, 390, 22);

    // Size buttons take 84 px each plus an 8 px gap, so four of them fill 368 of the row's 390 px.
    juce::Rectangle<int> sizeRow (x, top + 150, 390, 38);

    for (auto& b : sizeButtons)
    {
        b->setBounds (sizeRow.removeFromLeft (84));
        sizeRow.removeFromLeft (8);
    }

    tooltipsLabel.setBounds (x, top + 206, 390, 22);
    tooltipsOnButton.setBounds (x, top + 234, 100, 38);
    tooltipsOffButton.setBounds (px + 259, top + 234, 100, 38);
    playbackLabel.setBounds (x, top + 290, 390, 22);
    followProjectButton.setBounds (x, top + 318, 208, 38);
    // The explanation ends at top + 436, which is py + 485, inside the 494 px panel.
    playbackText.setBounds (x, top + 364, 390, 72);

    // MIDI
    dragOctaveLabel.setBounds (x, top + 38, 390, 22);

    // Octave buttons take 60 px each plus an 8 px gap, so the four take 264 px.
    juce::Rectangle<int> octaveRow (x, top + 66, 390, 38);

    for (auto& b : octaveButtons)
    {
        b->setBounds (octaveRow.removeFromLeft (60));
        octaveRow.removeFromLeft (8);
    }

    dragOctaveText.setBounds (x, top + 116, 390, 320);

    // HELP
    helpText.setBounds (x, top + 32, 390, 348);
    siteLink.setBounds (x, top + 380, 180, 26);
    // At px + 331, which is x + 180: directly after the 180 px site link on the same line.
    supportLink.setBounds (px + 331, top + 380, 160, 26);
    manualLink.setBounds (x, top + 410, 390, 26);

    // ABOUT
    aboutText.setBounds (x, top + 34, 390, 402);
}

} // namespace zabo
