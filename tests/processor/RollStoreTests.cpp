// The saved rolls in "rolls.xml" (under the test's temporary HOME) and the roll history.

#include "processor/RollStore.h"
#include "processor/FileWriting.h"
#include "processor/RollChangeFiles.h"
#include "processor/RollFileFormat.h"
#include "processor/UserFileLock.h"

#include "HeldInAnotherProcess.h"
#include "support/TestRolls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using zabo::Roll;
using zabo::RollChange;
using zabo::RollStore;
namespace rollchanges = zabo::rollchanges;
namespace rollformat = zabo::rollformat;
using zabo::test::rollWithSeed;
using zabo::test::seedsOf;

namespace
{
    juce::String rollsXml (const juce::String& inner, const juce::String& root = "ZaboRolls", const juce::String& version = "1")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " version=\"" + version + "\">" + inner + "</" + root + ">";
    }

    class RollStoreFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder().deleteRecursively();
            folder().getParentDirectory().deleteRecursively();
        }

        void TearDown() override { SetUp(); }

        static juce::File file()   { return RollStore::getRollsFile(); }
        static juce::File folder() { return file().getParentDirectory(); }

        static void writeFile (const juce::String& text)
        {
            folder().createDirectory();
            ASSERT_TRUE (file().replaceWithText (text));
        }

        static int rollsOnDisk()
        {
            auto contents = rollformat::readFile (file());
            return contents.status == rollformat::FileStatus::ok ? (int) contents.rolls.size() : -1;
        }

        static juce::Array<juce::File> backups()
        {
            return folder().findChildFiles (juce::File::findFiles, false, "*.bak");
        }
    };
}

TEST_F (RollStoreFile, LivesUnderTheApplicationDataFolder)
{
    const auto expected = juce::File (juce::String (std::getenv ("HOME"))).getChildFile (".config/Korvane/ZABO/rolls.xml");
    EXPECT_EQ (file(), expected);
}

TEST_F (RollStoreFile, SavesAndReloadsNewestFirst)
{
    RollStore store;
    EXPECT_TRUE (store.getSaved().empty());

    int changes = 0;
    store.onChange = [&] { ++changes; };

    auto a = rollWithSeed (11);
    a.density = 0.123f;
    a.genre = "ukgarage";
    a.key = 6;
    auto b = rollWithSeed (22);

    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (store.addSaved (a));
    ASSERT_TRUE (store.addSaved (b));
    EXPECT_EQ (changes, 2);
    ASSERT_EQ (store.getSaved().size(), 2u);
    EXPECT_EQ (store.getSaved()[0], b);
    EXPECT_GE (store.getSaved()[1].saved, before);

    RollStore reloaded;
    ASSERT_EQ (reloaded.getSaved().size(), 2u);
    EXPECT_EQ (reloaded.getSaved()[0], b);
    EXPECT_EQ (reloaded.getSaved()[1], a);
    EXPECT_EQ (reloaded.getSaved()[1].saved, store.getSaved()[1].saved);

    auto root = juce::parseXML (file());
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("ZaboRolls"));
    EXPECT_EQ (root->getIntAttribute ("version"), 1);
    auto* first = root->getChildElement (0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getNumAttributes(), 13);
    EXPECT_EQ (first->getAttributeName (0), "seed");
    EXPECT_EQ (first->getAttributeName (11), "saved");
    EXPECT_EQ (first->getAttributeName (12), "changed");
    EXPECT_GE (first->getDoubleAttribute ("changed"), (double) before);
    EXPECT_LE (first->getDoubleAttribute ("changed"), first->getDoubleAttribute ("saved"));

    // A removal is remembered after the rolls, in elements an older version's reader passes over
    // (it takes "Roll" elements alone): the rolls it finds are the list.
    ASSERT_TRUE (reloaded.removeSaved (a));
    root = juce::parseXML (file());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_TRUE (root->getChildElement (0)->hasTagName ("Roll"));
    EXPECT_EQ (root->getChildElement (0)->getIntAttribute ("seed"), 22);
    auto* removed = root->getChildElement (1);
    EXPECT_TRUE (removed->hasTagName ("Removed"));
    EXPECT_FALSE (removed->hasTagName ("Roll"));
    EXPECT_EQ (rollformat::rollFromXml (*removed), a);
    EXPECT_FALSE (removed->hasAttribute ("saved"));
    EXPECT_GE (removed->getDoubleAttribute ("at"), (double) before);
}

TEST_F (RollStoreFile, AddingAnEqualRollChangesNothing)
{
    RollStore store;
    ASSERT_TRUE (store.addSaved (rollWithSeed (5)));
    const auto written = file().loadFileAsString();
    file().setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));

    int changes = 0;
    store.onChange = [&] { ++changes; };

    auto same = rollWithSeed (5);
    same.saved = 12345;     // the saved time does not count
    EXPECT_TRUE (store.addSaved (same));
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (store.getSaved().size(), 1u);
    EXPECT_EQ (file().getLastModificationTime().getYear(), 2000);
    EXPECT_EQ (file().loadFileAsString(), written);
}

TEST_F (RollStoreFile, KeepsAtMost512NewestFirst)
{
    juce::String inner;
    for (int i = 1; i <= 600; ++i)
        inner << "<Roll seed=\"" << i << "\"/>";
    writeFile (rollsXml (inner));

    RollStore store;
    ASSERT_EQ (store.getSaved().size(), 512u);
    EXPECT_EQ (store.getSaved().front().seed, 1);
    EXPECT_EQ (store.getSaved().back().seed, 512);

    ASSERT_TRUE (store.addSaved (rollWithSeed (9999)));
    ASSERT_EQ (store.getSaved().size(), 512u);
    EXPECT_EQ (store.getSaved().front().seed, 9999);
    EXPECT_EQ (store.getSaved().back().seed, 511);
    EXPECT_EQ (rollsOnDisk(), 512);
}

TEST_F (RollStoreFile, RemovalsThatFindNothingDoNotWrite)
{
    RollStore store;
    ASSERT_TRUE (store.addSaved (rollWithSeed (1)));
    file().setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));

    int changes = 0;
    store.onChange = [&] { ++changes; };

    EXPECT_TRUE (store.removeSavedAt (-1));
    EXPECT_TRUE (store.removeSavedAt (1));
    EXPECT_TRUE (store.removeSaved (rollWithSeed (2)));
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (file().getLastModificationTime().getYear(), 2000);

    EXPECT_TRUE (store.removeSavedAt (0));
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (store.getSaved().empty());
    EXPECT_EQ (rollsOnDisk(), 0);
}

TEST_F (RollStoreFile, TwoStoresSavingAlternatelyKeepEachOthersRolls)
{
    RollStore first, second;   // both read the same (missing) file at start

    ASSERT_TRUE (first.addSaved (rollWithSeed (1)));
    ASSERT_TRUE (second.addSaved (rollWithSeed (2)));
    ASSERT_TRUE (first.addSaved (rollWithSeed (3)));
    ASSERT_TRUE (second.addSaved (rollWithSeed (4)));
    ASSERT_TRUE (first.removeSaved (rollWithSeed (2)));     // a roll the other store saved
    ASSERT_TRUE (second.addSaved (rollWithSeed (5)));

    const std::vector<int> expected { 5, 4, 3, 1 };
    EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), expected);
    EXPECT_EQ (seedsOf (second.getSaved()), expected);    // after its write, a store holds what is on disk
    EXPECT_EQ (seedsOf (RollStore().getSaved()), expected);

    // A row's index names that row's roll, wherever the other store has moved it on disk since.
    ASSERT_EQ (seedsOf (first.getSaved()), (std::vector<int> { 4, 3, 1 }));
    ASSERT_TRUE (first.removeSavedAt (2));
    EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), (std::vector<int> { 5, 4, 3 }));
    EXPECT_EQ (seedsOf (first.getSaved()), (std::vector<int> { 5, 4, 3 }));
}

TEST_F (RollStoreFile, DamagedFiles)
{
    struct Case
    {
        const char* name;
        juce::String content;
        int loaded;             // rolls read at start
        bool readOnly;          // a newer version's file: never written
    };

    const auto deep = juce::String::repeatedString ("<Roll>", 200000);

    juce::String huge = rollsXml ("<Roll seed=\"3\"/>");
    huge << juce::String::repeatedString ("<!-- padding -->", 300000);

    const Case cases[] = {
        { "not XML",                     "this is not xml <<<",                                   0, false },
        { "empty file",                  "",                                                      0, false },
        { "another root",                rollsXml ("<Roll seed=\"3\"/>", "Rolls"),                0, false },
        { "root in other letter case",   rollsXml ("<roll seed=\"3\"/>", "zaborolls"),            1, false },
        { "no version",                  "<ZaboRolls><Roll seed=\"3\"/></ZaboRolls>",             1, false },
        { "cut short",                   rollsXml ("<Roll seed=\"3\"/>").dropLastCharacters (5),   1, false },   // the reader takes what stands
        { "deeply nested",               rollsXml (deep),                                         0, false },
        { "larger than any rolls file",  huge,                                                    0, false },
        { "newer version",               rollsXml ("<Roll seed=\"3\"/>", "ZaboRolls", "2"),       0, true },
        { "version that overflows int",  rollsXml ("<Roll seed=\"3\"/>", "ZaboRolls", "4294967297"), 0, true },
        { "huge version",                rollsXml ("<Roll seed=\"3\"/>", "ZaboRolls", "99999999999999999999999"), 0, true },
        { "version 0",                   rollsXml ("<Roll seed=\"3\"/>", "ZaboRolls", "0"),       1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        writeFile (c.content);
        const auto original = file().loadFileAsString();

        RollStore store;
        EXPECT_EQ ((int) store.getSaved().size(), c.loaded);
        EXPECT_EQ (store.isReadOnly(), c.readOnly);

        int changes = 0;
        store.onChange = [&] { ++changes; };
        const auto saved = store.addSaved (rollWithSeed (777));

        EXPECT_EQ (changes, 1);
        EXPECT_TRUE (store.isSaved (rollWithSeed (777)));

        if (c.readOnly)
        {
            // Kept for this session only; the newer file stays exactly as it was.
            EXPECT_FALSE (saved);
            EXPECT_EQ (file().loadFileAsString(), original);
            EXPECT_TRUE (backups().isEmpty());
        }
        else
        {
            EXPECT_TRUE (saved);
            EXPECT_EQ (rollsOnDisk(), c.loaded + 1);

            if (c.loaded == 0)
            {
                // What could not be read is kept beside the new file.
                ASSERT_EQ (backups().size(), 1);
                EXPECT_EQ (backups()[0].loadFileAsString(), original);
            }
            else
            {
                EXPECT_TRUE (backups().isEmpty());
            }
        }
    }
}

TEST_F (RollStoreFile, BackupsNeverOverwriteEachOther)
{
    writeFile ("first damage");
    ASSERT_TRUE (RollStore().addSaved (rollWithSeed (1)));
    writeFile ("second damage");
    ASSERT_TRUE (RollStore().addSaved (rollWithSeed (2)));

    juce::StringArray contents;
    for (auto& f : backups())
        contents.add (f.loadFileAsString());
    contents.sort (false);

    EXPECT_EQ (contents, (juce::StringArray { "first damage", "second damage" }));
}

TEST_F (RollStoreFile, AFileWrittenByANewerVersionMeanwhileIsLeftAlone)
{
    RollStore store;
    ASSERT_TRUE (store.addSaved (rollWithSeed (1)));

    writeFile (rollsXml ("<Roll seed=\"42\"/>", "ZaboRolls", "3"));
    const auto newer = file().loadFileAsString();

    EXPECT_FALSE (store.addSaved (rollWithSeed (2)));
    EXPECT_TRUE (store.isReadOnly());
    EXPECT_EQ (file().loadFileAsString(), newer);
}

TEST_F (RollStoreFile, AFailedWriteIsReportedAndClaimsNothing)
{
    // A file where the folder should be: neither the folder nor the rolls file can be made.
    folder().getParentDirectory().createDirectory();
    ASSERT_TRUE (folder().replaceWithText ("in the way"));

    RollStore store;
    int changes = 0;
    store.onChange = [&] { ++changes; };

    // The list keeps the change for this session; the user is told once why it was not written.
    EXPECT_FALSE (store.addSaved (rollWithSeed (8)));
    EXPECT_TRUE (store.isSaved (rollWithSeed (8)));
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (folder().loadFileAsString(), "in the way");

    const auto told = store.takeMessages();
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains (folder().getFullPathName())) << told[0];

    EXPECT_FALSE (store.addSaved (rollWithSeed (9)));
    EXPECT_TRUE (store.takeMessages().isEmpty());
}

TEST_F (RollStoreFile, AFolderInPlaceOfTheFile)
{
    // An empty folder is replaced by the file; one that holds anything is never removed.
    ASSERT_TRUE (file().createDirectory());
    RollStore emptyFolder;
    EXPECT_TRUE (emptyFolder.getSaved().empty());
    EXPECT_TRUE (emptyFolder.addSaved (rollWithSeed (7)));
    EXPECT_EQ (rollsOnDisk(), 1);

    SetUp();
    ASSERT_TRUE (file().getChildFile ("keep.txt").create());
    RollStore store;
    EXPECT_TRUE (store.getSaved().empty());
    EXPECT_FALSE (store.addSaved (rollWithSeed (8)));
    EXPECT_FALSE (store.takeMessages().isEmpty());
    EXPECT_TRUE (file().getChildFile ("keep.txt").existsAsFile());
}

TEST_F (RollStoreFile, AttributesAreSanitised)
{
    struct Case { const char* attributes; Roll expected; };

    auto make = [] (int seed, float density, float length, float slide, float swing,
                    int key, int scale, int octave, int range, int bars, const char* genre, int64_t saved)
    {
        Roll r;
        r.seed = seed; r.density = density; r.length = length; r.slide = slide; r.swing = swing;
        r.key = key; r.scale = scale; r.octave = octave; r.range = range; r.bars = bars; r.genre = genre; r.saved = saved;
        return r;
    };

    const Roll defaults;

    const Case cases[] = {
        { "", defaults },
        { "seed=\"0\" density=\"1.7\" key=\"14\" octave=\"-2\" genre=\"jazz\"",
          make (1, 1.0f, 0.35f, 0.25f, 0.0f, 11, 0, 0, 1, 1, "techhouse", 0) },
        { "seed=\"1234\" density=\"0.25\" length=\"0.5\" slide=\"0.75\" swing=\"0.5\" key=\"3\" scale=\"5\" octave=\"2\" range=\"0\" bars=\"2\" genre=\"latin\" saved=\"1700000000000.0\"",
          make (1234, 0.25f, 0.5f, 0.75f, 0.5f, 3, 5, 2, 0, 2, "latin", 1700000000000LL) },
        // Not finite, or absurd: the attribute's default, or the nearer end of its range.
        { "density=\"nan\" length=\"inf\" slide=\"-inf\" swing=\"1e400\" saved=\"nan\"", defaults },
        { "density=\"1e300\" length=\"-1e300\" saved=\"1e300\"", make (1, 1.0f, 0.0f, 0.25f, 0.0f, 0, 0, 1, 1, 1, "techhouse", 0) },
        { "seed=\"99999999999999999999\" key=\"-99999999999999999999\" scale=\"4294967300\" bars=\"3\" range=\"-1\"",
          make (999999, 0.5f, 0.35f, 0.25f, 0.0f, 0, 5, 1, 0, 2, "techhouse", 0) },
        { "seed=\"abc\" key=\"7.9\" genre=\"Latin\"", make (1, 0.5f, 0.35f, 0.25f, 0.0f, 7, 0, 1, 1, 1, "techhouse", 0) },
        { "saved=\"-12.9\"", make (1, 0.5f, 0.35f, 0.25f, 0.0f, 0, 0, 1, 1, 1, "techhouse", -12) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        auto e = juce::parseXML (juce::String ("<Roll ") + c.attributes + "/>");
        ASSERT_NE (e, nullptr);
        const auto r = rollformat::rollFromXml (*e);
        EXPECT_EQ (r, c.expected);
        EXPECT_EQ (r.saved, c.expected.saved);
    }
}

TEST (RollStoreText, KeyAndScale)
{
    struct Case { int key; int scale; const char* text; };
    const Case cases[] = {
        { 6, 3, "F# HARM MINOR" }, { -1, 0, "B MINOR" }, { 0, 4, "C PENTATONIC" }, { 13, 9, "C# MINOR" },
        { std::numeric_limits<int>::min(), 5, "E MAJOR" },
    };

    for (const auto& c : cases)
    {
        Roll r;
        r.key = c.key;
        r.scale = c.scale;
        EXPECT_EQ (RollStore::keyScaleText (r), juce::String (c.text)) << c.key;
    }
}

TEST (RollEquality, IgnoresTheSavedTimeOnly)
{
    Roll a, b;
    b.saved = 99;
    EXPECT_EQ (a, b);

    b.genre = "TECHHOUSE";
    EXPECT_NE (a, b);

    Roll n;
    n.density = std::nanf ("");
    EXPECT_NE (n, n);   // a NaN equals nothing, itself included
}

TEST_F (RollStoreFile, History)
{
    RollStore store;
    const auto a = rollWithSeed (1), b = rollWithSeed (2), c = rollWithSeed (3), d = rollWithSeed (4);

    EXPECT_FALSE (store.canGoBack());
    EXPECT_FALSE (store.canGoForward());
    EXPECT_EQ (store.goBack (a), nullptr);
    EXPECT_EQ (store.goForward (a), nullptr);
    store.replaceCurrent (a);
    EXPECT_TRUE (store.getHistory().empty());
    EXPECT_EQ (store.getCursor(), -1);

    store.pushHistory (a);
    EXPECT_FALSE (store.canGoBack());
    EXPECT_EQ (store.goBack (b), nullptr);
    EXPECT_EQ (store.getHistory()[0], a);    // nothing changed

    store.pushHistory (b);
    store.pushHistory (c);
    EXPECT_EQ (store.getCursor(), 2);

    auto cPrime = c;
    cPrime.density = 0.9f;
    const auto* back = store.goBack (cPrime);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (*back, b);
    EXPECT_EQ (store.getHistory()[2], cPrime);
    EXPECT_TRUE (store.canGoForward());

    store.pushHistory (d);
    ASSERT_EQ (store.getHistory().size(), 3u);
    EXPECT_EQ (store.getHistory()[0], a);
    EXPECT_EQ (store.getHistory()[1], b);
    EXPECT_EQ (store.getHistory()[2], d);
    EXPECT_EQ (store.getCursor(), 2);
    EXPECT_FALSE (store.canGoForward());

    store.goBack (d);
    store.goBack (b);
    EXPECT_EQ (store.getCursor(), 0);
    const auto* forward = store.goForward (a);
    ASSERT_NE (forward, nullptr);
    EXPECT_EQ (*forward, b);

    RollStore longHistory;
    for (int i = 1; i <= 70; ++i)
        longHistory.pushHistory (rollWithSeed (i));

    ASSERT_EQ (longHistory.getHistory().size(), 64u);
    EXPECT_EQ (longHistory.getCursor(), 63);
    EXPECT_EQ (longHistory.getHistory().front().seed, 7);
    EXPECT_EQ (longHistory.getHistory().back().seed, 70);
}

// Several programs saving at the same moment: each child process below adds its own rolls while
// the others do the same; the inter-process lock makes every read-change-write whole.
TEST_F (RollStoreFile, ProcessesSavingAtOnceLoseNoRoll)
{
    constexpr int processes = 4;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    std::vector<std::unique_ptr<juce::ChildProcess>> children;

    for (int i = 1; i <= processes; ++i)
    {
        setenv ("ZABO_TEST_CHILD", juce::String (i).toRawUTF8(), 1);
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (child->start (juce::StringArray { exe.getFullPathName(), "--gtest_filter=RollStoreChild.AddsItsRolls" }, 0));
        children.push_back (std::move (child));
    }

    unsetenv ("ZABO_TEST_CHILD");

    for (auto& child : children)
    {
        ASSERT_TRUE (child->waitForProcessToFinish (120000));
        EXPECT_EQ (child->getExitCode(), 0u);
    }

    EXPECT_EQ (rollsOnDisk(), processes * 25);
}

TEST (RollStoreChild, AddsItsRolls)
{
    const char* id = std::getenv ("ZABO_TEST_CHILD");

    if (id == nullptr)
        GTEST_SKIP() << "started by RollStoreFile.ProcessesSavingAtOnceLoseNoRoll";

    const int base = std::atoi (id) * 1000;
    RollStore store;

    // A change that finds the lock busy waits in the list and goes out with the next one.
    for (int i = 1; i <= 25; ++i)
    {
        store.addSaved (rollWithSeed (base + i));
        ASSERT_TRUE (store.isSaved (rollWithSeed (base + i)));
    }

    const auto end = juce::Time::getMillisecondCounter() + 60000;

    while (! store.retryPendingChanges() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);

    EXPECT_FALSE (store.hasPendingChanges());
}

TEST_F (RollStoreFile, ALockFileThatIsNotOursIsNeverUsed)
{
    // Something planted where the lock file goes (a link, a folder) is refused: the save reports
    // failure and the rolls file stays as it was.
    writeFile (rollsXml ("<Roll seed=\"3\"/>"));
    const auto original = file().loadFileAsString();
    const auto lockFile = file().getSiblingFile ("rolls.xml.lock");
    const auto elsewhere = folder().getSiblingFile ("elsewhere");

    struct Case { const char* name; std::function<void()> plant; };
    const Case cases[] {
        { "link", [&] { elsewhere.replaceWithText ("x"); lockFile.deleteFile();
                        ASSERT_TRUE (elsewhere.createSymbolicLink (lockFile, true)); } },
        { "folder", [&] { lockFile.deleteFile(); lockFile.createDirectory(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.plant();
        {
            // Closed before the lock file is mended (a store's last try would then write it).
            RollStore store;
            EXPECT_FALSE (store.addSaved (rollWithSeed (42)));
        }
        EXPECT_EQ (file().loadFileAsString(), original);
        EXPECT_EQ (elsewhere.existsAsFile() ? elsewhere.loadFileAsString() : juce::String ("x"), "x");
        lockFile.deleteRecursively();
    }

    // With the lock file back in our hands, saving works again.
    RollStore store;
    EXPECT_TRUE (store.addSaved (rollWithSeed (42)));
    elsewhere.deleteFile();
}

//==============================================================================
// Writes that fail part way (a full disk, here a file-size limit in a child process) leave
// rolls.xml exactly as it was, leave no temporary file or cut copy behind, and are told.
TEST_F (RollStoreFile, FailingWritesLeaveTheFileAsItWas)
{
    std::vector<Roll> seventy;
    for (int i = 1; i <= 70; ++i)
        seventy.push_back (rollWithSeed (i));

    juce::MemoryOutputStream rolls;
    rollformat::createDocument (seventy)->writeTo (rolls);

    struct Case { const char* name; juce::String content; };
    const Case cases[] {
        { "rewriting a file of 70 rolls", rolls.toString() },
        { "setting aside an unreadable file", juce::String::repeatedString ("damage ", 2000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        writeFile (c.content);
        ASSERT_GT (file().getSize(), 8192);
        const auto before = file().loadFileAsString();

        const auto pid = ::fork();
        ASSERT_GE (pid, 0);

        if (pid == 0)
        {
            // Writes past 8 KiB fail with EFBIG instead of raising SIGXFSZ.
            ::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { 8192, 8192 };
            ::setrlimit (RLIMIT_FSIZE, &limit);

            RollStore store;
            const bool refused = ! store.addSaved (rollWithSeed (999));
            const bool kept = store.isSaved (rollWithSeed (999));
            const bool told = store.takeMessages().size() == 1;
            ::_exit (refused && kept && told ? 0 : 1);
        }

        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
        EXPECT_EQ (file().loadFileAsString(), before);

        juce::StringArray names;
        for (const auto& f : folder().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        EXPECT_EQ (names, (juce::StringArray { "rolls.xml", "rolls.xml.lock" }));
    }
}

// The write itself, checked: the file is replaced only by complete contents.
TEST_F (RollStoreFile, CheckedWritesAndCopies)
{
    folder().createDirectory();
    const auto target = folder().getChildFile ("target.txt");
    const auto temp = folder().getChildFile ("target.txt.tmp");
    juce::String error;

    ASSERT_TRUE (zabo::writeFileChecked (target, temp, "hello", 5, error)) << error;
    EXPECT_EQ (target.loadFileAsString(), "hello");
    EXPECT_FALSE (temp.exists());

    const auto copy = folder().getChildFile ("copy.txt");
    ASSERT_TRUE (zabo::copyFileChecked (target, copy, error)) << error;
    EXPECT_EQ (copy.loadFileAsString(), "hello");
    EXPECT_FALSE (zabo::copyFileChecked (target, copy, error)) << "never over an existing file";

    // A temporary file that cannot be made leaves the target alone and says why.
    EXPECT_FALSE (zabo::writeFileChecked (target, folder().getChildFile ("missing/x.tmp"), "bye", 3, error));
    EXPECT_EQ (target.loadFileAsString(), "hello");
    EXPECT_TRUE (error.isNotEmpty());
}

// A file system without locks (ENOLCK, a network home folder mounted without them) still saves,
// through a temporary file of the process's own.
TEST_F (RollStoreFile, WithoutLockSupportTheFileIsStillWritten)
{
    const auto original = zabo::UserFileLock::setLockCall;
    zabo::UserFileLock::setLockCall = zabo::test::noFileLocks;

    RollStore store;
    EXPECT_TRUE (store.addSaved (rollWithSeed (3)));
    EXPECT_TRUE (store.addSaved (rollWithSeed (4)));
    EXPECT_TRUE (store.removeSaved (rollWithSeed (3)));
    zabo::UserFileLock::setLockCall = original;

    EXPECT_EQ (rollsOnDisk(), 1);
    EXPECT_TRUE (folder().findChildFiles (juce::File::findFiles, false, "*.tmp*").isEmpty());
}

namespace
{
    /** Another process holding the rolls file's lock, until release() or the end of the scope. */
    struct LockHeldElsewhere : HeldInAnotherProcess
    {
        LockHeldElsewhere()
            : HeldInAnotherProcess ([] (auto keep)
              {
                  RollStore::getRollsFile().getParentDirectory().createDirectory();
                  const zabo::UserFileLock lock (RollStore::getRollsFile().getSiblingFile ("rolls.xml.lock"), 1000);
                  keep (lock.isLocked());
              })
        {
        }
    };

    void retryUntilWritten (RollStore& store)
    {
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (! store.retryPendingChanges() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);
    }
}

// Another program holding the lock never freezes the caller: the change shows at once, waits,
// and is written once the lock is free.
TEST_F (RollStoreFile, ALockHeldElsewhereDelaysTheWriteWithoutWaitingForIt)
{
    LockHeldElsewhere other;
    ASSERT_TRUE (other.locked);

    RollStore store;
    int changes = 0;
    store.onChange = [&] { ++changes; };

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (store.addSaved (rollWithSeed (6)));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_TRUE (store.isSaved (rollWithSeed (6)));
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (store.hasPendingChanges());
    EXPECT_FALSE (store.retryPendingChanges());
    EXPECT_EQ (rollsOnDisk(), -1);

    other.release();
    const auto released = juce::Time::currentTimeMillis();
    retryUntilWritten (store);

    EXPECT_FALSE (store.hasPendingChanges());
    EXPECT_EQ (rollsOnDisk(), 1);
    EXPECT_TRUE (store.takeMessages().isEmpty()) << "a short wait is not worth a message";

    // The saved time is the write's, taken under the lock, so saved times follow the file order.
    EXPECT_GE (rollformat::readFile (file()).rolls[0].saved, released);
}

// Every change is decided on the file: a roll that another instance removed meanwhile is saved
// again, though this instance's list still shows it.
TEST_F (RollStoreFile, ARollRemovedElsewhereIsSavedAgain)
{
    RollStore first;
    ASSERT_TRUE (first.addSaved (rollWithSeed (11)));

    RollStore second;
    ASSERT_TRUE (second.isSaved (rollWithSeed (11)));
    ASSERT_TRUE (first.removeSaved (rollWithSeed (11)));
    ASSERT_EQ (rollsOnDisk(), 0);

    EXPECT_TRUE (second.addSaved (rollWithSeed (11)));
    EXPECT_EQ (rollsOnDisk(), 1);
}

// Temporary files left by writes that were killed are removed under the lock; a rolls.xml that
// is a link (a dotfile manager's) stays a link and its target is written; a file set aside is
// told, with where it went.
TEST_F (RollStoreFile, LeftoversLinksAndSetAsideFiles)
{
    folder().createDirectory();
    const auto stale = folder().getChildFile ("rolls_temp4f2a.xml");
    ASSERT_TRUE (stale.replaceWithText ("<ZaboRolls"));
    const auto staleOwn = folder().getChildFile ("rolls.xml.tmp");
    ASSERT_TRUE (staleOwn.replaceWithText ("<Zabo"));

    {
        RollStore store;
        ASSERT_TRUE (store.addSaved (rollWithSeed (1)));
        EXPECT_FALSE (stale.exists());
        EXPECT_FALSE (staleOwn.exists());
    }

    const auto dotfiles = folder().getSiblingFile ("dotfiles");
    dotfiles.createDirectory();
    const auto target = dotfiles.getChildFile ("rolls.xml");
    ASSERT_TRUE (target.replaceWithText (rollsXml ("<Roll seed=\"3\"/>")));
    file().deleteFile();
    ASSERT_TRUE (target.createSymbolicLink (file(), true));

    {
        RollStore store;
        ASSERT_EQ (store.getSaved().size(), 1u);
        ASSERT_TRUE (store.addSaved (rollWithSeed (4)));
        EXPECT_TRUE (file().isSymbolicLink());
        EXPECT_EQ ((int) rollformat::readFile (target).rolls.size(), 2);
        EXPECT_TRUE (dotfiles.findChildFiles (juce::File::findFiles, false, "*.tmp*").isEmpty());
    }

    dotfiles.deleteRecursively();
    SetUp();
    writeFile ("not a rolls file");

    RollStore store;
    ASSERT_TRUE (store.addSaved (rollWithSeed (5)));
    ASSERT_EQ (backups().size(), 1);
    const auto told = store.takeMessages();
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains (backups()[0].getFullPathName())) << told[0];
}

// Damaged files that JUCE 7.0.5's reader mishandles (reads past the end, loops forever, or
// overflows on) are never handed to it: each reads as unreadable and is set aside on the next
// save; numbers with long exponents read as their defaults; a repeated attribute reads the first.
TEST_F (RollStoreFile, HostileFilesNeverReachTheReader)
{
    struct Case { const char* name; const char* content; int loaded; };
    const Case cases[] {
        { "unterminated reference",   "<x>&#x", 0 },
        { "instruction in element",   "<ZaboRolls version=\"1\"><?x?>b</ZaboRolls>", 0 },
        { "entity parsed again",      "<ZaboRolls version=\"1\">&<Roll>&#x33;</ZaboRolls>", 0 },     // found by fuzzing
        { "invalid UTF-8",            "<ZaboRolls version=\"1\"><Roll seed=\"3\" genre=\"\xdc\"/></ZaboRolls>", 0 },
        { "long exponents",           "<ZaboRolls version=\"1\"><Roll seed=\"3\" density=\"1e9999999999\" saved=\"-1e99999999999\"/></ZaboRolls>", 1 },
        { "repeated attribute",       "<ZaboRolls version=\"1\"><Roll seed=\"3\" seed=\"4\"/></ZaboRolls>", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        folder().createDirectory();
        ASSERT_TRUE (file().replaceWithData (c.content, std::strlen (c.content)));

        RollStore store;
        ASSERT_EQ ((int) store.getSaved().size(), c.loaded);

        if (c.loaded == 1)
        {
            EXPECT_EQ (store.getSaved()[0].seed, 3);
            EXPECT_EQ (store.getSaved()[0].density, 0.5f);
            EXPECT_EQ (store.getSaved()[0].saved, 0);
        }

        EXPECT_TRUE (store.addSaved (rollWithSeed (777)));
        EXPECT_EQ (backups().size(), c.loaded == 0 ? 1 : 0);
    }

    // A FIFO in place of the file neither blocks the start nor is read.
    SetUp();
    folder().createDirectory();
    ASSERT_EQ (::mkfifo (file().getFullPathName().toRawUTF8(), 0600), 0);
    RollStore store;
    EXPECT_TRUE (store.getSaved().empty());
    EXPECT_EQ (rollformat::readFile (file()).status, rollformat::FileStatus::unreadable);
    EXPECT_FALSE (store.addSaved (rollWithSeed (5)));
    EXPECT_TRUE (store.isSaved (rollWithSeed (5)));
}

//==============================================================================
namespace
{
    juce::Array<juce::File> changeFiles()
    {
        return RollStore::getRollsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "rolls.xml.changes-*");
    }

}

// A store that closes while another program holds the lock loses nothing: its waiting changes
// are kept beside the list, every store that starts shows them, and the next one that gets the
// lock writes them into rolls.xml, in the order they were made.
TEST_F (RollStoreFile, ChangesWaitingWhenAStoreClosesUnderAHeldLockSurvive)
{
    {
        RollStore store;
        ASSERT_TRUE (store.addSaved (rollWithSeed (1)));
        ASSERT_TRUE (store.addSaved (rollWithSeed (2)));
    }

    const auto before = file().loadFileAsString();
    LockHeldElsewhere other;
    ASSERT_TRUE (other.locked);

    {
        RollStore closing;
        EXPECT_FALSE (closing.addSaved (rollWithSeed (3)));
        EXPECT_FALSE (closing.removeSaved (rollWithSeed (1)));
        EXPECT_TRUE (closing.hasPendingChanges());
    }

    // Nothing was written under the other program's lock; the changes wait beside the list.
    EXPECT_EQ (file().loadFileAsString(), before);
    EXPECT_EQ (changeFiles().size(), 1);

    // A store that starts now (in this process or another) shows them at once.
    RollStore later;
    EXPECT_EQ (seedsOf (later.getSaved()), (std::vector<int> { 3, 2 }));
    EXPECT_TRUE (later.hasPendingChanges());

    // It removes the roll the closed store saved, after that store saved it: the later change wins.
    EXPECT_FALSE (later.removeSaved (rollWithSeed (3)));
    EXPECT_FALSE (later.addSaved (rollWithSeed (4)));
    EXPECT_EQ (seedsOf (later.getSaved()), (std::vector<int> { 4, 2 }));

    other.release();
    retryUntilWritten (later);

    EXPECT_FALSE (later.hasPendingChanges());
    EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), (std::vector<int> { 4, 2 }));
    EXPECT_EQ (seedsOf (later.getSaved()), (std::vector<int> { 4, 2 }));
    EXPECT_TRUE (changeFiles().isEmpty());
    EXPECT_TRUE (later.takeMessages().isEmpty());
    EXPECT_EQ (seedsOf (RollStore().getSaved()), (std::vector<int> { 4, 2 }));
}

// The next store to start takes the changes in by itself when the lock is free, also over a
// rolls.xml that is missing or unreadable (set aside first, as with any write).
TEST_F (RollStoreFile, AStoreThatStartsTakesInTheChangesLeftBesideTheList)
{
    struct Case { const char* name; const char* content; std::vector<int> expected; };
    const Case cases[] {
        { "readable file",   "<ZaboRolls version=\"1\"><Roll seed=\"1\"/></ZaboRolls>", { 5, 1 } },
        { "missing file",    nullptr,                                                  { 5 } },
        { "unreadable file", "not a rolls file",                                       { 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();

        if (c.content != nullptr)
            writeFile (c.content);

        {
            LockHeldElsewhere other;
            ASSERT_TRUE (other.locked);
            RollStore closing;
            EXPECT_FALSE (closing.addSaved (rollWithSeed (5)));
        }

        ASSERT_EQ (changeFiles().size(), 1);

        RollStore next;
        EXPECT_EQ (seedsOf (next.getSaved()), c.expected);
        EXPECT_FALSE (next.hasPendingChanges());
        EXPECT_TRUE (changeFiles().isEmpty());
        EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), c.expected);
        EXPECT_EQ (backups().size(), std::strcmp (c.name, "unreadable file") == 0 ? 1 : 0);
    }
}

// Files of changes are outside input too: one that cannot be read is set aside (and told) while
// the others are taken in; one written by a newer version is left for it.
TEST_F (RollStoreFile, FilesOfChangesThatCannotBeReadAreSetAside)
{
    folder().createDirectory();
    const auto changesFile = [] (const char* suffix) { return folder().getChildFile (juce::String ("rolls.xml.changes-") + suffix); };

    std::vector<RollChange> adds { { true, rollWithSeed (7), 100 }, { true, rollWithSeed (8), 200 } };
    juce::MemoryOutputStream good;
    rollformat::createChangesDocument (adds)->writeTo (good);
    ASSERT_TRUE (changesFile ("000000000000100-1-1").replaceWithData (good.getData(), good.getDataSize()));

    ASSERT_TRUE (changesFile ("000000000000200-1-2").replaceWithText (juce::String::repeatedString ("<Add>", 100000)));
    ASSERT_TRUE (changesFile ("000000000000300-1-3").replaceWithText ("<ZaboRollChanges version=\"2\"><Add seed=\"9\"/></ZaboRollChanges>"));
    ASSERT_TRUE (changesFile ("000000000000400-1-4").replaceWithText ("<ZaboRollChanges version=\"1\"><Remove seed=\"7\" at=\"400\"/><Other seed=\"10\"/></ZaboRollChanges>"));

    RollStore store;
    EXPECT_EQ (seedsOf (store.getSaved()), (std::vector<int> { 8 }));
    EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), (std::vector<int> { 8 }));

    juce::StringArray left;
    for (const auto& f : folder().findChildFiles (juce::File::findFiles, false, "rolls.xml.changes-*"))
        left.add (f.getFileName());
    left.sort (false);
    EXPECT_EQ (left, (juce::StringArray { "rolls.xml.changes-000000000000200-1-2.bak", "rolls.xml.changes-000000000000300-1-3" }));

    const auto told = store.takeMessages();
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains ("rolls.xml.changes-000000000000200-1-2.bak")) << told[0];

    // Written and read back: every field and the time of the change.
    std::vector<RollChange> read;
    bool newer = true;
    auto roll = rollWithSeed (123);
    roll.genre = "ukgarage";
    roll.density = 0.1f;
    juce::MemoryOutputStream out;
    rollformat::createChangesDocument ({ { false, roll, 1700000000123LL } })->writeTo (out);
    ASSERT_TRUE (rollformat::parseChanges (out.getData(), out.getDataSize(), read, newer));
    EXPECT_FALSE (newer);
    ASSERT_EQ (read.size(), 1u);
    EXPECT_FALSE (read[0].add);
    EXPECT_EQ (read[0].roll, roll);
    EXPECT_EQ (read[0].at, 1700000000123LL);
}

// The message thread only ever tries the lock: under a lock that another program keeps, saves,
// removals and the timer's retries each return at once (waiting for it took 100 ms per try).
TEST_F (RollStoreFile, UnderAHeldLockEveryTryReturnsAtOnce)
{
    LockHeldElsewhere other;
    ASSERT_TRUE (other.locked);
    RollStore store;

    const auto start = juce::Time::getMillisecondCounter();
    int tries = 0;

    for (int i = 1; i <= 10; ++i, tries += 2)
    {
        EXPECT_FALSE (store.addSaved (rollWithSeed (i)));
        EXPECT_FALSE (store.removeSaved (rollWithSeed (100 + i)));
    }

    const auto changesTook = juce::Time::getMillisecondCounter() - start;

    // The timer's retries, each once it is due.
    juce::uint32 retriesTook = 0;

    for (int i = 0; i < 3; ++i, ++tries)
    {
        juce::Thread::sleep (260);
        const auto retryStart = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (store.retryPendingChanges());
        retriesTook += juce::Time::getMillisecondCounter() - retryStart;
    }

    // A generous bound: 23 tries that waited 100 ms each took 2.3 s.
    EXPECT_LT (changesTook + retriesTook, 1000u) << tries << " tries";
    EXPECT_EQ (store.getSaved().size(), 10u);
}

// What was wrong with the file at start is told once, naming the file and saying it is kept.
TEST_F (RollStoreFile, AnUnreadableFileAtStartIsToldOnce)
{
    struct Case
    {
        const char* name;
        std::function<void()> make;
        const char* because;        // empty: nothing to tell
        bool setAside;              // the message says where it goes before a new one is written
    };

    const auto bigRoll = "<ZaboRolls version=\"1\"><Roll seed=\"3\"/></ZaboRolls>" + juce::String::repeatedString (" ", 5 * 1024 * 1024);

    std::vector<Case> cases {
        { "missing",             [] {},                                                               "",  false },
        { "readable",            [] { writeFile (rollsXml ("<Roll seed=\"3\"/>")); },                 "",  false },
        { "invalid UTF-8",       [] { const char bytes[] = "<ZaboRolls version=\"1\"><Roll genre=\"\xc3\x28\"/></ZaboRolls>";
                                      folder().createDirectory();
                                      ASSERT_TRUE (file().replaceWithData (bytes, sizeof (bytes) - 1)); },
                                 "not UTF-8", true },
        { "not a rolls file",    [] { writeFile ("<Presets/>"); },                                    "not a saved-rolls file", true },
        { "too large",           [&] { writeFile (bigRoll); },                                        "larger than 4 MB", true },
        { "a FIFO",              [] { folder().createDirectory();
                                      ASSERT_EQ (::mkfifo (file().getFullPathName().toRawUTF8(), 0600), 0); },
                                 "not a regular file", false },
        { "newer version",       [] { writeFile (rollsXml ("<Roll seed=\"3\"/>", "ZaboRolls", "2")); }, "newer version", false },
    };

    if (::geteuid() != 0)   // permissions do not hold the superuser back
        cases.push_back ({ "no permission", [] { writeFile (rollsXml ("")); ::chmod (file().getFullPathName().toRawUTF8(), 0); },
                           "permission denied", false });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        c.make();

        RollStore store;
        const auto notice = store.takeStartupNotice();

        if (*c.because == 0)
        {
            EXPECT_TRUE (notice.isEmpty()) << notice;
            continue;
        }

        EXPECT_TRUE (notice.contains (file().getFullPathName())) << notice;
        EXPECT_TRUE (notice.contains (c.because)) << notice;
        EXPECT_TRUE (notice.contains ("kept")) << notice;
        EXPECT_EQ (notice.contains ("rolls.xml.bak"), c.setAside) << notice;
        EXPECT_TRUE (store.takeStartupNotice().isEmpty()) << "told once";
        EXPECT_TRUE (store.takeMessages().isEmpty()) << "not before the list is shown";
        ::chmod (file().getFullPathName().toRawUTF8(), 0600);
    }

    // Once the file has been set aside and rewritten there is nothing left to tell of it.
    SetUp();
    writeFile ("not a rolls file");
    RollStore store;
    ASSERT_TRUE (store.addSaved (rollWithSeed (4)));
    EXPECT_TRUE (store.takeStartupNotice().isEmpty());
}

// With no room left for a new file (no inodes, or no blocks), the message blames the full disk,
// whether the lock file or the temporary file could not be made; the file stays as it was.
TEST_F (RollStoreFile, NoRoomForNewFilesIsToldAsAFullDisk)
{
    const auto original = zabo::openForWriting;

    for (const bool lockFileExists : { false, true })
    {
        SCOPED_TRACE (lockFileExists ? "the temporary file" : "the lock file");
        SetUp();
        writeFile (rollsXml ("<Roll seed=\"3\"/>"));
        const auto before = file().loadFileAsString();

        if (lockFileExists)
        {
            ASSERT_TRUE (file().getSiblingFile ("rolls.xml.lock").create());
        }

        zabo::openForWriting = [] (const char* path, int flags, mode_t mode)
        {
            if ((flags & O_CREAT) != 0 && ::access (path, F_OK) != 0)
            {
                errno = ENOSPC;
                return -1;
            }

            return ::open (path, flags, mode);
        };

        {
            RollStore store;
            EXPECT_FALSE (store.addSaved (rollWithSeed (4)));
            EXPECT_TRUE (store.isSaved (rollWithSeed (4)));

            const auto told = store.takeMessages();
            ASSERT_EQ (told.size(), 1);
            EXPECT_TRUE (told[0].contains ("disk is full")) << told[0];
            EXPECT_FALSE (told[0].contains ("lock")) << told[0];
        }

        zabo::openForWriting = original;
        EXPECT_EQ (file().loadFileAsString(), before);
    }
}

namespace
{
    /** A writer busy with a temporary file, as writeFileChecked is from the file's creation to
        its rename: it holds a lock on the file until it goes. */
    struct BeingWritten
    {
        explicit BeingWritten (const juce::File& f)
            : fd (::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC))
        {
            struct flock request {};
            request.l_type = F_WRLCK;
            request.l_whence = SEEK_SET;
            locked = fd >= 0 && ::fcntl (fd, F_OFD_SETLK, &request) == 0;
        }

        ~BeingWritten()     { if (fd >= 0) ::close (fd); }

        int fd = -1;
        bool locked = false;

        BeingWritten (const BeingWritten&) = delete;
        BeingWritten& operator= (const BeingWritten&) = delete;
    };
}

// Temporary files that writes killed midway left behind are removed when a store starts with the
// lock free: today's name and the older names at once; the ones written without the lock only
// when no writer holds them (however old they look: a clock ahead, or a network home whose server
// stamps times from a clock behind, makes a file being written look old), and not while they are
// young (a release before this one writes them without holding them).
TEST_F (RollStoreFile, LeftoverTemporaryFilesAreRemovedAtStart)
{
    writeFile (rollsXml ("<Roll seed=\"3\"/>"));
    const auto before = file().loadFileAsString();
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    struct Leftover { const char* name; bool old; bool inUse; bool removed; };
    const Leftover leftovers[] {
        { "rolls.xml.tmp",                               false, false, true },
        { "rolls_temp4f2a.xml",                          false, false, true },
        { "rolls.xml.tmp-4242",                          true,  false, true },
        { "rolls.xml.tmp-4243",                          false, false, false },
        { "rolls.xml.tmp-4244",                          true,  true,  false },
        { "rolls.xml.changes-000000000000001-7-1.tmp",   true,  false, true },
        { "rolls.xml.changes-000000000000001-7-2.tmp",   false, false, false },
        { "rolls.xml.changes-000000000000001-7-3.tmp",   true,  true,  false },
    };

    std::vector<std::unique_ptr<BeingWritten>> writers;

    for (const auto& l : leftovers)
    {
        const auto f = folder().getChildFile (l.name);
        ASSERT_TRUE (f.replaceWithText ("<Zabo"));

        if (l.old)
            f.setLastModificationTime (old);

        if (l.inUse)
        {
            writers.push_back (std::make_unique<BeingWritten> (f));
            ASSERT_TRUE (writers.back()->locked) << l.name;
        }
    }

    {
        // Under a lock held elsewhere nothing is touched.
        LockHeldElsewhere other;
        ASSERT_TRUE (other.locked);
        RollStore store;

        for (const auto& l : leftovers)
            EXPECT_TRUE (folder().getChildFile (l.name).exists()) << l.name;
    }

    RollStore store;
    EXPECT_EQ (store.getSaved().size(), 1u);
    EXPECT_EQ (file().loadFileAsString(), before);

    for (const auto& l : leftovers)
        EXPECT_EQ (! folder().getChildFile (l.name).exists(), l.removed) << l.name;

    // Once its writer is done with it, an old one goes with the next write.
    writers.clear();
    EXPECT_TRUE (store.addSaved (rollWithSeed (4)));

    for (const auto& l : leftovers)
        EXPECT_EQ (! folder().getChildFile (l.name).exists(), l.removed || l.old) << l.name;
}

namespace
{
    /** The rename that puts a file of changes in its place, with something done first (once):
        another store starting, say, while it waits on a slow disk. */
    struct BeforeTheRename
    {
        explicit BeforeTheRename (std::function<void (const juce::File& temp)> what)
        {
            action = std::move (what);
            done = false;
            zabo::renameIntoPlace = rename;
        }

        ~BeforeTheRename()  { zabo::renameIntoPlace = ::rename; }

        static int rename (const char* from, const char* to)
        {
            const juce::File temp (from);

            if (! done && temp.getFileName().startsWith (rollchanges::prefix))
            {
                done = true;
                action (temp);
            }

            return ::rename (from, to);
        }

        static inline std::function<void (const juce::File&)> action;
        static inline bool done = false;
    };
}

// A store closes while another program holds the lock: its change goes beside the list, through a
// temporary file and a rename. Before the rename, the lock is let go and another store starts
// (to which the temporary file looks 11 minutes or an hour old: its clock is ahead, or the
// server of a network home stamps times from a clock behind), or the temporary file goes
// (another cleaner). The change is never lost: a file being written is never removed, and one that
// did not reach its place is written again.
TEST_F (RollStoreFile, AFileOfChangesBeingWrittenIsNeverLost)
{
    struct Case { const char* name; int minutesOld; bool goes; };
    const Case cases[] {
        { "another store starts, the file an hour old to it",      60, false },
        { "another store starts, the file 11 minutes old to it",   11, false },
        { "the temporary file goes before the rename",             60, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        writeFile (rollsXml ("<Roll seed=\"1\"/>"));
        auto other = std::make_unique<LockHeldElsewhere>();
        ASSERT_TRUE (other->locked);

        auto closing = std::make_unique<RollStore>();
        EXPECT_FALSE (closing->addSaved (rollWithSeed (5)));
        bool sawTemporary = false;

        {
            BeforeTheRename standIn ([&] (const juce::File& temp)
            {
                sawTemporary = temp.existsAsFile();
                temp.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (c.minutesOld));

                if (c.goes)
                {
                    temp.deleteFile();
                    return;
                }

                other.reset();
                RollStore starting;
                EXPECT_EQ (seedsOf (starting.getSaved()), (std::vector<int> { 1 }));
            });

            closing.reset();
        }

        EXPECT_TRUE (sawTemporary);
        EXPECT_EQ (changeFiles().size(), 1);
        other.reset();

        RollStore next;
        EXPECT_EQ (seedsOf (next.getSaved()), (std::vector<int> { 5, 1 }));
        EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), (std::vector<int> { 5, 1 }));
        EXPECT_TRUE (changeFiles().isEmpty());
        EXPECT_TRUE (folder().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
    }
}

//==============================================================================
namespace
{
    /** A file of changes beside the list, named as a store names them: the number orders it
        among the others (the order they were written). */
    juce::File writeChangesFileNumbered (int number, const std::vector<RollChange>& changes)
    {
        const auto f = RollStore::getRollsFile().getSiblingFile ("rolls.xml.changes-" + juce::String (number).paddedLeft ('0', 15) + "-1-1");
        juce::MemoryOutputStream out;
        rollformat::createChangesDocument (changes)->writeTo (out);
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithData (out.getData(), out.getDataSize()));
        return f;
    }

    RollChange addAt (int seed, juce::int64 at)      { return { true, rollWithSeed (seed), at }; }
    RollChange removeAt (int seed, juce::int64 at)   { return { false, rollWithSeed (seed), at }; }
}

// Changes apply in the order they were made, whichever files hold them and however many there
// are: an earlier-written file adds roll 777 at 90, the last-written one removes it at 50, so it
// stays. Taken 16 files a write, the 17th file's older removal came after the addition.
TEST_F (RollStoreFile, ChangesBesideTheListApplyInTheOrderMade)
{
    for (const int files : { 2, 16, 17, 40 })
    {
        SCOPED_TRACE (juce::String (files) + " files");
        SetUp();
        writeFile (rollsXml ("<Roll seed=\"777\"/><Roll seed=\"1\"/>"));

        writeChangesFileNumbered (1, { addAt (777, 90) });

        for (int i = 2; i < files; ++i)
            writeChangesFileNumbered (i, { addAt (1000 + i, 1000 + i) });

        writeChangesFileNumbered (files, { removeAt (777, 50) });

        std::vector<int> expected;
        for (int i = files - 1; i >= 2; --i)
            expected.push_back (1000 + i);

        expected.push_back (777);
        expected.push_back (1);

        RollStore store;
        EXPECT_EQ (seedsOf (store.getSaved()), expected);
        EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), expected);
        EXPECT_TRUE (changeFiles().isEmpty());
        EXPECT_FALSE (store.hasPendingChanges());
    }
}

// Changes spread over many files, written in another order than made, apply in the order made:
// the list, newest first, shows it; equal times keep the files' order.
TEST_F (RollStoreFile, ChangesSpreadOverManyFilesApplyInTheOrderMade)
{
    writeFile (rollsXml ("<Roll seed=\"5\"/>"));
    constexpr int files = 40;

    for (int i = 0; i < files; ++i)
    {
        const juce::int64 made = 1000 + (i * 7) % files;   // every time once, out of order
        writeChangesFileNumbered (i + 1, { addAt (100 + (int) made, made), removeAt (5, 1000 + files / 2) });
    }

    // Two made at the same time: the earlier-written file's change first.
    writeChangesFileNumbered (files + 1, { addAt (3, 2000) });
    writeChangesFileNumbered (files + 2, { addAt (4, 2000) });

    std::vector<int> expected { 4, 3 };
    for (int made = 1000 + files - 1; made >= 1000; --made)
        expected.push_back (100 + made);

    RollStore store;
    EXPECT_EQ (seedsOf (store.getSaved()), expected);
    EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), expected);
    EXPECT_TRUE (changeFiles().isEmpty());
}

// 40 files of changes that cannot be read are told in one message, naming them (with an
// unreadable rolls.xml set aside by the same write, in the same message).
TEST_F (RollStoreFile, FilesOfChangesSetAsideAreToldInOneMessage)
{
    for (const bool unreadableList : { false, true })
    {
        SCOPED_TRACE (unreadableList ? "rolls.xml unreadable too" : "rolls.xml readable");
        SetUp();
        writeFile (unreadableList ? juce::String ("not a rolls file") : rollsXml ("<Roll seed=\"1\"/>"));

        for (int i = 1; i <= 40; ++i)
            ASSERT_TRUE (folder().getChildFile ("rolls.xml.changes-" + juce::String (i).paddedLeft ('0', 15) + "-1-1")
                             .replaceWithText ("<ZaboRollChanges version=\"1\"><Add seed=\"9\""));

        writeChangesFileNumbered (41, { addAt (8, 100) });

        RollStore store;
        const auto expected = unreadableList ? std::vector<int> { 8 } : std::vector<int> { 8, 1 };
        EXPECT_EQ (seedsOf (store.getSaved()), expected);

        const auto told = store.takeMessages();
        ASSERT_EQ (told.size(), 1) << told.joinIntoString ("\n---\n");
        EXPECT_TRUE (told[0].contains ("40 files of saved-roll changes")) << told[0];
        EXPECT_TRUE (told[0].contains ("rolls.xml.changes-000000000000001-1-1.bak")) << told[0];
        EXPECT_TRUE (told[0].contains ("and 32 more")) << told[0];
        EXPECT_EQ (told[0].contains ("rolls.xml.bak"), unreadableList) << told[0];
        EXPECT_TRUE (store.takeStartupNotice().isEmpty());

        EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, "rolls.xml.changes-*.bak").size(), 40);
        EXPECT_EQ (changeFiles().size(), 40);   // the set-aside ones only
    }
}

// A newer version's file of changes is known by its start: never read in full (a gigabyte here,
// sparse), never removed, and not looked at again while it stays as it is. One over the bound
// that is not a newer version's is set aside like any unreadable one; a full file of ours is
// well within it.
TEST_F (RollStoreFile, FilesOfChangesAreReadWithinABound)
{
    folder().createDirectory();
    const auto huge = folder().getChildFile ("rolls.xml.changes-000000000000001-1-1");
    ASSERT_TRUE (huge.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZaboRollChanges version=\"2\">\r\n"));
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) 1 << 30), 0);

    auto first = rollchanges::readFile (huge);
    EXPECT_EQ (first.status, rollchanges::Status::newer);
    EXPECT_LE (first.bytesRead, 4096u);
    auto again = rollchanges::readFile (huge);
    EXPECT_EQ (again.status, rollchanges::Status::newer);
    EXPECT_EQ (again.bytesRead, 0u);

    // A start the quick look cannot read (a comment first): the whole small file tells, once.
    const auto commented = folder().getChildFile ("rolls.xml.changes-000000000000002-1-1");
    ASSERT_TRUE (commented.replaceWithText ("<!-- x --><ZaboRollChanges version=\"3\"><Add seed=\"2\"/></ZaboRollChanges>"));
    EXPECT_EQ (rollchanges::readFile (commented).status, rollchanges::Status::newer);
    EXPECT_EQ (rollchanges::readFile (commented).bytesRead, 0u);

    // Over the bound and of this version: not ours, set aside.
    juce::String big ("<ZaboRollChanges version=\"1\">");
    while (big.length() <= rollformat::maxChangesFileBytes)
        big << juce::String::repeatedString ("<Add seed=\"5\" at=\"5\"/>\r\n", 10000);
    const auto over = folder().getChildFile ("rolls.xml.changes-000000000000003-1-1");
    ASSERT_TRUE (over.replaceWithText (big + "</ZaboRollChanges>"));
    EXPECT_EQ (rollchanges::readFile (over).status, rollchanges::Status::unreadable);

    // The most a store writes to one file, with the longest values, is read back whole.
    std::vector<RollChange> longest;
    for (int i = 0; i < rollformat::maxChangesPerFile; ++i)
    {
        Roll r;
        r.seed = 999000 + i % 1000;
        r.density = 0.123456789f;
        r.length = std::nextafter (1.0f, 0.0f);
        r.slide = 1.0e-7f;
        r.swing = 0.987654321f;
        r.key = 11;
        r.scale = 5;
        r.octave = 3;
        r.range = 2;
        r.bars = 2;
        r.genre = "minimaldeeptech";
        r.saved = -9223372036854775807LL;
        longest.push_back ({ i % 2 == 0, r, -9223372036854775807LL + i });
    }

    juce::MemoryOutputStream out;
    rollformat::createChangesDocument (longest)->writeTo (out);
    EXPECT_LT ((int64_t) out.getDataSize(), rollformat::maxChangesFileBytes * 3 / 4);
    const auto full = writeChangesFileNumbered (4, {});
    ASSERT_TRUE (full.replaceWithData (out.getData(), out.getDataSize()));
    const auto read = rollchanges::readFile (full);
    ASSERT_EQ (read.status, rollchanges::Status::read);
    EXPECT_EQ (read.changes.size(), longest.size());
    full.deleteFile();

    // A store starting beside them and saving: the newer version's files stay as they are, the
    // file over the bound is set aside and told, and the good change is taken in.
    writeChangesFileNumbered (5, { addAt (6, 100) });
    {
        RollStore store;
        EXPECT_TRUE (store.addSaved (rollWithSeed (7)));
        EXPECT_EQ (seedsOf (store.getSaved()), (std::vector<int> { 7, 6 }));

        const auto told = store.takeMessages();
        ASSERT_EQ (told.size(), 1);
        EXPECT_TRUE (told[0].contains ("rolls.xml.changes-000000000000003-1-1.bak")) << told[0];
    }

    EXPECT_EQ (huge.getSize(), (juce::int64) 1 << 30);
    EXPECT_TRUE (commented.existsAsFile());
    EXPECT_FALSE (over.exists());
    EXPECT_TRUE (over.getSiblingFile (over.getFileName() + ".bak").existsAsFile());
    EXPECT_EQ (changeFiles().size(), 3);
}

// What the start of a file of changes tells of its version, only where the XML reader would
// find the same.
TEST (RollStoreChanges, VersionFromTheStartOfAFile)
{
    juce::MemoryOutputStream ours;
    rollformat::createChangesDocument ({ addAt (1, 2) })->writeTo (ours);

    struct Case { const char* name; juce::String text; std::optional<juce::int64> version; };
    const Case cases[] {
        { "as a store writes it",     ours.toString(),                                                     1 },
        { "a newer version",          "<?xml version=\"1.0\"?>\n<ZaboRollChanges version=\"2\">",          2 },
        { "no declaration",           " \r\n<ZaboRollChanges other='x' version='17'><Add/>",               17 },
        { "letter case",              "<zaborollchanges version=\"3\"/>",                                  3 },
        { "no version",               "<ZaboRollChanges><Add seed=\"1\"/></ZaboRollChanges>",              1 },
        { "start tag cut short",      "<?xml version=\"1.0\"?><ZaboRollChanges version=\"2",               std::nullopt },
        { "declaration cut short",    "<?xml version=\"1.0\"",                                             std::nullopt },
        { "a comment first",          "<!-- --><ZaboRollChanges version=\"2\">",                           std::nullopt },
        { "a DOCTYPE first",          "<!DOCTYPE z><ZaboRollChanges version=\"2\">",                       std::nullopt },
        { "an entity in the version", "<ZaboRollChanges version=\"&#50;\">",                               std::nullopt },
        { "another root",             "<ZaboRolls version=\"2\">",                                         std::nullopt },
        { "a longer root name",       "<ZaboRollChangesX version=\"2\">",                                  std::nullopt },
        { "no space before a name",   "<ZaboRollChanges a=\"1\"version=\"2\">",                            std::nullopt },
        { "empty",                    "",                                                                  std::nullopt },
        { "only the tag's opening",   "<",                                                                 std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto utf8 = c.text.toStdString();
        EXPECT_EQ (rollformat::changesVersionAtStart (utf8.data(), utf8.size()), c.version) << c.name;
    }

    const char zeroInside[] = "<ZaboRollChanges\0 version=\"2\">";
    EXPECT_EQ (rollformat::changesVersionAtStart (zeroInside, sizeof (zeroInside) - 1), std::nullopt);
}

//==============================================================================
// A change never undoes a newer change to the same roll, whichever instance writes it and when.
namespace
{
    /** Starts another process making the changes; given holdUntil, it makes them, creates the
        file of that name with ".ready" added, and writes them only once holdUntil exists. */
    std::unique_ptr<juce::ChildProcess> startChangesInAnotherProcess (const char* changes,
                                                                     const juce::File& holdUntil = {})
    {
        const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        setenv ("ZABO_TEST_CHANGES", changes, 1);
        setenv ("ZABO_TEST_CHILD", "1", 1);     // it keeps this HOME

        if (holdUntil != juce::File())
            setenv ("ZABO_TEST_HOLD", holdUntil.getFullPathName().toRawUTF8(), 1);

        auto child = std::make_unique<juce::ChildProcess>();
        const bool started = child->start (juce::StringArray { exe.getFullPathName(), "--gtest_filter=RollStoreChild.MakesItsChanges" },
                                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        unsetenv ("ZABO_TEST_CHANGES");
        unsetenv ("ZABO_TEST_CHILD");
        unsetenv ("ZABO_TEST_HOLD");
        return started ? std::move (child) : nullptr;
    }

    void finishChanges (juce::ChildProcess* child)
    {
        ASSERT_NE (child, nullptr);
        const auto output = child->readAllProcessOutput();
        ASSERT_TRUE (child->waitForProcessToFinish (60000));
        EXPECT_EQ (child->getExitCode(), 0u) << output;
    }

    /** Runs the changes ("+3": save roll 3, "-3": remove it) in another process, each in a
        millisecond of its own, and waits until they are written. */
    void makeChangesInAnotherProcess (const char* changes)
    {
        finishChanges (startChangesInAnotherProcess (changes).get());
    }
}

TEST (RollStoreChild, MakesItsChanges)
{
    const char* changes = std::getenv ("ZABO_TEST_CHANGES");

    if (changes == nullptr)
        GTEST_SKIP() << "started by the RollStoreFile tests of changes made in another process";

    RollStore store;

    for (const auto& c : juce::StringArray::fromTokens (changes, " ", ""))
    {
        juce::Thread::sleep (2);
        const auto roll = rollWithSeed (c.substring (1).getIntValue());
        c.startsWith ("+") ? store.addSaved (roll) : store.removeSaved (roll);
    }

    // Told to hold its changes: it says they are made, and writes them once the file appears.
    if (const char* hold = std::getenv ("ZABO_TEST_HOLD"))
    {
        const juce::File holdUntil (hold);
        ASSERT_TRUE (holdUntil.getSiblingFile (holdUntil.getFileName() + ".ready").create());
        const auto end = juce::Time::getMillisecondCounter() + 60000;

        while (! holdUntil.exists() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);
    }

    retryUntilWritten (store);
    EXPECT_FALSE (store.hasPendingChanges());
}

// Rolls 1 to 5 saved. Here a change is made while another program holds the lock, so it waits;
// once the lock is free, another process makes newer changes to the same roll; then the waiting
// change is written (from the editor's timer, with the next change, or as the store closes). The
// other process's last change holds.
TEST_F (RollStoreFile, AnOlderChangeNeverUndoesANewerOne)
{
    enum class Writer { retry, nextChange, close };
    struct Case { const char* name; bool add; int seed; const char* otherChanges; bool savedAfter; };

    const Case cases[] = {
        { "removed here, then removed and saved again there", false, 3, "-3 +3", true },
        { "saved here, then saved and removed there",          true,  7, "+7 -7", false },
    };

    for (const auto& c : cases)
    {
        for (const auto writer : { Writer::retry, Writer::nextChange, Writer::close })
        {
            SCOPED_TRACE (juce::String (c.name) + ", written " + (writer == Writer::retry ? "by a retry"
                                                                 : writer == Writer::nextChange ? "with the next change" : "at close"));
            SetUp();
            writeFile (rollsXml ("<Roll seed=\"1\"/><Roll seed=\"2\"/><Roll seed=\"3\"/><Roll seed=\"4\"/><Roll seed=\"5\"/>"));
            auto here = std::make_unique<RollStore>();

            {
                LockHeldElsewhere other;
                ASSERT_TRUE (other.locked);
                EXPECT_FALSE (c.add ? here->addSaved (rollWithSeed (c.seed)) : here->removeSaved (rollWithSeed (c.seed)));
            }

            makeChangesInAnotherProcess (c.otherChanges);

            if (writer == Writer::retry)
                retryUntilWritten (*here);
            else if (writer == Writer::nextChange)
                EXPECT_TRUE (here->addSaved (rollWithSeed (99)));
            else
                here.reset();

            EXPECT_TRUE (changeFiles().isEmpty());
            EXPECT_EQ (RollStore().isSaved (rollWithSeed (c.seed)), c.savedAfter);
            EXPECT_EQ (rollsOnDisk(), writer == Writer::nextChange ? 6 : 5);

            if (here != nullptr)
            {
                EXPECT_FALSE (here->hasPendingChanges());
                EXPECT_EQ (here->isSaved (rollWithSeed (c.seed)), c.savedAfter);
            }
        }
    }
}

// Roll 1 saved and shown here; another process removes it; a third saves it while the lock is
// held, so its save waits; then this store removes it, the last change anyone made. Finding
// nothing to remove, the removal still reaches the file, so the older save is dropped when it is
// written at last.
TEST_F (RollStoreFile, ARemovalMadeLastReachesTheFileThoughItFindsNothing)
{
    writeFile (rollsXml ("<Roll seed=\"1\"/><Roll seed=\"2\"/>"));
    RollStore here;
    ASSERT_TRUE (here.isSaved (rollWithSeed (1)));
    makeChangesInAnotherProcess ("-1");

    const auto holdUntil = folder().getSiblingFile ("hold");
    const auto ready = holdUntil.getSiblingFile ("hold.ready");
    std::unique_ptr<juce::ChildProcess> saver;

    {
        // Held here, in another process than the saver's (a forked holder's pipe would be
        // inherited by the saver, and the holder would never learn it may let go).
        const zabo::UserFileLock held (file().getSiblingFile ("rolls.xml.lock"), 1000);
        ASSERT_TRUE (held.isLocked());
        saver = startChangesInAnotherProcess ("+1", holdUntil);
        ASSERT_NE (saver, nullptr);
        const auto end = juce::Time::getMillisecondCounter() + 60000;

        while (! ready.exists() && saver->isRunning() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);

        ASSERT_TRUE (ready.exists());
    }

    EXPECT_TRUE (here.removeSaved (rollWithSeed (1)));
    EXPECT_FALSE (here.isSaved (rollWithSeed (1)));
    ASSERT_TRUE (holdUntil.create());
    finishChanges (saver.get());

    EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), (std::vector<int> { 2 }));
    EXPECT_FALSE (RollStore().isSaved (rollWithSeed (1)));
}

//==============================================================================
// Whatever the clock says, a change the user makes applies: it shows in their own list at once,
// reaches rolls.xml and stays for the next store.
namespace
{
    /** The stores' wall clock as a test sets it: the real one moved by some hours, or stopped. */
    struct TestClock
    {
        TestClock()     { hoursOff = 0; msOff = 0; stoppedAt.reset(); RollStore::wallClock = read; }
        ~TestClock()    { RollStore::wallClock = juce::Time::currentTimeMillis; }

        static juce::int64 read()
        {
            return stoppedAt.value_or (juce::Time::currentTimeMillis() + hoursOff * 3600 * 1000 + msOff);
        }

        static inline juce::int64 hoursOff = 0, msOff = 0;
        static inline std::optional<juce::int64> stoppedAt;
    };
}

// Rows of changes to roll 3: "+3" saves it, "-3" removes it, "~H" sets the clock H hours off the
// real one, "=" stops it (the changes after it are made in one millisecond), "|" closes the store
// and starts a fresh one, "b" turns to a second store started beside it at first (one that has not
// seen the other's changes), "a" back. The file may start with roll 3's times from a clock far
// ahead.
TEST_F (RollStoreFile, EveryChangeTheUserMakesAppliesWhateverTheClockSays)
{
    const juce::String in2100 = "4102444800000";
    struct Case { const char* name; juce::String file; const char* steps; };

    const Case cases[] = {
        { "an hour behind: a saved roll removed",           {}, "+3 | ~-1 -3" },
        { "an hour behind: a removed roll saved again",     {}, "+3 -3 | ~-1 +3" },
        { "a day behind",                                   {}, "+3 -3 | ~-24 +3 -3 +3" },
        { "a day ahead, then put right",                    {}, "~24 +3 -3 +3 | ~0 -3 | +3" },
        { "jumping back while it runs",                     {}, "+3 ~-1 -3 ~-2 +3 ~-26 -3" },
        { "an hour behind another instance's removal",      {}, "+3 -3 b ~-1 +3" },
        { "an hour behind another instance's save again",
          "<Roll seed=\"3\"/>",                            "-3 +3 b ~-1 -3" },
        { "in one millisecond: removed, then saved again",  {}, "= +3 -3 +3" },
        { "in one millisecond: saved, then removed",        {}, "= +3 -3" },
        { "the file says the roll changed in 2100",
          "<Roll seed=\"3\" saved=\"" + in2100 + "\" changed=\"" + in2100 + "\"/>", "-3 +3 | -3" },
        { "the file says the roll was removed in 2100",
          "<Removed seed=\"3\" at=\"" + in2100 + "\"/>", "+3 | -3 +3" },
        { "the file says the roll was removed at 1e18",     "<Removed seed=\"3\" at=\"1e18\"/>", "+3 -3 +3 | -3 | = +3" },
        { "the file says the roll changed at the bound",
          "<Roll seed=\"3\" changed=\"999999999999999\"/>", "-3 | +3 -3 +3" },
    };

    const auto three = rollWithSeed (3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        TestClock clock;

        if (c.file.isNotEmpty())
            writeFile (rollsXml (c.file));

        std::unique_ptr<RollStore> a = std::make_unique<RollStore>(), b = std::make_unique<RollStore>();
        auto* store = &a;
        bool last = (*store)->isSaved (three);

        for (const auto& step : juce::StringArray::fromTokens (c.steps, " ", ""))
        {
            if (step == "|")
            {
                a.reset();
                b.reset();
                a = std::make_unique<RollStore>();
                b = std::make_unique<RollStore>();
            }
            else if (step == "a" || step == "b")
            {
                store = step == "a" ? &a : &b;
            }
            else if (step == "=")
            {
                TestClock::stoppedAt = TestClock::read();
            }
            else if (step.startsWith ("~"))
            {
                TestClock::hoursOff = step.substring (1).getLargeIntValue();
            }
            else
            {
                SCOPED_TRACE (step);
                last = step.startsWith ("+");
                EXPECT_TRUE (last ? (*store)->addSaved (three) : (*store)->removeSaved (three));
                EXPECT_EQ ((*store)->isSaved (three), last) << "in its own list at once";
                EXPECT_EQ (rollformat::readFile (file()).indexOf (three) >= 0, last) << "in rolls.xml";
            }
        }

        a.reset();
        b.reset();
        EXPECT_EQ (RollStore().isSaved (three), last) << "in a fresh store";
    }
}

// Here the list is empty; another instance whose clock is ahead saves roll 1 (or the file was
// written while the clock was ahead). The next write here fails (a folder in the way of the
// temporary file, as a full disk fails it) while the user saves roll 1, so the save waits, stamped
// after what the file showed; then they remove it while another program holds the lock. The
// removal, their last change, holds: in their list, in rolls.xml and in the next store.
TEST_F (RollStoreFile, AChangeMadeAfterAFailedWriteIsLaterThanIt)
{
    constexpr juce::int64 minute = 60 * 1000, day = 24 * 60 * minute;
    struct Case { const char* name; juce::int64 ahead; bool inFile; };

    const Case cases[] {
        { "another instance's clock a minute ahead",             minute, false },
        { "another instance's clock a day ahead",                day,    false },
        { "the file written while the clock was a day ahead",    day,    true },
    };

    const auto one = rollWithSeed (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        TestClock clock;
        RollStore here;

        if (c.inFile)
        {
            writeFile (rollsXml ("<Roll seed=\"1\" changed=\"" + juce::String (TestClock::read() + c.ahead) + "\"/>"));
        }
        else
        {
            TestClock::msOff = c.ahead;
            ASSERT_TRUE (RollStore().addSaved (one));
            TestClock::msOff = 0;
        }

        const auto inTheWay = folder().getChildFile ("rolls.xml.tmp");
        ASSERT_TRUE (inTheWay.createDirectory());
        EXPECT_FALSE (here.addSaved (one));
        EXPECT_EQ (here.takeMessages().size(), 1);

        {
            LockHeldElsewhere other;
            ASSERT_TRUE (other.locked);
            EXPECT_FALSE (here.removeSaved (one));
        }

        ASSERT_TRUE (inTheWay.deleteRecursively());
        retryUntilWritten (here);

        EXPECT_FALSE (here.hasPendingChanges());
        EXPECT_FALSE (here.isSaved (one)) << "in its own list";
        EXPECT_EQ (rollformat::readFile (file()).indexOf (one), -1) << "in rolls.xml";
        EXPECT_FALSE (RollStore().isSaved (one)) << "in a fresh store";
    }
}

// A crash between the removals of the files of changes a write took in leaves one behind: the
// earlier-written file went, the later-written one, holding older changes (its store kept them
// long), stays. Taken in again by the next store, it changes nothing; nor do all of them again.
TEST_F (RollStoreFile, FilesOfChangesTakenInTwiceChangeNothing)
{
    writeFile (rollsXml ("<Roll seed=\"1\"/><Roll seed=\"3\"/>"));
    const auto newer = writeChangesFileNumbered (1, { addAt (3, 300), removeAt (7, 300) });
    const auto older = writeChangesFileNumbered (2, { removeAt (3, 100), addAt (7, 100) });
    const auto newerText = newer.loadFileAsString(), olderText = older.loadFileAsString();

    {
        RollStore store;
        EXPECT_EQ (seedsOf (store.getSaved()), (std::vector<int> { 3, 1 }));
        EXPECT_TRUE (changeFiles().isEmpty());
    }

    const auto merged = file().loadFileAsString();

    // As a crash after the first removal leaves it.
    ASSERT_TRUE (older.replaceWithText (olderText));
    {
        RollStore store;
        EXPECT_EQ (seedsOf (store.getSaved()), (std::vector<int> { 3, 1 }));
        EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), (std::vector<int> { 3, 1 }));
        EXPECT_TRUE (changeFiles().isEmpty());
    }

    // Both again: nothing to write.
    ASSERT_TRUE (newer.replaceWithText (newerText));
    ASSERT_TRUE (older.replaceWithText (olderText));
    RollStore store;
    EXPECT_EQ (seedsOf (store.getSaved()), (std::vector<int> { 3, 1 }));
    EXPECT_EQ (file().loadFileAsString(), merged);
    EXPECT_TRUE (changeFiles().isEmpty());
}

// A file may say roll 3 changed at a time no clock shows (far past the bound of kept times, beyond
// the year 9999): such a time counts as unknown, as a missing one does. Or at a time a clock far
// ahead shows, up to the last millisecond of 9999, the bound of kept times, where the changes that
// follow tie. A store that closes while another program holds the lock changes roll 3; a second
// store, which showed that change, changes it back and closes too. Its change, made later, holds:
// also when its file of changes sorts first (renamed after the fact, where the times tell the order
// alone), and when its writer's clock is behind the first's (where they tie at the bound, the files'
// names tell it, and a name follows the files its store has read). Taking both in again (a crash
// before they went) changes nothing.
TEST_F (RollStoreFile, TimesNoClockShowsNeverDecideTheOrderOfChanges)
{
    enum class Names { asWritten, swapped, laterWriterBehind };
    struct Case { const char* inFile; bool tie; };   // tie: both changes are stamped at the bound

    const Case cases[] {
        { "<Roll seed=\"3\" changed=\"1e18\"/>",                false },
        { "<Roll seed=\"3\" saved=\"1e18\"/>",                  false },
        { "<Roll seed=\"3\" changed=\"999999999999999\"/>",     false },
        { "<Roll seed=\"3\" changed=\"300000000000000\"/>",     false },
        { "<Removed seed=\"3\" at=\"1e18\"/>",                  false },
        { "<Removed seed=\"3\" at=\"999999999999999\"/>",       false },
        { "<Roll seed=\"3\" changed=\"4102444800000\"/>",       false },    // 2100: a clock far ahead
        { "<Roll seed=\"3\" changed=\"253402300799998\"/>",     true },     // a millisecond before the last of 9999
        { "<Roll seed=\"3\" changed=\"253402300799999\"/>",     true },
        { "<Roll seed=\"3\" saved=\"253402300799999\"/>",       true },
        { "<Removed seed=\"3\" at=\"253402300799999\"/>",       true },
    };

    const auto three = rollWithSeed (3);

    for (const auto& [inFile, tie] : cases)
    {
        for (const bool lastSaves : { false, true })
        {
            for (const auto names : { Names::asWritten, Names::swapped, Names::laterWriterBehind })
            {
                if (names == Names::swapped && tie)
                    continue;   // only the names order the changes, as their writers knew them

                SCOPED_TRACE (juce::String (inFile) + (lastSaves ? ", removed then saved" : ", saved then removed")
                              + (names == Names::swapped ? ", the later file sorting first"
                                 : names == Names::laterWriterBehind ? ", the later writer's clock an hour behind" : ""));
                SetUp();
                TestClock clock;
                writeFile (rollsXml (inFile));

                {
                    LockHeldElsewhere other;
                    ASSERT_TRUE (other.locked);

                    {
                        RollStore first;
                        EXPECT_FALSE (lastSaves ? first.removeSaved (three) : first.addSaved (three));
                    }

                    if (names == Names::laterWriterBehind)
                        TestClock::hoursOff = -1;

                    RollStore second;
                    EXPECT_EQ (second.isSaved (three), ! lastSaves);
                    EXPECT_FALSE (lastSaves ? second.addSaved (three) : second.removeSaved (three));
                }

                auto written = changeFiles();
                ASSERT_EQ (written.size(), 2);
                std::sort (written.begin(), written.end());

                if (names == Names::swapped)
                {
                    const auto aside = written[0].getSiblingFile ("aside");
                    ASSERT_TRUE (written[0].moveFileTo (aside));
                    ASSERT_TRUE (written[1].moveFileTo (written[0]));
                    ASSERT_TRUE (aside.moveFileTo (written[1]));
                }

                const auto firstText = written[0].loadFileAsString(), secondText = written[1].loadFileAsString();

                EXPECT_EQ (RollStore().isSaved (three), lastSaves) << "in a fresh store";
                EXPECT_EQ (rollformat::readFile (file()).indexOf (three) >= 0, lastSaves) << "in rolls.xml";
                EXPECT_TRUE (changeFiles().isEmpty());

                const auto merged = file().loadFileAsString();
                ASSERT_TRUE (written[0].replaceWithText (firstText));
                ASSERT_TRUE (written[1].replaceWithText (secondText));
                EXPECT_EQ (RollStore().isSaved (three), lastSaves) << "taken in twice";
                EXPECT_EQ (file().loadFileAsString(), merged);
            }
        }
    }
}

// Every time the store writes is one its reader takes back as written, whatever the clock says
// (beyond the year 9999 either way, or past any 64-bit count): the changes' stamps, the saved
// times and the removals' times, in rolls.xml and in a file of changes, whose name keeps its 15
// digits of time. A time read back otherwise would reorder the changes: read as unknown, the
// removal of roll 1 and the addition of roll 2 made while the lock was held elsewhere would be
// dropped.
TEST_F (RollStoreFile, EveryTimeTheStoreWritesReadsBackAsWritten)
{
    constexpr juce::int64 lastMsOf9999 = 253'402'300'799'999;
    const juce::int64 clocks[] { lastMsOf9999 - 1, lastMsOf9999 + 1, 1'000'000'000'000'005, -lastMsOf9999 - 1,
                                 std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min() };

    const auto asWritten = [] (const std::unique_ptr<juce::XmlElement>& e)
    {
        juce::MemoryOutputStream out;
        e->writeTo (out);
        return out.toString();
    };

    for (const auto at : clocks)
    {
        SCOPED_TRACE (at);
        SetUp();
        TestClock clock;
        TestClock::stoppedAt = at;

        {
            std::optional<LockHeldElsewhere> other;
            RollStore store;
            ASSERT_TRUE (store.addSaved (rollWithSeed (1)));
            ASSERT_TRUE (store.addSaved (rollWithSeed (2)));
            ASSERT_TRUE (store.removeSaved (rollWithSeed (2)));
            EXPECT_EQ (file().loadFileAsString(), asWritten (rollformat::createDocument (rollformat::readFile (file()))));

            other.emplace();
            ASSERT_TRUE (other->locked);
            EXPECT_FALSE (store.removeSaved (rollWithSeed (1)));
            EXPECT_FALSE (store.addSaved (rollWithSeed (2)));
        }

        const auto written = changeFiles();
        ASSERT_EQ (written.size(), 1);
        EXPECT_TRUE (written[0].getFileName().matchesWildcard ("rolls.xml.changes-" + juce::String::repeatedString ("?", 15) + "-*", false))
            << written[0].getFileName();
        juce::MemoryBlock bytes;
        ASSERT_TRUE (written[0].loadFileAsData (bytes));
        std::vector<RollChange> changes;
        bool newer = false;
        ASSERT_TRUE (rollformat::parseChanges (bytes.getData(), bytes.getSize(), changes, newer));
        EXPECT_EQ (bytes.toString(), asWritten (rollformat::createChangesDocument (changes)));

        RollStore next;
        EXPECT_EQ (seedsOf (next.getSaved()), (std::vector<int> { 2 }));
        EXPECT_TRUE (changeFiles().isEmpty());
        EXPECT_EQ (file().loadFileAsString(), asWritten (rollformat::createDocument (rollformat::readFile (file()))));
    }
}

//==============================================================================
// Every rename and every clean-up is followed by a sync of the folder, so a power cut cannot bring
// the old list back; a folder that cannot be synced fails the write, which is tried again.
namespace
{
    struct FolderSyncs
    {
        struct Seen { juce::String rollsFile; int changeFiles; };

        static int syncAndRecord (int fd)
        {
            struct stat info {};

            if (::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode))
            {
                seen.push_back ({ RollStore::getRollsFile().loadFileAsString(), changeFiles().size() });

                if (failWith != 0)
                {
                    errno = failWith;
                    return -1;
                }
            }

            return ::fsync (fd);
        }

        FolderSyncs()    { zabo::syncToDisk = syncAndRecord; seen.clear(); failWith = 0; }
        ~FolderSyncs()   { zabo::syncToDisk = ::fsync; }

        static inline std::vector<Seen> seen;
        static inline int failWith = 0;
    };
}

TEST_F (RollStoreFile, TheFolderIsSyncedAfterEveryRenameAndRemoval)
{
    FolderSyncs syncs;

    RollStore store;
    ASSERT_TRUE (store.addSaved (rollWithSeed (5)));
    ASSERT_FALSE (syncs.seen.empty());
    EXPECT_TRUE (syncs.seen.back().rollsFile.contains ("seed=\"5\"")) << "synced after the rename";

    // The files of changes a write took in are gone when the folder is synced.
    writeChangesFileNumbered (1, { addAt (6, 100) });
    syncs.seen.clear();
    RollStore later;
    EXPECT_TRUE (later.isSaved (rollWithSeed (6)));
    ASSERT_FALSE (syncs.seen.empty());
    EXPECT_EQ (syncs.seen.back().changeFiles, 0);

    // The disk refuses: told, kept, and written with the next change once it works again.
    FolderSyncs::failWith = EIO;
    EXPECT_FALSE (later.addSaved (rollWithSeed (7)));
    const auto messages = later.takeMessages();
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (zabo::fileErrorText (EIO))) << messages[0];
    EXPECT_TRUE (later.hasPendingChanges());

    FolderSyncs::failWith = 0;
    EXPECT_TRUE (later.addSaved (rollWithSeed (8)));
    EXPECT_FALSE (later.hasPendingChanges());
    EXPECT_EQ (seedsOf (rollformat::readFile (file()).rolls), (std::vector<int> { 8, 7, 6, 5 }));
}

// A file of changes with an absurd time reads, writes and reads again the same (found by
// fuzzing): a time no clock shows (beyond the year 9999 either way) is none, as a missing one.
TEST (RollStoreChanges, TimesWriteBackAsRead)
{
    struct Case { const char* text; juce::int64 expected; };

    const Case cases[] = {
        { "1765700000400.0", 1765700000400 },
        { "1765700000400000300.0", 0 },
        { "999999999999999", 0 },
        { "253402300799999", 253'402'300'799'999 },     // the last millisecond of 9999
        { "253402300800000", 0 },
        { "-253402300799999", -253'402'300'799'999 },
        { "-1e18", 0 },
        { "-1e300", 0 },                   // beyond a 64-bit count
        { "123.9", 123 },
        { "nan", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto text = juce::String ("<ZaboRollChanges version=\"1\"><Add seed=\"9\" at=\"") + c.text + "\"/></ZaboRollChanges>";
        std::vector<RollChange> changes, again;
        bool newer = false;

        ASSERT_TRUE (rollformat::parseChanges (text.toRawUTF8(), text.getNumBytesAsUTF8(), changes, newer));
        ASSERT_EQ (changes.size(), 1u);
        EXPECT_EQ (changes[0].at, c.expected);

        juce::MemoryOutputStream out;
        rollformat::createChangesDocument (changes)->writeTo (out);
        ASSERT_TRUE (rollformat::parseChanges (out.getData(), out.getDataSize(), again, newer));
        ASSERT_EQ (again.size(), 1u);
        EXPECT_EQ (again[0].at, c.expected);
    }
}
