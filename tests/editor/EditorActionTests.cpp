// The main actions driven through the editor's window, with mouse and key events delivered to its
// peer, and checked on the processor: rolling, the history, kept notes, saved rolls, every
// selector and knob, the settings (theme, panel size, tooltips, and in ZABO the drag octave and
// follow project), the preview controls and the space key.

#include "EditorTestSupport.h"

namespace zabo::test
{
namespace
{

/** Drags a knob upwards (its value grows) by the given number of pixels. */
void turnKnob (EditorParts::Knob& knob, float pixels)
{
    const auto centre = knob.slider.getLocalBounds().toFloat().getCentre().translated (0.0f, -10.0f);
    dragFromTo (knob.slider, centre, centre.translated (0.0f, -pixels));
}

} // namespace

EDITOR_TEST (EditorActions, RollButtonDrawsANewLineAndTheHistoryWalksBackAndForth)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& ui = h.parts();

    const auto firstSeed = p.getSeed();
    EXPECT_FALSE (ui.previousButton.isEnabled());
    EXPECT_FALSE (ui.nextButton.isEnabled());

    // A knob change on the first line is kept in its history entry.
    turnKnob (*ui.densityKnob, 40.0f);
    const auto editedDensity = rawValue (p, ParamIds::density);
    EXPECT_NE (editedDensity, 0.5f);

    click (ui.rollButton);
    const auto secondSeed = p.getSeed();
    click (ui.rollButton);
    const auto thirdSeed = p.getSeed();
    EXPECT_EQ (p.getRollStore().getHistory().size(), 3u);
    EXPECT_GE (secondSeed, 1);
    EXPECT_LE (thirdSeed, 999999);

    // The display follows on the change message.
    ASSERT_TRUE (pumpUntil ([&] { return ui.pianoRoll.getPattern().seed == thirdSeed; }));
    EXPECT_TRUE (ui.previousButton.isEnabled());
    EXPECT_FALSE (ui.nextButton.isEnabled());

    click (ui.previousButton);
    EXPECT_EQ (p.getSeed(), secondSeed);
    click (ui.previousButton);
    EXPECT_EQ (p.getSeed(), firstSeed);
    EXPECT_FLOAT_EQ (rawValue (p, ParamIds::density), editedDensity);
    EXPECT_EQ (ui.pianoRoll.getPattern().seed, firstSeed);
    EXPECT_FALSE (ui.previousButton.isEnabled());
    EXPECT_TRUE (ui.nextButton.isEnabled());

    // At the start of the history previous does nothing.
    click (ui.previousButton);
    EXPECT_EQ (p.getSeed(), firstSeed);

    click (ui.nextButton);
    EXPECT_EQ (p.getSeed(), secondSeed);
    EXPECT_EQ (p.getRollStore().getHistory().size(), 3u);

    // Rolling after a step back drops the later entries.
    click (ui.rollButton);
    EXPECT_EQ (p.getRollStore().getHistory().size(), 3u);
    pumpMessages (50);
    EXPECT_FALSE (ui.nextButton.isEnabled());
    EXPECT_TRUE (ui.previousButton.isEnabled());
}

EDITOR_TEST (EditorActions, ClickingANoteKeepsItAndClickingItAgainLetsItGo)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& ui = h.parts();

    ASSERT_FALSE (ui.pianoRoll.getPattern().notes.empty());
    const auto pinnedIndex = [&]
    {
        const auto& notes = ui.pianoRoll.getPattern().notes;

        for (size_t i = 0; i < notes.size(); ++i)
            if (notes[i].pinned)
                return (int) i;

        return -1;
    };

    clickAt (ui.pianoRoll, ui.pianoRoll.getNoteBounds (0).getCentre());
    EXPECT_EQ (p.getPins().size(), 1u);
    const auto kept = pinnedIndex();
    ASSERT_GE (kept, 0) << "the roll shows the kept note at once";

    clickAt (ui.pianoRoll, ui.pianoRoll.getNoteBounds (kept).getCentre());
    EXPECT_TRUE (p.getPins().empty());
    EXPECT_EQ (pinnedIndex(), -1);

    // The kept-notes chip clears them all.
    clickAt (ui.pianoRoll, ui.pianoRoll.getNoteBounds (0).getCentre());
    ASSERT_EQ (p.getPins().size(), 1u);
    clickAt (ui.pianoRoll, ui.pianoRoll.getClearChipBounds().getCentre());
    EXPECT_TRUE (p.getPins().empty());
    EXPECT_EQ (pinnedIndex(), -1);
}

EDITOR_TEST (EditorActions, SaveTheRollPickItFromTheListAndRemoveIt)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& ui = h.parts();
    auto& store = p.getRollStore();

    const auto savedSettings = p.readSettings();
    click (ui.saveButton);
    EXPECT_TRUE (store.isSaved (savedSettings));
    EXPECT_TRUE (ui.saveButton.lit);
    EXPECT_TRUE (RollStore::getRollsFile().existsAsFile());

    // The star toggles: a second press removes it, a third saves it again.
    click (ui.saveButton);
    EXPECT_FALSE (store.isSaved (savedSettings));
    EXPECT_FALSE (ui.saveButton.lit);
    click (ui.saveButton);
    EXPECT_TRUE (ui.saveButton.lit);
    ASSERT_EQ (store.getSaved().size(), 1u);

    click (ui.rollButton);
    pumpMessages (50);
    EXPECT_FALSE (ui.saveButton.lit);
    const auto rolledSeed = p.getSeed();
    const auto historyBefore = store.getHistory().size();

    click (ui.savedRollsButton);
    ASSERT_TRUE (ui.rollBank->isVisible());
    auto& rows = ui.rollBank->getRowList().rows;
    ASSERT_EQ (rows.size(), 1u);

    // Pick: the left part of the row.
    clickAt (*rows[0], { 30.0f, (float) rows[0]->getHeight() * 0.5f });
    EXPECT_FALSE (ui.rollBank->isVisible());
    EXPECT_EQ (p.getSeed(), savedSettings.seed);
    EXPECT_EQ (p.readSettings(), savedSettings);
    EXPECT_EQ (store.getHistory().size(), historyBefore + 1);
    pumpMessages (50);
    EXPECT_TRUE (ui.saveButton.lit);

    click (ui.previousButton);
    EXPECT_EQ (p.getSeed(), rolledSeed);

    // Remove: the star at the row's right end.
    click (ui.savedRollsButton);
    ASSERT_TRUE (ui.rollBank->isVisible());
    ASSERT_EQ (ui.rollBank->getRowList().rows.size(), 1u);
    auto& row = *ui.rollBank->getRowList().rows[0];
    clickAt (row, { (float) row.getWidth() - 20.0f, (float) row.getHeight() * 0.5f });
    EXPECT_TRUE (store.getSaved().empty());
    EXPECT_TRUE (ui.rollBank->getRowList().rows.empty());

    click (ui.savedRollsButton);
    EXPECT_FALSE (ui.rollBank->isVisible());
}

EDITOR_TEST (EditorActions, EverySteppingSelectorChangesItsParameter)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& ui = h.parts();

    for (auto& selector : ui.selectors)
    {
        const auto n = selector->getNumChoices();
        const auto before = selector->getIndex();
        clickAt (*selector, selector->getRightArrowArea().toFloat().getCentre());
        EXPECT_EQ (selector->getIndex(), (before + 1) % n) << selector->getTooltip();

        clickAt (*selector, selector->getLeftArrowArea().toFloat().getCentre());
        EXPECT_EQ (selector->getIndex(), before) << selector->getTooltip();
    }

    // A generator parameter regenerates the line.
    const auto keySelector = ui.selectors[0];
    clickAt (*keySelector, keySelector->getRightArrowArea().toFloat().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return p.getCurrentParams().key == choiceIndex (p, ParamIds::key); }));
}

EDITOR_TEST (EditorActions, StyleSelectorOpensItsMenuAndAPickedStyleIsWritten)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& ui = h.parts();
    const auto before = choiceIndex (p, ParamIds::genre);

    // The menu opens on the press; the last style is picked with the keyboard.
    click (*ui.styleSelector);
    pumpMessages (100);
    auto* modal = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (modal, nullptr) << "the menu is open";

    for (int i = 0; i < 12; ++i)
        modal->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    modal->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return choiceIndex (p, ParamIds::genre) != before; }));
    EXPECT_EQ (ui.styleSelector->getIndex(), choiceIndex (p, ParamIds::genre));
}

EDITOR_TEST (EditorActions, EveryKnobFollowsADrag)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& ui = h.parts();

   #if ZABO_STANDALONE_BUILD
    const char* const ids[] = { ParamIds::density, ParamIds::length, ParamIds::slide, ParamIds::swing, ParamIds::volume, ParamIds::drumLevel };
   #else
    const char* const ids[] = { ParamIds::density, ParamIds::length, ParamIds::slide, ParamIds::swing };
   #endif

    ASSERT_EQ (ui.knobs.size(), std::size (ids));

    for (size_t i = 0; i < ui.knobs.size(); ++i)
    {
        // Start low so that an upward drag always has room.
        p.apvts.getParameter (ids[i])->setValueNotifyingHost (0.1f);
        pumpMessages (10);
        const auto before = rawValue (p, ids[i]);
        turnKnob (*ui.knobs[i], 50.0f);
        EXPECT_GT (rawValue (p, ids[i]), before) << ids[i];
        EXPECT_EQ (ui.knobs[i]->slider.getValue(), (double) rawValue (p, ids[i])) << ids[i];
    }

    // The text box shows the parameter's own text.
    EXPECT_TRUE (ui.knobs[0]->slider.getTextFromValue (ui.knobs[0]->slider.getValue()).endsWith ("%"));
}

EDITOR_TEST (EditorActions, SettingsPanelSwitchesThemeSizeAndTooltips)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& e = h.ed();
    auto& ui = h.parts();
    auto& panel = *ui.settingsPanel;

    click (ui.gearButton);
    ASSERT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.lightButton.getToggleState());

    click (panel.darkButton);
    EXPECT_TRUE (p.isDarkMode());
    EXPECT_TRUE (krv::darkTheme);
    EXPECT_TRUE (panel.darkButton.getToggleState());
    EXPECT_EQ (ui.knobs[0]->caption.findColour (juce::Label::textColourId), juce::Colour (0xffb4ae9f));

    click (panel.lightButton);
    EXPECT_FALSE (p.isDarkMode());
    EXPECT_FALSE (krv::darkTheme);
    EXPECT_EQ (ui.knobs[0]->caption.findColour (juce::Label::textColourId), juce::Colour (0xff656054));

    click (*panel.sizeButtons[2]);
    EXPECT_FLOAT_EQ (p.getPanelScale(), 1.25f);
    EXPECT_EQ (e.getBounds().getWidth(), 950);
    EXPECT_EQ (e.getBounds().getHeight(), 840);

    click (*panel.sizeButtons[0]);
    EXPECT_FLOAT_EQ (p.getPanelScale(), 0.75f);
    EXPECT_EQ (e.getWidth(), 570);
    EXPECT_EQ (e.getHeight(), 504);

    click (*panel.sizeButtons[1]);
    EXPECT_EQ (e.getWidth(), 760);

    // Tooltips off: every control keeps its text but the window shows none.
    EXPECT_TRUE (ui.tooltipWindow.showTips);
    click (panel.tooltipsOffButton);
    EXPECT_FALSE (p.areTooltipsEnabled());
    EXPECT_FALSE (ui.tooltipWindow.showTips);
    EXPECT_TRUE (ui.tooltipWindow.getTipFor (ui.rollButton).isEmpty());
    EXPECT_TRUE (ui.rollButton.getTooltip().isNotEmpty());
    pumpMessages (80);
    EXPECT_TRUE (panel.tooltipsOffButton.getToggleState());
    EXPECT_FALSE (panel.tooltipsOnButton.getToggleState());

    click (panel.tooltipsOnButton);
    EXPECT_TRUE (p.areTooltipsEnabled());
    EXPECT_TRUE (ui.tooltipWindow.showTips);

    // A scale from anywhere else is limited before it is stored.
    panel.onPanelScaleChange (2.0f);
    EXPECT_FLOAT_EQ (p.getPanelScale(), 1.25f);
    EXPECT_EQ (e.getWidth(), 950);
    panel.onPanelScaleChange (1.0f);

   #if ZABO_STANDALONE_BUILD
    // MIDI: the drag octave.
    click (panel.midiTab);
    ASSERT_TRUE (panel.octaveButtons[2]->isShowing());
    click (*panel.octaveButtons[2]);
    EXPECT_EQ (choiceIndex (p, ParamIds::dragOctave), 2);
    EXPECT_TRUE (panel.octaveButtons[2]->getToggleState());

    click (panel.displayTab);
    const auto follow = p.isFollowingProject();
    click (panel.followProjectButton);
    EXPECT_EQ (p.isFollowingProject(), ! follow);
    EXPECT_EQ (ui.followButton.lit, ! follow);
   #else
    EXPECT_FALSE (panel.midiTab.isShowing());
    EXPECT_FALSE (panel.followProjectButton.isShowing());
   #endif

    click (panel.closeButton);
    EXPECT_FALSE (panel.isVisible());

    click (ui.gearButton);
    EXPECT_TRUE (panel.isVisible());
    click (panel.closeButton);
    EXPECT_FALSE (panel.isVisible());
}

#if ZABO_STANDALONE_BUILD
EDITOR_TEST (EditorActions, PreviewDrumsFollowMuteAndTheSpaceKey)
{
    // The preview's state comes from an engine that reports what the test sets.
    auto engine = std::make_unique<ReportingEngine>();
    auto& reporter = *engine;
    EditorHarness h (true, std::move (engine));
    auto& p = h.processor;
    auto& e = h.ed();
    auto& ui = h.parts();
    ASSERT_TRUE (e.hasKeyboardFocus (false));

    EXPECT_FALSE (p.isPreviewRequested());
    click (ui.previewButton);
    EXPECT_TRUE (p.isPreviewRequested());
    click (ui.previewButton);
    EXPECT_FALSE (p.isPreviewRequested());

    // Space toggles the preview, Shift+Space too; Ctrl and Alt leave it to the window.
    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_TRUE (p.isPreviewRequested());
    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    EXPECT_FALSE (p.isPreviewRequested());
    EXPECT_FALSE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, ' ')));
    EXPECT_FALSE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, ' ')));
    EXPECT_FALSE (p.isPreviewRequested());
    EXPECT_FALSE (pressKey (e, juce::KeyPress ('a', {}, 'a')));

    // The button shows what the audio thread reports.
    reportPlayback (p, reporter, false, true, 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return ui.previewButton.getButtonText() == "STOP"; }, 500));
    EXPECT_TRUE (ui.previewButton.getToggleState());
    reportPlayback (p, reporter, false, true, 0.5f);
    ASSERT_TRUE (pumpUntil ([&] { return ui.pianoRoll.getPlayhead() == 0.5f; }, 500));
    reportPlayback (p, reporter, false, false, 0.5f);
    ASSERT_TRUE (pumpUntil ([&] { return ui.previewButton.getButtonText() == "PREVIEW"; }, 500));
    EXPECT_LT (ui.pianoRoll.getPlayhead(), 0.0f);

    click (ui.drumsButton);
    EXPECT_TRUE (p.areDrumsEnabled());
    click (ui.drumsButton);
    EXPECT_FALSE (p.areDrumsEnabled());

    const auto follow = p.isFollowingProject();
    EXPECT_EQ (ui.followButton.lit, follow);
    click (ui.followButton);
    EXPECT_EQ (p.isFollowingProject(), ! follow);
    EXPECT_EQ (ui.followButton.lit, ! follow);

    click (ui.muteButton);
    EXPECT_TRUE (p.isMuted());
    EXPECT_TRUE (ui.muteButton.lit);
    click (ui.muteButton);
    EXPECT_FALSE (p.isMuted());

    // Flags written elsewhere show within a timer tick.
    p.setDrumsEnabled (true);
    ASSERT_TRUE (pumpUntil ([&] { return ui.drumsButton.getToggleState(); }, 500));
    p.setMuted (true);
    ASSERT_TRUE (pumpUntil ([&] { return ui.muteButton.lit; }, 500));
}

// With no sound device open (no sound card, no JACK server, a device that failed to open) PREVIEW
// and the space key say where to choose one, once per press, and leave the preview off; with a
// device they start it as before, and stopping never depends on the device.
EDITOR_TEST (EditorActions, PreviewWithNoSoundDeviceIsToldAndStoppingIsNeverHeldBack)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& e = h.ed();
    auto& ui = h.parts();
    EXPECT_TRUE (p.hasSoundOutput()) << "no check set: the output is the host's business";

    bool deviceOpen = false;
    p.setSoundOutputCheck ([&] { return deviceOpen; });

    const auto boxesOpen = []
    {
        auto& desktop = juce::Desktop::getInstance();
        int n = 0;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            n += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;

        return n;
    };

    const std::function<void()> presses[] = { [&] { click (ui.previewButton); },
                                              [&] { EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '))); } };

    for (const auto& press : presses)
    {
        ASSERT_TRUE (h.focusEditor());
        press();
        EXPECT_FALSE (p.isPreviewRequested());
        EXPECT_FALSE (ui.previewButton.getToggleState()) << "the button stays off at once";

        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { alert = findAlertWindow(); return alert != nullptr; }, 2000));
        pumpMessages (50);
        EXPECT_EQ (boxesOpen(), 1);
        EXPECT_EQ (alert->getName(), "ZABO");
        EXPECT_EQ (alert->getDescription(), ZaboAudioProcessorEditor::noSoundOutputMessage);
        EXPECT_EQ (ui.previewButton.getButtonText(), "PREVIEW");
        alert->triggerButtonClick ("OK");
        ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() == nullptr; }, 2000));
        EXPECT_FALSE (p.isPreviewRequested());
    }

    // A device is open: both start the preview as before, and stop it again with the device gone.
    deviceOpen = true;
    ASSERT_TRUE (h.focusEditor());
    click (ui.previewButton);
    EXPECT_TRUE (p.isPreviewRequested());
    deviceOpen = false;
    click (ui.previewButton);
    EXPECT_FALSE (p.isPreviewRequested());

    deviceOpen = true;
    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_TRUE (p.isPreviewRequested());
    deviceOpen = false;
    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_FALSE (p.isPreviewRequested());

    pumpMessages (50);
    EXPECT_EQ (boxesOpen(), 0);
}
#else
EDITOR_TEST (EditorActions, PlugInLeavesEveryKeyToTheHostAndShowsTheHostState)
{
    // The host's transport and the play head come through a block of an engine that reports
    // what the test sets.
    auto engine = std::make_unique<ReportingEngine>();
    auto& reporter = *engine;
    EditorHarness h (true, std::move (engine));
    auto& p = h.processor;
    auto& e = h.ed();
    auto& ui = h.parts();

    EXPECT_FALSE (pressKey (e, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));

    EXPECT_FALSE (e.inspect().hostPlayingShown);
    reportPlayback (p, reporter, true, false, 0.25f);
    ASSERT_TRUE (pumpUntil ([&] { return e.inspect().hostPlayingShown; }, 500));
    EXPECT_FLOAT_EQ (ui.pianoRoll.getPlayhead(), 0.25f);
    reportPlayback (p, reporter, false, false, 0.25f);
    ASSERT_TRUE (pumpUntil ([&] { return ! e.inspect().hostPlayingShown; }, 500));
    EXPECT_LT (ui.pianoRoll.getPlayhead(), 0.0f);
}
#endif

EDITOR_TEST (EditorActions, ThemeSwitchInOneEditorPaintsEveryEditorOfTheProcess)
{
    EditorHarness a;
    EditorHarness b (false);
    a.parts().settingsPanel->onDarkModeChange (false);
    EXPECT_FALSE (krv::darkTheme);

    a.parts().settingsPanel->onDarkModeChange (true);
    EXPECT_TRUE (krv::darkTheme);
    EXPECT_TRUE (a.processor.isDarkMode());
    EXPECT_FALSE (b.processor.isDarkMode());

    // b's own change messages do not switch the process back.
    b.processor.regenerate();
    pumpMessages (80);
    EXPECT_TRUE (krv::darkTheme);

    a.parts().settingsPanel->onDarkModeChange (false);
}

EDITOR_TEST (EditorActions, StateRestoredWhileOpenShowsItsThemeAndPanelSize)
{
    // A state saved dark at 125 %, as a host would hand it back.
    juce::MemoryBlock chunk;
    {
        ZaboAudioProcessor source;
        source.setDarkMode (true);
        source.setPanelScale (1.25f);
        source.setTooltipsEnabled (false);
        source.getStateInformation (chunk);
    }

    EditorHarness h;
    h.parts().settingsPanel->onDarkModeChange (false);
    ASSERT_EQ (h.ed().getWidth(), 760);

    h.processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return h.ed().getWidth() == 950; }, 1000));
    EXPECT_EQ (h.ed().getHeight(), 840);
    EXPECT_TRUE (krv::darkTheme);
    EXPECT_TRUE (h.parts().settingsPanel->darkButton.getToggleState());
    EXPECT_TRUE (h.parts().settingsPanel->sizeButtons[2]->getToggleState());
    ASSERT_TRUE (pumpUntil ([&] { return ! h.parts().tooltipWindow.showTips; }, 500));
    EXPECT_TRUE (h.parts().settingsPanel->tooltipsOffButton.getToggleState());

    h.parts().settingsPanel->onDarkModeChange (false);
}

EDITOR_TEST (EditorActions, RollStoreCallbackEndsWithTheEditor)
{
    EditorHarness h;
    EXPECT_NE (h.processor.getRollStore().onChange, nullptr);
    h.editor = nullptr;
    EXPECT_EQ (h.processor.getRollStore().onChange, nullptr);

    // A change of the saved list with no editor open is harmless.
    EXPECT_TRUE (h.processor.getRollStore().addSaved (h.processor.readSettings()));

    // The next editor takes the callback over.
    h.makeEditor();
    EXPECT_NE (h.processor.getRollStore().onChange, nullptr);
    EXPECT_TRUE (h.parts().saveButton.lit);
}

// A save that cannot be written keeps the star lit for the session and tells the user once why,
// in the program's message box.
EDITOR_TEST (EditorActions, AFailedSaveIsToldOnce)
{
    const auto folder = RollStore::getRollsFile().getParentDirectory();
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    EditorHarness h;
    auto& ui = h.parts();

    click (ui.saveButton);
    EXPECT_TRUE (ui.saveButton.lit);

    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { alert = findAlertWindow(); return alert != nullptr; }, 2000));
    EXPECT_EQ (alert->getName(), "ZABO");
    alert->triggerButtonClick ("OK");
    ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() == nullptr; }, 2000));

    // The same failure again is not told again.
    click (ui.rollButton);
    click (ui.saveButton);
    pumpMessages (200);
    EXPECT_EQ (findAlertWindow(), nullptr);

    folder.deleteFile();
}

} // namespace zabo::test
