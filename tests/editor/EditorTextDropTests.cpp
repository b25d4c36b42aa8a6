// Drops whose data names files only as text (a source that offers text/plain before
// text/uri-list), and the message of a drag out whose file could not be written.

#include "EditorTestSupport.h"

#include "ui/DragFolder.h"
#include "ui/DropText.h"
#include "ui/MidiDragGesture.h"
#include "ui/MidiFileWriter.h"
#include "support/TemporaryFolder.h"

namespace zabo::test
{
namespace
{

/** The folder the files named in dropped text come from: its name needs escaping in a URI. */
struct TextDropScratch : TemporaryFolder
{
    TextDropScratch() : TemporaryFolder ("text drops") {}
};

void closeAlert (juce::AlertWindow& alert)
{
    alert.triggerButtonClick ("OK");
    pumpUntil ([] { return findAlertWindow() == nullptr; }, 2000);
}

} // namespace

EDITOR_TEST (EditorTextDrop, TheFilesThatDroppedTextNames)
{
    const auto umlaut = juce::String (juce::CharPointer_UTF8 ("/home/j\xc3\xb6rg/bass.mid"));

    const struct { juce::String text; juce::StringArray paths; } cases[] = {
        { "file:///home/u/my%20bass.mid", { "/home/u/my bass.mid" } },
        { "file://localhost/home/u/a.mid\r\n", { "/home/u/a.mid" } },
        { "FILE:///home/u/a.mid", { "/home/u/a.mid" } },
        { "file:/home/u/short.mid", { "/home/u/short.mid" } },
        { "file:///home/u/a+b%2Bc%23d.mid", { "/home/u/a+b+c#d.mid" } },
        { "file:///home/j%C3%B6rg/bass.mid", { umlaut } },
        { "/home/u/plain path.mid", { "/home/u/plain path.mid" } },
        { "# a comment\r\nfile:///a.mid\r\n\r\n  /b.midi  \n", { "/a.mid", "/b.midi" } },
        { "file://otherhost/home/u/a.mid", {} },     // not this machine's
        { "http://example.org/a.mid", {} },
        { "bass.mid", {} },                          // relative
        { "file:///home/u/a%2.mid", {} },            // broken escape
        { "file:///home/u/a%zz.mid", {} },
        { "file:///home/u/a%00.mid", {} },           // a NUL byte
        { "file:///home/u/a%FF.mid", {} },           // not UTF-8
        { "file://", {} },
        { "hello world", {} },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (localPathsInText (c.text), c.paths) << c.text;
}

EDITOR_TEST (EditorTextDrop, AMidiFileNamedAsTextLoadsLikeAFileDropAndOtherTextIsRefused)
{
    TextDropScratch scratch;
    const auto midi = scratch.folder.getChildFile ("Text Drop #1.mid");
    ASSERT_TRUE (writeSmallMidiFile (midi));
    const auto notes = scratch.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not a line"));

    EditorHarness h;
    auto& p = h.processor;
    auto& e = h.ed();

    // What a GTK source sends as text/plain: the file's URI, escaped.
    const auto uri = makeFileUri (midi);
    ASSERT_TRUE (uri.contains ("%20") && uri.contains ("%23"));
    const auto own = e.makeDragFile();
    ASSERT_TRUE (own.existsAsFile());

    // Only text naming a MIDI file it can take shows the overlay.
    const struct { juce::String text; bool highlighted; } refusals[] = {
        { "some words from a page", false },
        { "http://example.org/bass.mid", false },
        { "file://" + notes.getFullPathName(), false },
        { "file://" + own.getFullPathName(), false },   // our own dragged line
        { notes.getFullPathName() + "\n" + uri, true },
        { midi.getFullPathName(), true },
    };

    for (const auto& c : refusals)
    {
        e.textDragEnter (c.text, 10, 10);
        EXPECT_EQ (e.inspect().dropHighlight, c.highlighted) << c.text;
        e.textDragExit (c.text);
        EXPECT_FALSE (e.inspect().dropHighlight);
    }

    // Text that names nothing droppable changes nothing when it is dropped anyway.
    const auto before = p.getCurrentPattern();
    e.textDragEnter ("some words", 10, 10);
    e.textDragExit ("some words");
    e.textDropped ("some words", 10, 10);
    e.textDropped ("file://" + own.getFullPathName(), 10, 10);
    pumpMessages (100);
    EXPECT_FALSE (p.hasMidiSource());
    EXPECT_EQ (p.getCurrentPattern(), before);
    EXPECT_EQ (findAlertWindow(), nullptr);

    // The first droppable file the text names is loaded, as from a file drop.
    e.textDragEnter (notes.getFullPathName() + "\r\n" + uri + "\r\n", 10, 10);
    e.textDropped (notes.getFullPathName() + "\r\n" + uri + "\r\n", 10, 10);
    ASSERT_TRUE (pumpUntil ([&] { return p.hasMidiSource(); }, 3000));
    EXPECT_EQ (p.getStyleModel().sourceName, "Text Drop #1");

    // A MIDI file named as text that holds no notes tells so, as a dropped file does.
    const auto empty = scratch.folder.getChildFile ("empty.mid");
    ASSERT_TRUE (empty.create());
    e.textDropped (empty.getFullPathName(), 0, 0);
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { alert = findAlertWindow(); return alert != nullptr; }, 2000));
    EXPECT_EQ (alert->getDescription(), ZaboAudioProcessorEditor::unreadableFileMessage);
    closeAlert (*alert);
    EXPECT_EQ (p.getStyleModel().sourceName, "Text Drop #1");
}

// A drag whose file cannot be written (here a folder stands where the file goes, as good as a full
// disk for the writer) starts nothing, and the user is told why and where.
EDITOR_TEST (EditorTextDrop, ADragFileThatCannotBeWrittenIsTold)
{
    EditorHarness h;
    auto& p = h.processor;

    const auto line = p.getCurrentPattern();
    const auto params = p.getCurrentParams();
    ASSERT_FALSE (line.notes.empty());

    const auto folder = getUsableDragFolder();
    ASSERT_NE (folder, juce::File());
    const auto blocker = folder.getChildFile (makeDragFileName (line, params.key, params.scale));
    blocker.deleteFile();
    ASSERT_TRUE (blocker.createDirectory());

    EXPECT_EQ (h.ed().makeDragFile(), juce::File());

    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { alert = findAlertWindow(); return alert != nullptr; }, 2000));
    EXPECT_TRUE (alert->getDescription().startsWith (ZaboAudioProcessorEditor::dragFileNotWrittenMessage));
    EXPECT_TRUE (alert->getDescription().endsWith (folder.getFullPathName()));
    closeAlert (*alert);

    blocker.deleteRecursively();
    EXPECT_TRUE (h.ed().makeDragFile().existsAsFile());
    pumpMessages (100);
    EXPECT_EQ (findAlertWindow(), nullptr);
}

} // namespace zabo::test
