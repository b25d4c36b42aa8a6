// Dropping MIDI files on the editor (a small file written here, an empty one that opens the
// message box, names that are refused, our own dragged files, a drop after a refused one through
// the window's peer, several files of which only some load, a file too large, drops while a
// modal window is open), the vary row of a dropped file,
// typing a seed into the seed card, and the file a drag out of the window carries.

#include "EditorTestSupport.h"

#include "ui/DragFolder.h"
#include "ui/DropText.h"
#include "ui/InfoMessage.h"
#include "ui/MidiDragGesture.h"
#include "ui/MidiFileWriter.h"
#include "support/TemporaryFolder.h"

namespace zabo::test
{
namespace
{

/** The folder the dropped files come from. */
struct ScratchFolder : TemporaryFolder
{
    ScratchFolder() : TemporaryFolder ("drops") {}
};

/** Bytes that are no MIDI file, under a MIDI file's name. */
juce::File writeJunk (const ScratchFolder& scratch, const juce::String& name, size_t size)
{
    const auto file = scratch.getChildFile (name);
    juce::MemoryBlock junk (size);
    junk.fillWith ('x');
    EXPECT_TRUE (file.replaceWithData (junk.getData(), junk.getSize()));
    return file;
}

/** A valid bass line of about the given size: its notes, and a text event that fills the rest. */
juce::File writePaddedMidi (const ScratchFolder& scratch, const juce::String& name, int size, int firstPitch = 45)
{
    auto track = noteTrack ({ { 0, 480, firstPitch }, { 960, 1440, 48 }, { 1920, 2400, 52 }, { 2880, 3360, 45 } });
    track.addEvent (juce::MidiMessage::textMetaEvent (1, juce::String::repeatedString ("x", size)), 3400);
    const auto file = scratch.getChildFile (name);
    EXPECT_TRUE (writeMidiFile (file, track, 960));
    return file;
}

int numAlertWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    int n = 0;

    for (int i = desktop.getNumComponents(); --i >= 0;)
        n += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;

    return n;
}

/** The message box that a drop opens: its text, once it shows (empty when none opened), and
    then it is closed. */
juce::String takeMessageBoxText()
{
    juce::AlertWindow* alert = nullptr;

    if (! pumpUntil ([&] { alert = findAlertWindow(); return alert != nullptr; }, 5000))
        return {};

    EXPECT_EQ (numAlertWindows(), 1) << "one box for one drop";
    const auto text = alert->getDescription();
    alert->triggerButtonClick ("OK");
    EXPECT_TRUE (pumpUntil ([] { return findAlertWindow() == nullptr; }, 2000));
    return text;
}

} // namespace

EDITOR_TEST (EditorDrop, WhichFilesAreTakenAsAStyleSource)
{
    const auto dragFolder = getDragFolder().getFullPathName();

    const struct { juce::String path; bool droppable; } cases[] = {
        { "/home/u/bass.mid", true },
        { "/home/u/BASS.MID", true },
        { "/home/u/Bass.Midi", true },
        { "/home/u/bass.midi", true },
        { "/home/u/bass.mid.txt", false },
        { "/home/u/bass.smf", false },
        { "/home/u/mid", false },
        { dragFolder + "/ZABO C minor 1bar 42.mid", false },
        { dragFolder + "/deeper/any.mid", false },
        { "/private" + dragFolder + "/ZABO C minor 1bar 42.mid", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isDroppableMidiFile (c.path), c.droppable) << c.path;

    EXPECT_EQ (stripPrivatePrefix ("/private/var/x"), "/var/x");
    EXPECT_EQ (stripPrivatePrefix ("/privatevar/x"), "/privatevar/x");
    EXPECT_EQ (stripPrivatePrefix ("/var/private/x"), "/var/private/x");
    EXPECT_EQ (stripPrivatePrefix (""), "");
}

EDITOR_TEST (EditorDrop, ADroppedFileBecomesTheSourceAndTheForgetButtonEndsIt)
{
    ScratchFolder scratch;
    const auto midi = scratch.folder.getChildFile ("My Bassline.mid");
    ASSERT_TRUE (writeSmallMidiFile (midi));

    EditorHarness h;
    auto& p = h.processor;
    auto& e = h.ed();
    auto& ui = h.parts();

    const juce::StringArray files { scratch.folder.getChildFile ("notes.txt").getFullPathName(), midi.getFullPathName() };
    EXPECT_TRUE (anyDroppableMidiFile (files));
    EXPECT_FALSE (anyDroppableMidiFile ({ "/tmp/a.wav", "/tmp/b.mid.txt" }));

    // Files it cannot take show no overlay.
    e.fileDragEnter ({ "/tmp/a.wav", "/tmp/b.mid.txt" }, 10, 10);
    EXPECT_FALSE (e.inspect().dropHighlight);
    e.fileDragExit ({ "/tmp/a.wav", "/tmp/b.mid.txt" });

    e.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (e.inspect().dropHighlight);
    e.fileDragExit (files);
    EXPECT_FALSE (e.inspect().dropHighlight);
    e.fileDragEnter (files, 10, 10);

    // Only the first acceptable file of several counts.
    e.filesDropped (files, 10, 10);
    EXPECT_FALSE (e.inspect().dropHighlight);
    ASSERT_TRUE (p.hasMidiSource());
    EXPECT_EQ (p.getStyleModel().sourceName, "My Bassline");
    EXPECT_EQ (choiceIndex (p, ParamIds::bars), 0);

    // Source mode: the vary row appears and the roll gets shorter.
    EXPECT_TRUE (ui.varySlider.isVisible());
    EXPECT_TRUE (ui.forgetButton.isVisible());
    EXPECT_FALSE (ui.styleSelector->isEnabled());
    EXPECT_FALSE (ui.densityKnob->slider.isEnabled());
    EXPECT_NEAR (ui.densityKnob->slider.getAlpha(), 0.38f, 0.5f / 255.0f);
    EXPECT_NEAR (ui.densityKnob->caption.getAlpha(), 0.38f, 0.5f / 255.0f);
    EXPECT_EQ (ui.pianoRoll.getBounds(), juce::Rectangle<int> (20, 124, 720, 142));
    EXPECT_EQ (e.inspect().varyRowArea, juce::Rectangle<int> (20, 272, 720, 28));
    EXPECT_EQ (ui.forgetButton.getBounds(), juce::Rectangle<int> (717, 275, 22, 22));
    EXPECT_EQ (e.inspect().varyValueArea, juce::Rectangle<int> (664, 272, 46, 28));
    EXPECT_EQ (ui.varySlider.getBounds(), juce::Rectangle<int> (514, 272, 150, 28));
    EXPECT_EQ (e.inspect().varyLabelArea, juce::Rectangle<int> (20, 272, 486, 28));
    EXPECT_EQ (ui.rollButton.getBounds(), juce::Rectangle<int> (210, 316, 120, 54));
    EXPECT_FLOAT_EQ (p.getVary(), 0.0f);

    // Vary: a click on the slider's right part sets a high amount and the line is written again.
    clickAt (ui.varySlider, { ui.varySlider.getWidth() * 0.9f, ui.varySlider.getHeight() * 0.5f });
    EXPECT_GT (p.getVary(), 0.5f);
    ASSERT_TRUE (pumpUntil ([&] { return p.getCurrentPattern() == ui.pianoRoll.getPattern(); }));

    // An editor opened on a processor with a source shows the vary row from the start.
    {
        EditorHarness second (false);
        ASSERT_TRUE (second.processor.loadMidiSource (midi));
        second.makeEditor();
        EXPECT_TRUE (second.parts().varySlider.isVisible());
        EXPECT_EQ (second.parts().pianoRoll.getBounds().getHeight(), 142);
    }

    click (ui.forgetButton);
    EXPECT_FALSE (p.hasMidiSource());
    EXPECT_FALSE (ui.varySlider.isVisible());
    EXPECT_FALSE (ui.forgetButton.isVisible());
    EXPECT_TRUE (ui.styleSelector->isEnabled());
    EXPECT_TRUE (ui.densityKnob->slider.isEnabled());
    EXPECT_FLOAT_EQ (ui.densityKnob->slider.getAlpha(), 1.0f);
    EXPECT_EQ (ui.pianoRoll.getBounds(), juce::Rectangle<int> (20, 124, 720, 176));
    EXPECT_TRUE (e.inspect().varyRowArea.isEmpty());
}

// A large file (here a bass line with half a megabyte of controller data after it) is read on a
// thread of its own: the drop returns at once and the source arrives through the message loop,
// also when the editor closes meanwhile.
EDITOR_TEST (EditorDrop, ALargeFileIsReadWithoutHoldingTheWindow)
{
    ScratchFolder scratch;
    const auto midi = scratch.folder.getChildFile ("Whole Song.mid");

    auto track = noteTrack ({ { 0, 480, 45 }, { 960, 1440, 46 }, { 1920, 2400, 47 }, { 2880, 3360, 48 } });

    for (int i = 0; i < 200000; ++i)
        track.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), 4000 + i);

    ASSERT_TRUE (writeMidiFile (midi, track, 960));
    ASSERT_GT (midi.getSize(), 256 * 1024);

    EditorHarness h;
    auto& p = h.processor;
    h.ed().filesDropped ({ midi.getFullPathName() }, 0, 0);
    EXPECT_FALSE (p.hasMidiSource()) << "read on the message thread";
    ASSERT_TRUE (pumpUntil ([&] { return p.hasMidiSource(); }, 5000));
    EXPECT_EQ (p.getStyleModel().sourceName, "Whole Song");
    EXPECT_TRUE (h.parts().varySlider.isVisible());

    p.clearMidiSource();
    h.ed().filesDropped ({ midi.getFullPathName() }, 0, 0);
    h.editor.reset();
    pumpMessages (1000);
    EXPECT_FALSE (p.hasMidiSource()) << "the result of a closed editor is dropped";
}

EDITOR_TEST (EditorDrop, AFileWithoutNotesOpensTheMessageBoxAndChangesNothing)
{
    ScratchFolder scratch;
    const auto empty = scratch.folder.getChildFile ("empty.mid");
    ASSERT_TRUE (empty.create());

    EditorHarness h;
    auto& p = h.processor;
    const auto before = p.getCurrentPattern();
    const auto settings = p.readSettings();

    h.ed().filesDropped ({ empty.getFullPathName() }, 0, 0);
    EXPECT_FALSE (p.hasMidiSource());
    EXPECT_EQ (p.getCurrentPattern(), before);
    EXPECT_EQ (p.readSettings(), settings);

    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { alert = findAlertWindow(); return alert != nullptr; }, 2000));
    EXPECT_EQ (alert->getName(), "ZABO");
    EXPECT_EQ (alert->getNumButtons(), 1);

    bool hasOk = false;
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            hasOk = hasOk || button->getButtonText() == "OK";

    EXPECT_TRUE (hasOk);
    screenshot (*alert, "message-box");

    alert->triggerButtonClick ("OK");
    ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() == nullptr; }, 2000));

    // One of our own dragged files is refused without a word.
    const auto own = h.ed().makeDragFile();
    ASSERT_TRUE (own.existsAsFile());
    h.ed().fileDragEnter ({ own.getFullPathName() }, 0, 0);
    EXPECT_FALSE (h.ed().inspect().dropHighlight);
    h.ed().filesDropped ({ own.getFullPathName() }, 0, 0);
    pumpMessages (100);
    EXPECT_FALSE (p.hasMidiSource());
    EXPECT_EQ (findAlertWindow(), nullptr);
}

// Drags as the windowing system hands them to the window (its peer): moves over the piano roll,
// then the drop where the last move was. A drop the editor refuses must leave the window ready
// for the next drag over the same place, whatever was dragged (files, text, our own line).
EDITOR_TEST (EditorDrop, AMidiFileDroppedAfterARefusedDropLoads)
{
    ScratchFolder scratch;
    const auto midi = scratch.folder.getChildFile ("After Refusal.mid");
    ASSERT_TRUE (writeSmallMidiFile (midi));
    const auto notes = scratch.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not a line"));

    EditorHarness h;
    auto& p = h.processor;
    auto& roll = h.parts().pianoRoll;
    auto& peer = peerOf (roll);
    const auto own = h.ed().makeDragFile();
    ASSERT_TRUE (own.existsAsFile());

    const auto at = toPeer (roll, roll.getLocalBounds().toFloat().getCentre()).roundToInt();
    auto files = [at] (const juce::StringArray& paths) { return juce::ComponentPeer::DragInfo { paths, {}, at }; };
    auto text = [at] (const juce::String& t) { return juce::ComponentPeer::DragInfo { {}, t, at }; };

    const struct { const char* what; juce::ComponentPeer::DragInfo refused, taken; } cases[] = {
        { "a text file, then a MIDI file", files ({ notes.getFullPathName() }), files ({ midi.getFullPathName() }) },
        { "our own line, then a MIDI file", files ({ own.getFullPathName() }), files ({ midi.getFullPathName() }) },
        { "words, then a MIDI file named as text", text ("some words"), text (makeFileUri (midi)) },
        { "a text file named as text, then a MIDI file", text (makeFileUri (notes)), files ({ midi.getFullPathName() }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        peer.handleDragExit (c.refused);    // each case starts as a drag newly in the window
        p.clearMidiSource();
        const auto before = p.getCurrentPattern();

        // Refused, also in the window's answer to the drag's source: no overlay, and the drop
        // changes nothing and says nothing.
        EXPECT_FALSE (peer.handleDragMove (c.refused));
        EXPECT_FALSE (peer.handleDragMove (c.refused));
        EXPECT_FALSE (h.ed().inspect().dropHighlight);
        EXPECT_FALSE (peer.handleDragDrop (c.refused));
        pumpMessages (100);
        EXPECT_FALSE (h.ed().inspect().dropHighlight);
        EXPECT_FALSE (p.hasMidiSource());
        EXPECT_EQ (p.getCurrentPattern(), before);
        EXPECT_EQ (findAlertWindow(), nullptr);

        // The next drag, over the same place: the overlay shows and the file loads.
        peer.handleDragMove (c.taken);
        EXPECT_TRUE (h.ed().inspect().dropHighlight);
        EXPECT_TRUE (peer.handleDragDrop (c.taken));
        EXPECT_TRUE (pumpUntil ([&] { return p.hasMidiSource(); }, 3000));
        EXPECT_EQ (p.getStyleModel().sourceName, "After Refusal");
        EXPECT_FALSE (h.ed().inspect().dropHighlight);
    }

    // A drag that leaves the window without a drop takes the overlay with it.
    peer.handleDragMove (files ({ midi.getFullPathName() }));
    EXPECT_TRUE (h.ed().inspect().dropHighlight);
    peer.handleDragExit (files ({ midi.getFullPathName() }));
    EXPECT_FALSE (h.ed().inspect().dropHighlight);
}

// Several files dropped at once: they are tried in drop order until one loads, also past a
// broken or empty one, and past one read on a thread of its own (above 256 KB), whose answer the
// drop waits for. A message says why only when none loads.
EDITOR_TEST (EditorDrop, TheFirstDroppedFileThatLoadsIsTaken)
{
    ScratchFolder scratch;
    const auto good = scratch.getChildFile ("Good Bass.mid");
    ASSERT_TRUE (writeSmallMidiFile (good));
    const auto empty = scratch.getChildFile ("empty.mid");
    ASSERT_TRUE (empty.create());
    const auto broken = writeJunk (scratch, "broken.mid", 300);
    const auto largeBroken = writeJunk (scratch, "large broken.mid", 300 * 1024);
    const auto largeGood = writePaddedMidi (scratch, "Large Good.mid", 300 * 1024);
    const auto notes = scratch.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not a line"));

    const struct { const char* what; std::vector<juce::File> files; const char* loads; } cases[] = {
        { "a broken file first", { broken, good }, "Good Bass" },
        { "an empty file and a text file first", { empty, notes, good }, "Good Bass" },
        { "a large broken file first", { largeBroken, good }, "Good Bass" },
        { "then a large good file", { broken, largeGood, good }, "Large Good" },
        { "the first that loads, not the last", { good, largeGood }, "Good Bass" },
        { "none loads", { broken, largeBroken, empty }, nullptr },
    };

    EditorHarness h;
    auto& p = h.processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.clearMidiSource();
        const auto before = p.getCurrentPattern();

        juce::StringArray paths;
        for (const auto& file : c.files)
            paths.add (file.getFullPathName());

        h.ed().filesDropped (paths, 0, 0);

        if (c.loads != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return p.hasMidiSource() && h.ed().inspect().dropReadsRunning == 0; }, 10000));
            EXPECT_EQ (p.getStyleModel().sourceName, c.loads);
            EXPECT_TRUE (h.parts().varySlider.isVisible());
            EXPECT_EQ (findAlertWindow(), nullptr);
        }
        else
        {
            EXPECT_EQ (takeMessageBoxText(), ZaboAudioProcessorEditor::unreadableFileMessage);
            EXPECT_EQ (h.ed().inspect().dropReadsRunning, 0);
            EXPECT_FALSE (p.hasMidiSource());
            EXPECT_EQ (p.getCurrentPattern(), before);
        }
    }
}

// A later drop takes over from one still being read: the earlier file's answer, loaded or not,
// changes nothing and says nothing when it comes.
EDITOR_TEST (EditorDrop, ALaterDropTakesOverFromOneStillBeingRead)
{
    ScratchFolder scratch;
    const auto good = scratch.getChildFile ("Later Drop.mid");
    ASSERT_TRUE (writeSmallMidiFile (good));
    const auto largeBroken = writeJunk (scratch, "large broken.mid", 300 * 1024);
    const auto largeGood = writePaddedMidi (scratch, "Earlier Drop.mid", 300 * 1024);

    EditorHarness h;
    auto& p = h.processor;

    for (const auto& earlier : { largeBroken, largeGood })
    {
        SCOPED_TRACE (earlier.getFileName());
        p.clearMidiSource();
        h.ed().filesDropped ({ earlier.getFullPathName() }, 0, 0);
        h.ed().filesDropped ({ good.getFullPathName() }, 0, 0);
        EXPECT_EQ (p.getStyleModel().sourceName, "Later Drop");

        ASSERT_TRUE (pumpUntil ([&] { return h.ed().inspect().dropReadsRunning == 0; }, 10000));
        EXPECT_EQ (p.getStyleModel().sourceName, "Later Drop");
        EXPECT_EQ (findAlertWindow(), nullptr);
    }
}

// A valid MIDI file over the 4 MB that ZABO reads is refused for its size and told so; a drop
// whose files all fail gets one box, which names every reason found.
EDITOR_TEST (EditorDrop, AFileOverTheSizeLimitIsToldSo)
{
    using Problem = MidiStyleModel::FileProblem;
    using E = ZaboAudioProcessorEditor;

    const struct { std::vector<Problem> problems; const char* message; } messages[] = {
        { { Problem::unusable }, E::unreadableFileMessage },
        { { Problem::unusable, Problem::unusable }, E::unreadableFileMessage },
        { { Problem::tooLarge }, E::tooLargeFileMessage },
        { { Problem::tooLarge, Problem::tooLarge }, E::tooLargeFileMessage },
        { { Problem::unusable, Problem::tooLarge }, E::tooLargeOrUnreadableFilesMessage },
        { { Problem::tooLarge, Problem::unusable }, E::tooLargeOrUnreadableFilesMessage },
    };

    for (const auto& m : messages)
        EXPECT_EQ (juce::String (E::failedDropMessage (m.problems)), m.message) << m.problems.size();

    EXPECT_TRUE (juce::String (E::tooLargeFileMessage).contains ("4 MB"));
    EXPECT_TRUE (juce::String (E::tooLargeOrUnreadableFilesMessage).contains ("4 MB"));

    ScratchFolder scratch;
    const auto huge = writePaddedMidi (scratch, "Whole Album.mid", (int) MidiStyleModel::maxFileBytes);
    ASSERT_GT (huge.getSize(), MidiStyleModel::maxFileBytes);
    const auto broken = writeJunk (scratch, "broken.mid", 300);

    EditorHarness h;
    auto& p = h.processor;

    h.ed().filesDropped ({ huge.getFullPathName() }, 0, 0);
    EXPECT_EQ (takeMessageBoxText(), E::tooLargeFileMessage);

    h.ed().filesDropped ({ broken.getFullPathName(), huge.getFullPathName() }, 0, 0);
    EXPECT_EQ (takeMessageBoxText(), E::tooLargeOrUnreadableFilesMessage);
    EXPECT_FALSE (p.hasMidiSource());
}

// A drop while ZABO's own message box is open (the producer drops the right file after being told
// about the wrong one) loads, and the box closes as the drag comes over the window; a drag of
// nothing ZABO takes is refused and leaves the box. Drags go through the window's peer.
EDITOR_TEST (EditorDrop, ADropWhileTheMessageBoxIsOpenLoads)
{
    ScratchFolder scratch;
    const auto midi = scratch.getChildFile ("Right File.mid");
    ASSERT_TRUE (writeSmallMidiFile (midi));
    const auto notes = scratch.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not a line"));

    EditorHarness h;
    auto& p = h.processor;
    auto& roll = h.parts().pianoRoll;
    auto& peer = peerOf (roll);
    const auto at = toPeer (roll, roll.getLocalBounds().toFloat().getCentre()).roundToInt();
    const juce::ComponentPeer::DragInfo midiDrag { { midi.getFullPathName() }, {}, at };
    const juce::ComponentPeer::DragInfo midiText { {}, makeFileUri (midi), at };
    const juce::ComponentPeer::DragInfo notesDrag { { notes.getFullPathName() }, {}, at };

    auto openBox = [&]
    {
        showInfoMessage (h.ed(), ZaboAudioProcessorEditor::unreadableFileMessage);
        return pumpUntil ([&] { return findAlertWindow() != nullptr && h.ed().isCurrentlyBlockedByAnotherModalComponent(); }, 2000);
    };

    const struct { const char* what; juce::ComponentPeer::DragInfo drag; bool boxDuringTheDrag; } cases[] = {
        { "a file, the box open before the drag", midiDrag, false },
        { "a file named as text, the box open before the drag", midiText, false },
        { "a file, the box opening between the last move and the drop", midiDrag, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.clearMidiSource();
        peer.handleDragExit (c.drag);

        // Nothing ZABO takes: refused, and the box stays.
        ASSERT_TRUE (openBox());
        EXPECT_FALSE (peer.handleDragMove (notesDrag));
        EXPECT_FALSE (peer.handleDragDrop (notesDrag));
        EXPECT_NE (findAlertWindow(), nullptr);

        if (c.boxDuringTheDrag)
        {
            findAlertWindow()->triggerButtonClick ("OK");
            ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() == nullptr; }, 2000));
            EXPECT_TRUE (peer.handleDragMove (c.drag));
            ASSERT_TRUE (openBox());
        }
        else
        {
            EXPECT_TRUE (peer.handleDragMove (c.drag));
            EXPECT_TRUE (h.ed().inspect().dropHighlight);
            EXPECT_FALSE (h.ed().isCurrentlyBlockedByAnotherModalComponent());
        }

        EXPECT_TRUE (peer.handleDragDrop (c.drag));
        ASSERT_TRUE (pumpUntil ([&] { return p.hasMidiSource() && findAlertWindow() == nullptr; }, 3000));
        EXPECT_EQ (p.getStyleModel().sourceName, "Right File");
        EXPECT_FALSE (h.ed().inspect().dropHighlight);
    }
}

// Any other modal window over the editor (a box of JUCE's own, a popup menu, a dialog such as the
// standalone's audio settings) makes the window refuse the drag and the drop, rather than answer
// it as taken and never hand it over, also when it opens while the drag is over the window. Once
// it is closed, the next drag over the same place loads.
EDITOR_TEST (EditorDrop, ADropWhileAnotherModalWindowIsOpenIsRefused)
{
    ScratchFolder scratch;
    const auto midi = scratch.getChildFile ("Waiting Bass.mid");
    ASSERT_TRUE (writeSmallMidiFile (midi));

    EditorHarness h;
    auto& p = h.processor;
    auto& roll = h.parts().pianoRoll;
    auto& peer = peerOf (roll);
    const auto at = toPeer (roll, roll.getLocalBounds().toFloat().getCentre()).roundToInt();
    const juce::ComponentPeer::DragInfo drag { { midi.getFullPathName() }, {}, at };
    const juce::ComponentPeer::DragInfo text { {}, makeFileUri (midi), at };

    const struct { const char* what; std::function<void()> open, close; } modals[] = {
        { "JUCE's message box",
          [] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "JUCE", "A box of JUCE's own"); },
          [] { juce::Component::getCurrentlyModalComponent()->exitModalState (0); } },
        { "a popup menu",
          [&] { juce::PopupMenu menu;
                menu.addItem (1, "One");
                menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&h.parts().gearButton)); },
          [] { juce::PopupMenu::dismissAllActiveMenus(); } },
        { "a dialog window",
          [] { juce::DialogWindow::LaunchOptions o;
               auto* content = new juce::Component();
               content->setSize (300, 200);
               o.content.setOwned (content);
               o.dialogTitle = "Audio/MIDI Settings";
               o.launchAsync(); },
          [] { juce::Component::getCurrentlyModalComponent()->exitModalState (0); } },
    };

    for (const auto& m : modals)
    {
        for (const auto opensDuringTheDrag : { false, true })
        {
            for (const auto& d : { drag, text })
            {
                SCOPED_TRACE (juce::String (m.what) + (opensDuringTheDrag ? ", opening during the drag" : "")
                              + (d.files.isEmpty() ? ", text" : ", files"));
                p.clearMidiSource();
                peer.handleDragExit (d);

                if (opensDuringTheDrag)
                {
                    EXPECT_TRUE (peer.handleDragMove (d));
                }

                m.open();
                ASSERT_TRUE (pumpUntil ([&] { return h.ed().isCurrentlyBlockedByAnotherModalComponent(); }, 2000));

                if (! opensDuringTheDrag)
                {
                    EXPECT_FALSE (peer.handleDragMove (d));
                    EXPECT_FALSE (peer.handleDragMove (d));
                    EXPECT_FALSE (h.ed().inspect().dropHighlight);
                }

                EXPECT_FALSE (peer.handleDragDrop (d));
                EXPECT_FALSE (h.ed().inspect().dropHighlight);
                EXPECT_TRUE (h.ed().isCurrentlyBlockedByAnotherModalComponent()) << "the window stays open";

                m.close();
                ASSERT_TRUE (pumpUntil ([&] { return ! h.ed().isCurrentlyBlockedByAnotherModalComponent(); }, 2000));
                EXPECT_FALSE (p.hasMidiSource());

                // The next drag, over the same place.
                EXPECT_TRUE (peer.handleDragMove (d));
                EXPECT_TRUE (h.ed().inspect().dropHighlight);
                EXPECT_TRUE (peer.handleDragDrop (d));
                ASSERT_TRUE (pumpUntil ([&] { return p.hasMidiSource(); }, 3000));
                EXPECT_EQ (p.getStyleModel().sourceName, "Waiting Bass");
            }
        }
    }
}

EDITOR_TEST (EditorSeed, TypingASeedIntoTheCard)
{
    EditorHarness h;
    auto& p = h.processor;
    auto& e = h.ed();
    auto& ui = h.parts();

    const auto typeSeed = [&] (const juce::String& text, const juce::KeyPress& finish)
    {
        clickAt (ui.seedHitArea, { 40.0f, 12.0f });
        EXPECT_TRUE (ui.seedEditor.isVisible());
        EXPECT_TRUE (ui.seedEditor.hasKeyboardFocus (false));
        EXPECT_EQ (ui.seedEditor.getText(), juce::String (p.getSeed()));
        EXPECT_EQ (ui.seedEditor.getHighlightedRegion().getLength(), ui.seedEditor.getText().length());
        typeText (e, text);
        pressKey (e, finish);
        pumpUntil ([&] { return ! ui.seedEditor.isVisible(); }, 1000);
        EXPECT_FALSE (ui.seedEditor.isVisible());
        EXPECT_TRUE (e.hasKeyboardFocus (false));
    };

    const auto historyBefore = p.getRollStore().getHistory().size();
    typeSeed ("4242", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (p.getSeed(), 4242);
    EXPECT_EQ (p.getCurrentPattern().seed, 4242);
    EXPECT_EQ (p.getRollStore().getHistory().size(), historyBefore + 1);
    pumpMessages (50);
    EXPECT_EQ (ui.pianoRoll.getPattern().seed, 4242);

    // The same number again changes nothing and adds nothing.
    typeSeed ("4242", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (p.getRollStore().getHistory().size(), historyBefore + 1);

    // Zeros give seed 1; more than six digits cannot be typed.
    typeSeed ("000000", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (p.getSeed(), 1);
    typeSeed ("1234567", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (p.getSeed(), 123456);
    typeSeed ("12ab3", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (p.getSeed(), 123);

    // Escape discards.
    typeSeed ("777", juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (p.getSeed(), 123);

    // A press on the card released outside it opens nothing.
    dragFromTo (ui.seedHitArea, { 40.0f, 12.0f }, { 40.0f, 80.0f });
    EXPECT_FALSE (ui.seedEditor.isVisible());

    // A click elsewhere while the field is open discards it.
    clickAt (ui.seedHitArea, { 40.0f, 12.0f });
    typeText (e, "55");
    clickAt (ui.content, { 10.0f, 650.0f });
    ASSERT_TRUE (pumpUntil ([&] { return ! ui.seedEditor.isVisible(); }, 1000));
    EXPECT_EQ (p.getSeed(), 123);

    // The field's focus loss comes as a posted message. One that arrives after the field was
    // closed and opened again (and holds the focus) leaves the new field open.
    e.openSeedEditor();
    ASSERT_TRUE (ui.seedEditor.hasKeyboardFocus (true));
    ui.seedEditor.onFocusLost();
    EXPECT_TRUE (ui.seedEditor.isVisible());
    e.closeSeedEditor (false);
    EXPECT_FALSE (ui.seedEditor.isVisible());

    EXPECT_EQ (seedFromTypedText ("000000"), 1);
    EXPECT_EQ (seedFromTypedText ("999999"), 999999);
    EXPECT_EQ (seedFromTypedText ("99999999999999999999"), 999999);
    EXPECT_EQ (seedFromTypedText ("x"), 1);
}

EDITOR_TEST (EditorDrag, TheDraggedFileHoldsTheLineInTheDragFolder)
{
    EditorHarness h;
    auto& p = h.processor;

    const auto file = h.ed().makeDragFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), getDragFolder());

    const auto line = p.getCurrentPattern();
    const auto params = p.getCurrentParams();
    EXPECT_EQ (file.getFileName(), makeDragFileName (line, params.key, params.scale));

    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getTimeFormat(), 960);

    int noteOns = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* event : *midi.getTrack (t))
            noteOns += event->message.isNoteOn() ? 1 : 0;

    EXPECT_EQ (noteOns, (int) line.notes.size());

   #if ZABO_STANDALONE_BUILD
    // The drag octave moves the whole line (written at C3 = 48 by default; C5 is 60).
    dynamic_cast<juce::AudioParameterChoice&> (*p.apvts.getParameter (ParamIds::dragOctave)) = 3;
    EXPECT_EQ (p.getDragTransposition(), 60 - params.baseNote);
   #endif
}

} // namespace zabo::test
