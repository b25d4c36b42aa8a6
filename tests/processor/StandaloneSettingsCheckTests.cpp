// The standalone's settings file is checked before JUCE's PropertiesFile reads it: a file as the
// program writes it passes untouched and reads as before; a file that would crash or hang the
// reader (deep nesting, nesting hidden in a stored value, a value JUCE's writer dies on, a state
// that asks for gigabytes, bytes that are not UTF-8 text, binary formats, a FIFO) is refused, set
// aside beside itself (never over a file already there), and the start-up tells it once; a second
// instance started at the same moment finds it gone and starts as usual.

#include "processor/FileWriting.h"
#include "processor/InputSanitising.h"
#include "processor/StandaloneSettingsCheck.h"
#include "ProcessorTestSupport.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace zabo;

namespace
{
    juce::String repeated (const char* text, int times)
    {
        return juce::String::repeatedString (text, times);
    }

    /** A settings file with these VALUE elements, as PropertiesFile writes it. */
    juce::String settingsText (const juce::String& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n" + values + "</PROPERTIES>\r\n";
    }

    juce::String problemOf (const juce::String& text)
    {
        const auto utf8 = text.toRawUTF8();
        return findSettingsProblem (utf8, std::strlen (utf8));
    }

    juce::String problemOf (const juce::MemoryBlock& bytes)
    {
        return findSettingsProblem (bytes.getData(), bytes.getSize());
    }

    juce::PropertiesFile::Options standaloneOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "ZABO";
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        return options;
    }

    struct ScratchFolder
    {
        test::TemporaryFolder temporary { "zabo-settings" };
        juce::File folder = temporary.folder;
        juce::File file = folder.getChildFile ("ZABO.settings");
    };

    /** The file a session writes: JUCE's PropertiesFile with the values the standalone window
        stores (the device setup as an element, the processor's real state, the window's place). */
    juce::File writeSessionFile (const juce::File& file)
    {
        test::ProcessorWithEngine p;
        juce::MemoryBlock state;
        p.processor.getStateInformation (state);

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "Built-in Audio Analog Stereo");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 512);

        juce::PropertiesFile settings (file, standaloneOptions());
        settings.setValue ("windowX", 579);
        settings.setValue ("windowY", 250);
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("shouldMuteInput", true);
        settings.setValue ("filterState", state.toBase64Encoding());
        settings.setValue ("lastStateFile", "/home/u/R&B <live>/late night.state");
        settings.save();
        return file;
    }
}

TEST (StandaloneSettingsCheck, FileAsASessionWritesItPassesAndReadsAsBefore)
{
    ScratchFolder scratch;
    writeSessionFile (scratch.file);

    juce::MemoryBlock before;
    ASSERT_TRUE (scratch.file.loadFileAsData (before));
    EXPECT_EQ (problemOf (before), juce::String());
    EXPECT_EQ (checkSettingsFile (scratch.file).status, SettingsFileCheck::Status::ok);

    const auto start = prepareSettingsFile (scratch.file);
    EXPECT_TRUE (start.readable);
    EXPECT_TRUE (start.notice.isEmpty());

    juce::MemoryBlock after;
    ASSERT_TRUE (scratch.file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    juce::PropertiesFile read (scratch.file, standaloneOptions());
    EXPECT_EQ (read.getIntValue ("windowX"), 579);
    EXPECT_EQ (read.getValue ("lastStateFile"), "/home/u/R&B <live>/late night.state");
    const auto setup = read.getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "Built-in Audio Analog Stereo");

    // A missing file is no problem and no notice: JUCE starts empty.
    EXPECT_EQ (checkSettingsFile (scratch.folder.getChildFile ("none.settings")).status, SettingsFileCheck::Status::missing);
}

TEST (StandaloneSettingsCheck, TextsThatWouldCrashOrHangTheReaderAreRefused)
{
    const auto deep = settingsText (repeated ("<a>", 200000) + repeated ("</a>", 200000));
    const auto hidden = settingsText ("  <VALUE name=\"audioSetup\" val=\"" + repeated ("&lt;a&gt;", 100000) + "\"/>\r\n");
    const auto hiddenDeepEnough = settingsText ("  <VALUE name=\"audioSetup\" val=\"" + repeated ("&lt;a&gt;", maxXmlNesting + 1) + "\"/>\r\n");
    const auto shallowEscaped = settingsText ("  <VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP deviceType=&quot;JACK&quot;/&gt;\"/>\r\n");
    // JUCE's one-line writer reads a null pointer on an element that follows text.
    const auto mixed = settingsText ("  <VALUE name=\"audioSetup\"><a>text<b><c/></b></a></VALUE>\r\n");
    const auto hugeState = settingsText ("  <VALUE name=\"filterState\" val=\"2000000000.AAAA\"/>\r\n");
    const auto negativeState = settingsText ("  <VALUE name=\"filterState\" val=\"-1.AAAA\"/>\r\n");
    const auto manyValues = settingsText (repeated ("  <VALUE name=\"k\" val=\"1\"/>\r\n", maxSettingsValues + 1));
    // The reader's first pass sees only the first 8192 bytes: the root must open inside them.
    const auto lateRoot = "<?xml version=\"1.0\"?>\r\n<!--" + repeated ("x", 9000) + "-->\r\n<PROPERTIES/>\r\n";
    const auto otherRoot = juce::String ("<?xml version=\"1.0\"?>\r\n<ZaboRolls version=\"1\"/>\r\n");
    const auto unclosed = juce::String ("<?xml version=\"1.0\"?>\r\n<PROPERTIES>\r\n  <VALUE name=\"windowX\" val=\"1");

    const struct { const char* name; juce::String text; bool refused; } cases[] = {
        { "200,000 nested elements",                  deep,                true },
        { "100,000 levels escaped in a value",        hidden,              true },
        { "a value one level deeper than ours",       hiddenDeepEnough,    true },
        { "a device setup stored escaped",            shallowEscaped,      false },
        { "text before an element in a value",        mixed,               true },
        { "a state of two billion bytes",             hugeState,           true },
        { "a state of minus one bytes",               negativeState,       true },
        { "more values than the program writes",      manyValues,          true },
        { "the root after 8192 bytes",                lateRoot,            true },
        { "another program's root",                   otherRoot,           true },
        { "a file cut short",                         unclosed,            true },
        { "the empty settings file JUCE writes",      settingsText ({}),   false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (problemOf (c.text).isNotEmpty(), c.refused) << c.name << ": " << problemOf (c.text);

    // Bytes that are no UTF-8 text, and the binary formats PropertiesFile also reads.
    juce::MemoryBlock prop, cprp, zero;
    const juce::String text = settingsText ("  <VALUE name=\"x\" val=\"\"/>\r\n");
    juce::MemoryBlock bad (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    static_cast<char*> (bad.getData())[text.indexOf ("val=") + 5] = (char) 0xc3;   // a lead byte, then '"'
    EXPECT_EQ (problemOf (bad), "it is not UTF-8 text");

    prop.append ("PROP\x01\0\0\0", 8);
    cprp.append ("CPRP\x1f\x8b\x08\0", 8);
    EXPECT_EQ (problemOf (prop), "it is in a binary format that ZABO never writes");
    EXPECT_EQ (problemOf (cprp), "it is in a binary format that ZABO never writes");

    zero.append (text.toRawUTF8(), std::strlen (text.toRawUTF8()) + 1);
    EXPECT_EQ (problemOf (zero), "it is not a text file");

    juce::MemoryBlock large (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    large.append (repeated (" ", (int) maxSettingsFileBytes).toRawUTF8(), (size_t) maxSettingsFileBytes);
    EXPECT_TRUE (problemOf (large).startsWith ("it is larger than"));
}

TEST (StandaloneSettingsCheck, ARefusedFileIsSetAsideOnceAndTheProgramStartsWithDefaults)
{
    ScratchFolder scratch;
    const auto deep = settingsText (repeated ("<a>", 200000) + repeated ("</a>", 200000));
    ASSERT_TRUE (scratch.file.replaceWithText (deep));
    ASSERT_TRUE (scratch.folder.getChildFile ("ZABO.settings.bak").replaceWithText ("an older one"));

    const auto start = prepareSettingsFile (scratch.file);
    EXPECT_TRUE (start.readable);

    // Set aside beside itself as the saved rolls are, untouched, and both files named to the user.
    const auto aside = scratch.folder.getChildFile ("ZABO.settings(2).bak");
    EXPECT_EQ (start.setAside, aside);
    EXPECT_TRUE (aside.loadFileAsString() == deep);   // (not printed: 1.4 MB)
    EXPECT_FALSE (scratch.file.exists());
    EXPECT_TRUE (start.notice.contains (scratch.file.getFullPathName())) << start.notice;
    EXPECT_TRUE (start.notice.contains (aside.getFullPathName())) << start.notice;
    EXPECT_TRUE (start.notice.contains ("nested deeper")) << start.notice;

    // The program reads nothing of it: its defaults, and a fresh file when it saves.
    {
        juce::PropertiesFile settings (scratch.file, standaloneOptions());
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        settings.setValue ("windowX", 10);
        EXPECT_TRUE (settings.save());
    }

    EXPECT_EQ (checkSettingsFile (scratch.file).status, SettingsFileCheck::Status::ok);

    // Told once: the next start finds a good file and says nothing.
    EXPECT_TRUE (prepareSettingsFile (scratch.file).notice.isEmpty());
}

TEST (StandaloneSettingsCheck, AFolderOrAFifoInItsPlaceIsSetAsideWithoutBeingOpened)
{
    for (const bool fifo : { false, true })
    {
        ScratchFolder scratch;

        if (fifo)
            ASSERT_EQ (::mkfifo (scratch.file.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (scratch.file.createDirectory());

        const auto check = checkSettingsFile (scratch.file);
        EXPECT_EQ (check.status, SettingsFileCheck::Status::refused);
        EXPECT_EQ (check.problem, "it is not a regular file");

        const auto start = prepareSettingsFile (scratch.file);
        EXPECT_EQ (start.setAside, scratch.folder.getChildFile ("ZABO.settings.bak"));
        EXPECT_FALSE (scratch.file.exists());
        EXPECT_TRUE (start.setAside.exists());
    }
}

TEST (StandaloneSettingsCheck, ASetAsideNeverReplacesAFileAlreadyThere)
{
    // What is beside the file already, and the name its set-aside must take. A broken link is
    // "no file" to a look with stat (File::exists), yet a plain rename would replace it.
    struct Case { const char* label; std::vector<const char*> files; const char* brokenLink; const char* expected; };
    const Case cases[] = {
        { "nothing",       {},                                              nullptr,             "ZABO.settings.bak" },
        { ".bak",          { "ZABO.settings.bak" },                         nullptr,             "ZABO.settings(2).bak" },
        { ".bak and (2)",  { "ZABO.settings.bak", "ZABO.settings(2).bak" }, nullptr,             "ZABO.settings(3).bak" },
        { "a broken link", {},                                              "ZABO.settings.bak", "ZABO.settings(2).bak" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScratchFolder scratch;
        ASSERT_TRUE (scratch.file.replaceWithText ("refused"));

        for (const juce::String name : c.files)
        {
            ASSERT_TRUE (scratch.folder.getChildFile (name).replaceWithText ("kept " + name));
        }

        if (c.brokenLink != nullptr)
        {
            ASSERT_EQ (::symlink ("nowhere", scratch.folder.getChildFile (c.brokenLink).getFullPathName().toRawUTF8()), 0);
        }

        juce::File aside;
        int error = 0;
        ASSERT_TRUE (moveAside (scratch.file, aside, error)) << fileErrorText (error);
        EXPECT_EQ (aside, scratch.folder.getChildFile (c.expected));
        EXPECT_EQ (aside.loadFileAsString(), "refused");
        EXPECT_FALSE (scratch.file.exists());

        for (const juce::String name : c.files)
        {
            EXPECT_EQ (scratch.folder.getChildFile (name).loadFileAsString(), "kept " + name);
        }

        if (c.brokenLink != nullptr)
        {
            EXPECT_TRUE (scratch.folder.getChildFile (c.brokenLink).isSymbolicLink());
        }
    }

    // A file that is gone: nothing moved, nothing made, and the error says it is gone.
    ScratchFolder scratch;
    juce::File aside;
    int error = 0;
    EXPECT_FALSE (moveAside (scratch.file, aside, error));
    EXPECT_EQ (error, ENOENT);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (StandaloneSettingsCheck, TwoStartsAtOnceBesideARefusedFileBothStartAsUsual)
{
    // Two instances started at the same moment beside a refused file of 3.8 MB (large enough that
    // both are still reading it when the first moves it): the one that moves it tells it, the
    // other finds it gone, when it opens it or when it moves it, and starts as if there had been
    // none, saying nothing. Neither is left unable to save its settings.
    ScratchFolder scratch;
    const auto text = settingsText ("  <VALUE name=\"x\" val=\"" + repeated (" ", 3800000) + "\"/>\r\n");
    juce::MemoryBlock refused (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    static_cast<char*> (refused.getData())[text.indexOf ("val=") + 5] = (char) 0xff;   // not UTF-8
    const auto aside = scratch.folder.getChildFile ("ZABO.settings.bak");

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (scratch.file.replaceWithData (refused.getData(), refused.getSize()));

        std::atomic<int> ready { 0 };
        SettingsFileStart starts[2];
        std::vector<std::thread> instances;

        for (auto& start : starts)
            instances.emplace_back ([&]
            {
                for (++ready; ready.load() < 2;) {}
                start = prepareSettingsFile (scratch.file);
            });

        for (auto& instance : instances)
            instance.join();

        EXPECT_TRUE (starts[0].readable && starts[1].readable);
        EXPECT_NE (starts[0].setAside == aside, starts[1].setAside == aside);
        EXPECT_NE (starts[0].notice.isEmpty(), starts[1].notice.isEmpty()) << starts[0].notice << starts[1].notice;

        // Set aside once, whole, and nothing else beside it.
        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept) && kept == refused);
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        aside.deleteFile();
    }
}
