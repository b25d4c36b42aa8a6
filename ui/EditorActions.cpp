// What the editor does when it is used: every callback the constructor hands to a child, the
// processor's change message, the keys, presses on the panel, the theme switch and the destructor.

#include "ui/ZaboAudioProcessorEditor.h"
#include "ui/InfoMessage.h"
#include "ui/KRVLookAndFeel.h"

namespace zabo
{

ZaboAudioProcessorEditor::~ZaboAudioProcessorEditor()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    processorRef.changeBroadcaster.removeChangeListener (this);

    // The roll store outlives the editor; its callback points into this editor and must not
    // survive it (a later save from anywhere would call into freed memory).
    processorRef.getRollStore().onChange = nullptr;

    // Every child hears of it, so none refers to lookAndFeel while the members are destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ZaboAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &processorRef.changeBroadcaster)
        return;

    followRestoredDisplaySettings();
    refreshFromProcessor();
}

bool ZaboAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && settingsPanel != nullptr && settingsPanel->isVisible())
    {
        onSettingsClose();
        return true;
    }

   #if ZABO_STANDALONE_BUILD
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        togglePreviewIfAudible();
        return true;
    }
   #else
    juce::ignoreUnused (key);    // the host's transport keeps every key
   #endif

    return false;
}

void ZaboAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

void ZaboAudioProcessorEditor::parentHierarchyChanged()
{
    if (isShowing())
        grabKeyboardFocus();
}

void ZaboAudioProcessorEditor::globalFocusChanged (juce::Component* focusedComponent)
{
   #if ZABO_STANDALONE_BUILD
    // The space key belongs to the editor. The system gives the window its focus some time after
    // the editor first took it (when the window is mapped, or activated with nothing focused
    // inside), and JUCE then hands it to the top-level window itself, which has no use for keys:
    // the editor takes it back. Until the editor has held it once, focus anywhere in its window
    // counts as such an arrival. Focus on another control or in another window is left where the
    // user put it.
    if (focusedComponent == nullptr || ! isShowing() || focusedComponent == this || isParentOf (focusedComponent))
    {
        startupFocusPending = startupFocusPending && ! hasKeyboardFocus (true);
        return;
    }

    auto* window = getTopLevelComponent();

    if (focusedComponent->getTopLevelComponent() != window)
        return;

    if (startupFocusPending || focusedComponent == window)
        grabKeyboardFocus();

    if (startupFocusPending)
        startupFocusPending = ! hasKeyboardFocus (true);
   #else
    juce::ignoreUnused (focusedComponent);    // in a host the keys belong to the host's transport
   #endif
}

//==============================================================================
void ZaboAudioProcessorEditor::setDarkMode (bool dark)
{
    processorRef.setDarkMode (dark);
    shownDarkMode = dark;
    krv::darkTheme = dark;
    lookAndFeel.applyColours();

    const juce::Colour secondary (dark ? krv::Colours::secondaryDark : krv::Colours::secondaryLight);

   #if ZABO_STANDALONE_BUILD
    for (auto* button : { &previewButton, &drumsButton })
        krv::setTextButtonColours (*button, juce::Colour (krv::Colours::cardFill), juce::Colour (krv::Colours::buttonOn),
                                   secondary, juce::Colour (krv::Colours::accentLight));
   #endif

    for (auto& knob : knobs)
    {
        knob->slider.setColour (juce::Slider::textBoxTextColourId, secondary);
        knob->caption.setColour (juce::Label::textColourId, secondary);
    }

    varySlider.setColour (juce::Slider::textBoxTextColourId, secondary);
    varySlider.setColour (juce::Slider::trackColourId, juce::Colour (krv::Colours::accent));
    varySlider.setColour (juce::Slider::backgroundColourId, juce::Colour (dark ? krv::Colours::trackDark : krv::Colours::trackLight));

    forgetButton.setThemedInk();

    if (settingsPanel != nullptr)
    {
        settingsPanel->setAppearanceButtons (dark);
        settingsPanel->applyColours();
    }

    if (rollBank != nullptr)
        rollBank->applyCloseButtonColours();

    repaint();
}

//==============================================================================
void ZaboAudioProcessorEditor::onRollClicked()
{
    // The display follows on the change message that regenerate sends.
    processorRef.rollNewSeed();
}

void ZaboAudioProcessorEditor::onNoteClicked (const GeneratedNote& note)
{
    processorRef.togglePin (note);
    refreshFromProcessor();     // the note shows its new state before the change message comes
}

void ZaboAudioProcessorEditor::onClearPinsClicked()
{
    processorRef.clearPins();

    refreshFromProcessor();
}

void ZaboAudioProcessorEditor::onSettingsClicked()
{
    settingsPanel->setVisible (! settingsPanel->isVisible());

    if (settingsPanel->isVisible())
        settingsPanel->toFront (true);
}

void ZaboAudioProcessorEditor::onSettingsClose()
{
    settingsPanel->setVisible (false);
}

void ZaboAudioProcessorEditor::onDarkModeChanged (bool dark)
{
    setDarkMode (dark);
}

void ZaboAudioProcessorEditor::onTooltipsChanged (bool on)
{
    processorRef.setTooltipsEnabled (on);
    setTooltipsEnabled (on);
}

void ZaboAudioProcessorEditor::onPanelScaleChanged (float scale)
{
    processorRef.setPanelScale (limitPanelScale (scale));
    shownPanelScale = processorRef.getPanelScale();
    setPanelScale (processorRef.getPanelScale());
}

#if ZABO_STANDALONE_BUILD
void ZaboAudioProcessorEditor::onPreviewClicked()
{
    // The button flipped its own state on the click. Refused, it goes back off at once rather
    // than at the timer's next tick.
    if (! togglePreviewIfAudible())
        previewButton.setToggleState (processorRef.isPreviewRunning(), juce::dontSendNotification);
}

bool ZaboAudioProcessorEditor::togglePreviewIfAudible()
{
    // With no device open the preview would run unheard and the press would seem to do nothing:
    // say why instead. Stopping is never held back.
    if (! processorRef.isPreviewRequested() && ! processorRef.hasSoundOutput())
    {
        showInfoMessage (*this, noSoundOutputMessage);
        return false;
    }

    processorRef.togglePreview();
    return true;
}

void ZaboAudioProcessorEditor::onDrumsClicked()
{
    // The button has flipped its own state already.
    processorRef.setDrumsEnabled (drumsButton.getToggleState());
}

void ZaboAudioProcessorEditor::onFollowProjectChanged (bool on)
{
    processorRef.setFollowProject (on);
    updateFollowProjectState();
}

void ZaboAudioProcessorEditor::onDragOctaveChanged (int index)
{
    // The choice parameter clamps the index and tells the host when the value changes.
    if (dragOctaveChoice != nullptr)
        *dragOctaveChoice = index;

    updateDragOctaveButtons();
}

void ZaboAudioProcessorEditor::onFollowProjectClicked()
{
    processorRef.setFollowProject (! processorRef.isFollowingProject());
    updateFollowProjectState();
}

void ZaboAudioProcessorEditor::onMuteClicked()
{
    processorRef.setMuted (! processorRef.isMuted());
    muteButton.setLit (processorRef.isMuted());
}
#endif

void ZaboAudioProcessorEditor::onPreviousRollClicked()   { historyStep (false); }
void ZaboAudioProcessorEditor::onNextRollClicked()       { historyStep (true); }

void ZaboAudioProcessorEditor::historyStep (bool forward)
{
    // Stepping writes the settings of the moment into the entry it leaves, and pushes nothing.
    const auto current = processorRef.readSettings();
    auto& store = processorRef.getRollStore();
    const auto* entry = forward ? store.goForward (current) : store.goBack (current);

    if (entry == nullptr)
        return;

    const auto roll = *entry;
    applyRoll (roll);
}

void ZaboAudioProcessorEditor::onSaveRollClicked()
{
    const auto current = processorRef.readSettings();
    auto& store = processorRef.getRollStore();

    // The list shows the change at once; a write that fails or waits for the lock is told
    // through the store's messages and tried again from the timer.
    if (store.isSaved (current))
        store.removeSaved (current);
    else
        store.addSaved (current);

    updateRollButtons();
    tellRollStoreMessages (*this, store);
}

void ZaboAudioProcessorEditor::onSavedRollsClicked()
{
    if (rollBank == nullptr)
        return;

    rollBank->setVisible (! rollBank->isVisible());

    if (rollBank->isVisible())
    {
        rollBank->rebuildRows();
        rollBank->toFront (true);
    }
}

void ZaboAudioProcessorEditor::onVaryChanged()
{
    updateDensityKnobState();
    content.repaint();
}

void ZaboAudioProcessorEditor::onForgetFileClicked()
{
    processorRef.clearMidiSource();
    updateVaryMode();
}

void ZaboAudioProcessorEditor::onSeedCardClicked()       { openSeedEditor(); }
void ZaboAudioProcessorEditor::onSeedEditorReturn()      { closeSeedEditor (true); }
void ZaboAudioProcessorEditor::onSeedEditorEscape()      { closeSeedEditor (false); }

void ZaboAudioProcessorEditor::onSeedEditorFocusLost()
{
    // JUCE posts the field's focus loss as a message. By the time it arrives the field may have
    // been closed and opened again (and hold the focus): that late message must not close it.
    if (! seedEditor.hasKeyboardFocus (true))
        closeSeedEditor (false);
}

void ZaboAudioProcessorEditor::onSavedRollsClose()
{
    if (rollBank != nullptr)
        rollBank->setVisible (false);
}

void ZaboAudioProcessorEditor::onSavedRollPicked (const Roll& roll)
{
    // A copy: the row that reported the pick belongs to the list, which may be rebuilt.
    const auto picked = roll;
    auto& store = processorRef.getRollStore();

    store.replaceCurrent (processorRef.readSettings());
    processorRef.applySettings (picked);
    refreshFromProcessor();
    content.repaint();
    store.pushHistory (processorRef.readSettings());

    if (rollBank != nullptr)
        rollBank->setVisible (false);
}

void ZaboAudioProcessorEditor::onSavedRollsChanged()
{
    updateRollButtons();

    if (rollBank != nullptr && rollBank->isVisible())
        rollBank->rebuildRows();

    tellRollStoreMessages (*this, processorRef.getRollStore());
}

void tellRollStoreMessages (juce::Component& owner, RollStore& store)
{
    for (const auto& message : store.takeMessages())
        showInfoMessage (owner, message);
}

} // namespace zabo
