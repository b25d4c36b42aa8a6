// Keeping the editor in step with the processor (refresh and the 33 ms timer), the drop of a MIDI
// file on the window, typing a seed, and writing the file that a drag out of the window carries.

#include "ui/ZaboAudioProcessorEditor.h"

#include "ui/DragFolder.h"
#include "ui/DropText.h"
#include "ui/InfoMessage.h"
#include "ui/MidiFileWriter.h"
#include "ui/X11DropRefusal.h"

#include "generator/IntegerText.h"

#include <algorithm>

namespace zabo
{

const char* const ZaboAudioProcessorEditor::unreadableFileMessage =
    "That file has no notes ZABO can read.\n\n"
    "Drop a MIDI file holding a bassline: one or two bars is ideal, and anything longer than four "
    "bars is read from its first four.";

// The limit the messages name.
static_assert (MidiStyleModel::maxFileBytes == 4 * 1024 * 1024);

const char* const ZaboAudioProcessorEditor::tooLargeFileMessage =
    "That MIDI file is larger than 4 MB, the most ZABO reads.\n\n"
    "Drop a MIDI file of the bassline alone: one or two bars is ideal, and anything longer than "
    "four bars is read from its first four.";

const char* const ZaboAudioProcessorEditor::tooLargeOrUnreadableFilesMessage =
    "None of those MIDI files could be used: some are larger than the 4 MB ZABO reads, and the "
    "rest have no notes ZABO can read.\n\n"
    "Drop a MIDI file holding a bassline: one or two bars is ideal, and anything longer than four "
    "bars is read from its first four.";

const char* const ZaboAudioProcessorEditor::dragFileNotWrittenMessage =
    "ZABO could not write the MIDI file to drag out, so nothing was dragged.\n\n"
    "The folder may be full or closed to writing; free some space there and drag again:\n";

const char* const ZaboAudioProcessorEditor::noSoundOutputMessage =
    "No sound device is open, so the preview cannot play.\n\n"
    "Choose one under Options > Audio/MIDI Settings.";

const char* const noDragFolderMessage =
    "ZABO could not make a private folder for the MIDI files you drag out, so dragging is off.\n\n"
    "Check that the temporary folder (TMPDIR or /tmp) exists and can be written.";

// Dropped files above this size are read off the message thread.
static constexpr juce::int64 largeDropBytes = 256 * 1024;

//==============================================================================
juce::String stripPrivatePrefix (const juce::String& path)
{
    if (path.startsWith ("/private/"))
        return path.substring (8);

    return path;
}

bool isOwnDragFile (const juce::String& path)
{
    const juce::File file (path);

    for (const auto& folder : { getDragFolder(), getFallbackDragFolder() })
    {
        if (folder == juce::File())
            continue;

        if (file.isAChildOf (folder))
            return true;

        const auto parent = stripPrivatePrefix (file.getParentDirectory().getFullPathName());

        if (parent.isNotEmpty() && parent == stripPrivatePrefix (folder.getFullPathName()))
            return true;
    }

    // A fresh drag folder of another instance of ours (made when the usual one was taken).
    const auto parent = file.getParentDirectory();

    return isFreshDragFolderName (parent.getFileName())
        && stripPrivatePrefix (parent.getParentDirectory().getFullPathName())
               == stripPrivatePrefix (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
}

bool isDroppableMidiFile (const juce::String& path)
{
    // Our own dragged files are never taken back as a style source.
    return (path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi"))
        && ! isOwnDragFile (path);
}

int32_t seedFromTypedText (const juce::String& text)
{
    // The leading run of digits (no sign: a seed is typed as digits only), limited to the seeds.
    const auto p = text.toRawUTF8();
    const auto value = (*p >= '0' && *p <= '9') ? readSignedDigits (p) : 0;
    return (int32_t) juce::jlimit ((int64_t) minSeed, (int64_t) maxSeed, value);
}

//==============================================================================
void ZaboAudioProcessorEditor::timerCallback()
{
   #if ZABO_STANDALONE_BUILD
    const auto running = processorRef.isPreviewRunning();
    pianoRoll.setPlayhead (running ? processorRef.getPlayheadFraction() : -1.0f);

    if (previewButton.getToggleState() != running)
        previewButton.setToggleState (running, juce::dontSendNotification);

    updatePreviewButton();

    const auto drums = processorRef.areDrumsEnabled();

    if (drumsButton.getToggleState() != drums)
        drumsButton.setToggleState (drums, juce::dontSendNotification);

    updateFollowProjectState();
    updateDragOctaveButtons();
   #else
    const auto playing = processorRef.isHostPlaying();
    pianoRoll.setPlayhead (playing ? processorRef.getPlayheadFraction() : -1.0f);

    if (hostPlayingShown != playing)
    {
        hostPlayingShown = playing;
        content.repaint();
    }
   #endif

    setTooltipsEnabled (processorRef.areTooltipsEnabled());

   #if ZABO_STANDALONE_BUILD
    const auto muted = processorRef.isMuted();

    if (muteButton.lit != muted)
        muteButton.setLit (muted);
   #endif

    followRestoredDisplaySettings();

    // Saved-roll changes that waited for the lock (or failed to write) are tried again.
    auto& store = processorRef.getRollStore();

    if (store.hasPendingChanges() && store.retryPendingChanges())
        updateRollButtons();

    tellRollStoreMessages (*this, store);
}

void ZaboAudioProcessorEditor::followRestoredDisplaySettings()
{
    // The host (or the standalone's "Load a saved state...") may restore a state while the
    // editor is open; its theme and panel size must show, not only its line.
    if (processorRef.isDarkMode() != shownDarkMode)
        setDarkMode (processorRef.isDarkMode());

    if (processorRef.getPanelScale() != shownPanelScale)
    {
        shownPanelScale = processorRef.getPanelScale();
        setPanelScale (shownPanelScale);

        if (settingsPanel != nullptr)
            settingsPanel->setPanelScaleButtons (shownPanelScale);
    }
}

void ZaboAudioProcessorEditor::refreshFromProcessor()
{
    const auto line = processorRef.getCurrentPattern();

    pianoRoll.setPattern (line);

    if (isInSourceMode() != varySlider.isVisible())
        updateVaryMode();

    updateDensityKnobState();
    updateRollButtons();
    repaint();
}

#if ZABO_STANDALONE_BUILD
void ZaboAudioProcessorEditor::updatePreviewButton()
{
    // Compared as a literal: a String made for the comparison would allocate on every tick.
    const auto* const text = processorRef.isPreviewRunning() ? "STOP" : "PREVIEW";

    if (previewButton.getButtonText() != text)
    {
        previewButton.setButtonText (text);
        previewButton.repaint();
    }
}

void ZaboAudioProcessorEditor::updateDragOctaveButtons()
{
    if (settingsPanel != nullptr && dragOctaveChoice != nullptr)
        settingsPanel->setDragOctaveButtons (dragOctaveChoice->getIndex());
}

void ZaboAudioProcessorEditor::updateFollowProjectState()
{
    const auto follow = processorRef.isFollowingProject();

    if (followButton.lit != follow)
        followButton.setLit (follow);

    if (settingsPanel != nullptr)
        settingsPanel->followProjectButton.setToggleState (follow, juce::dontSendNotification);
}
#endif

void ZaboAudioProcessorEditor::setTooltipsEnabled (bool on)
{
    tooltipWindow.showTips = on;

    if (settingsPanel != nullptr)
        settingsPanel->setTooltipsButtons (on);
}

void ZaboAudioProcessorEditor::updateRollButtons()
{
    auto& store = processorRef.getRollStore();
    previousButton.setEnabled (store.canGoBack());
    nextButton.setEnabled (store.canGoForward());

    const auto saved = store.isSaved (processorRef.readSettings());

    if (saveButton.lit != saved)
        saveButton.setLit (saved);
}

void ZaboAudioProcessorEditor::updateDensityKnobState()
{
    if (densityKnob == nullptr)
        return;

    // A dropped file decides how many notes there are; the knob keeps its value meanwhile.
    const auto should = ! isInSourceMode();

    if (densityKnob->slider.isEnabled() != should)
    {
        densityKnob->slider.setEnabled (should);
        const auto alpha = should ? 1.0f : 0.38f;
        densityKnob->slider.setAlpha (alpha);
        densityKnob->caption.setAlpha (alpha);
    }
}

void ZaboAudioProcessorEditor::updateVaryMode()
{
    const auto sourceMode = isInSourceMode();
    varySlider.setVisible (sourceMode);
    forgetButton.setVisible (sourceMode);

    if (styleSelector != nullptr)
        styleSelector->setEnabled (! sourceMode);

    updateDensityKnobState();
    layoutContent();
    content.repaint();
}

void ZaboAudioProcessorEditor::applyRoll (const Roll& roll)
{
    processorRef.applySettings (roll);
    refreshFromProcessor();
    content.repaint();
}

//==============================================================================
bool anyDroppableMidiFile (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (isDroppableMidiFile (path))
            return true;

    return false;
}

/** The paths a drag holds: its files, or the local files its text names. */
static juce::StringArray pathsOfDrag (const juce::ComponentPeer::DragInfo& drag)
{
    return drag.files.isEmpty() ? localPathsInText (drag.text) : drag.files;
}

// The editor takes a drag that holds a MIDI file it can use, and refuses any other, so that the
// drag's source is told the truth: a drop is either loaded (or the user is told why not) or
// refused, never taken and dropped. JUCE's window answers every position of a drag as taken
// (see X11DropRefusal.h), so a refusal is also sent to the source after that answer.
//
// JUCE's window forgets the component under a drag only when a drop reaches a target, and asks
// again only when the pointer meets another component: a refused drag would leave the next drag
// over the same place (the piano roll, say) without a target, and that MIDI file would be lost.
// So every refusal also makes the window forget where the drag was, and the next move asks again.
//
// A modal window over the editor refuses even a MIDI file: JUCE's window answers a drop on a
// component that a modal window blocks as taken and never hands it over. ZABO's own message
// boxes step aside instead: a producer told that a file has no notes drops the right one next,
// often with the box still open, and the box (centred over the piano roll, telling of the file
// before) closes as that drag comes in.
bool ZaboAudioProcessorEditor::takesDragNow (const juce::ComponentPeer::DragInfo& drag)
{
    return anyDroppableMidiFile (pathsOfDrag (drag))
        && (! isCurrentlyBlockedByAnotherModalComponent() || areInfoMessagesTheOnlyModals());
}

void ZaboAudioProcessorEditor::refuseDrag (const juce::ComponentPeer::DragInfo& drag)
{
    // The window's exit of the drag: it leaves its target (this editor, when the drag was taken)
    // and the component it remembers, so the next move over the window asks again.
    if (auto* peer = getPeer())
    {
        peer->handleDragExit (drag);
        refuseX11Drag (peer);
    }
}

void ZaboAudioProcessorEditor::followModalsDuringDrag (const juce::ComponentPeer::DragInfo& drag)
{
    // A modal window may open while a drag is over the editor (also between its last move and
    // the drop, which the window precedes by a move).
    if (! isCurrentlyBlockedByAnotherModalComponent())
        return;

    if (takesDragNow (drag))
        closeInfoMessages();
    else
        refuseDrag (drag);
}

bool ZaboAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    const juce::ComponentPeer::DragInfo drag { files, {}, {} };

    if (takesDragNow (drag))
        return true;

    refuseDrag (drag);
    return false;
}

void ZaboAudioProcessorEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    dropWake.start (getPeer());

    // Only a file that can be dropped lights the window up.
    dropHighlight = anyDroppableMidiFile (files);
    content.repaint();

    followModalsDuringDrag ({ files, {}, {} });
}

void ZaboAudioProcessorEditor::fileDragMove (const juce::StringArray& files, int, int)
{
    followModalsDuringDrag ({ files, {}, {} });
}

void ZaboAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    dropWake.stop();
    dropHighlight = false;
    content.repaint();
}

void ZaboAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dropWake.stop();
    dropHighlight = false;
    content.repaint();

    juce::Array<juce::File> droppable;

    for (const auto& path : files)
        if (isDroppableMidiFile (path))
            droppable.add (juce::File (path));

    if (! droppable.isEmpty())
        loadDroppedMidi (droppable);
}

bool ZaboAudioProcessorEditor::isInterestedInTextDrag (const juce::String& text)
{
    // A text that names a MIDI file it can use (file:// URIs or paths), as above.
    const juce::ComponentPeer::DragInfo drag { {}, text, {} };

    if (takesDragNow (drag))
        return true;

    refuseDrag (drag);
    return false;
}

void ZaboAudioProcessorEditor::textDragEnter (const juce::String& text, int x, int y)
{
    fileDragEnter (localPathsInText (text), x, y);
}

void ZaboAudioProcessorEditor::textDragMove (const juce::String& text, int x, int y)
{
    fileDragMove (localPathsInText (text), x, y);
}

void ZaboAudioProcessorEditor::textDragExit (const juce::String& text)
{
    fileDragExit (localPathsInText (text));
}

void ZaboAudioProcessorEditor::textDropped (const juce::String& text, int x, int y)
{
    filesDropped (localPathsInText (text), x, y);
}

//==============================================================================
const char* ZaboAudioProcessorEditor::failedDropMessage (const std::vector<MidiStyleModel::FileProblem>& problems)
{
    const auto tooLarge = std::count (problems.begin(), problems.end(), MidiStyleModel::FileProblem::tooLarge);

    if (tooLarge == 0)
        return unreadableFileMessage;

    return (size_t) tooLarge == problems.size() ? tooLargeFileMessage : tooLargeOrUnreadableFilesMessage;
}

/** The droppable files of one drop, tried in drop order until one loads, and what went wrong
    with each one tried so far. */
struct ZaboAudioProcessorEditor::DropAttempt
{
    juce::Array<juce::File> files;
    int next = 0;
    int generation = 0;
    std::vector<MidiStyleModel::FileProblem> problems;
};

void ZaboAudioProcessorEditor::loadDroppedMidi (const juce::Array<juce::File>& files)
{
    auto attempt = std::make_shared<DropAttempt>();
    attempt->files = files;
    attempt->generation = ++dropGeneration;
    tryNextDroppedFile (std::move (attempt));
}

bool ZaboAudioProcessorEditor::takeDroppedModel (MidiStyleModel model, MidiStyleModel::FileProblem problem,
                                                 DropAttempt& attempt)
{
    if (processorRef.useMidiSource (std::move (model)))
    {
        updateVaryMode();
        refreshFromProcessor();
        return true;
    }

    // Nothing of the processor changed.
    attempt.problems.push_back (problem == MidiStyleModel::FileProblem::none ? MidiStyleModel::FileProblem::unusable
                                                                              : problem);
    return false;
}

void ZaboAudioProcessorEditor::tryNextDroppedFile (std::shared_ptr<DropAttempt> attempt)
{
    while (attempt->next < attempt->files.size())
    {
        const auto file = attempt->files[attempt->next++];

        // A bass line is a few hundred bytes and reads at once. A large file (a whole song, or
        // megabytes of notes) is read on a thread of its own so the window never freezes
        // meanwhile; the result comes back to the message thread, where the drop goes on. It is
        // dropped when the editor has closed, or when a later drop has taken over.
        if (file.getSize() > largeDropBytes)
        {
            ++dropReadsRunning;
            juce::Component::SafePointer<ZaboAudioProcessorEditor> editor (this);

            juce::Thread::launch ([file, editor, attempt]
            {
                auto problem = MidiStyleModel::FileProblem::none;
                auto model = std::make_shared<MidiStyleModel> (MidiStyleModel::loadFromFile (file, problem));

                juce::MessageManager::callAsync ([editor, attempt, model, problem]
                {
                    auto* e = editor.getComponent();

                    if (e == nullptr)
                        return;

                    --e->dropReadsRunning;

                    if (attempt->generation == e->dropGeneration
                        && ! e->takeDroppedModel (std::move (*model), problem, *attempt))
                        e->tryNextDroppedFile (attempt);
                });
            });

            return;
        }

        auto problem = MidiStyleModel::FileProblem::none;
        auto model = MidiStyleModel::loadFromFile (file, problem);

        if (takeDroppedModel (std::move (model), problem, *attempt))
            return;
    }

    // One box for the whole drop.
    showInfoMessage (*this, failedDropMessage (attempt->problems));
}

//==============================================================================
void ZaboAudioProcessorEditor::openSeedEditor()
{
    if (seedEditor.isVisible())
        return;

    seedEditor.setText (juce::String (processorRef.getSeed()), juce::dontSendNotification);
    seedEditor.setVisible (true);
    seedEditor.toFront (true);
    seedEditor.selectAll();
    seedEditor.grabKeyboardFocus();
    content.repaint();
}

void ZaboAudioProcessorEditor::closeSeedEditor (bool commit)
{
    if (! seedEditor.isVisible())
        return;

    const auto text = seedEditor.getText().trim();

    // Hidden before anything else: hiding takes the focus away, and the focus-lost call that
    // follows then finds the field closed and does nothing.
    seedEditor.setVisible (false);

    if (commit && text.isNotEmpty())
    {
        const auto value = seedFromTypedText (text);

        if (value != processorRef.getSeed())
            processorRef.setSeed (value);
    }

    grabKeyboardFocus();
    refreshFromProcessor();
    content.repaint();
}

//==============================================================================
juce::File ZaboAudioProcessorEditor::makeDragFile()
{
    const auto [line, params] = processorRef.getShownLine();

    if (line.notes.empty())
        return {};

    const auto out = transposeIntoRange (line, processorRef.getDragTransposition());

    // The drag folder is this user's own (see DragFolder.h): the usual one, or a fresh private
    // one when that has been taken over. When there is none at all, the user hears why once.
    const auto folder = getUsableDragFolder();

    if (folder == juce::File())
    {
        static bool told = false;

        if (! told)
        {
            told = true;
            showInfoMessage (*this, noDragFolderMessage);
        }

        return {};
    }

    const auto file = folder.getChildFile (makeDragFileName (line, params.key, params.scale));

    if (writeDragMidiFile (out, file, processorRef.getHostBpm()))
        return file;

    // A full disk, or a folder closed to writing: the drag ends before it starts, and the user
    // hears why rather than letting go over the DAW and getting nothing.
    showInfoMessage (*this, juce::String (dragFileNotWrittenMessage) + folder.getFullPathName());
    return {};
}

} // namespace zabo
