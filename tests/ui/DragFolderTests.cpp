// The drag folder belongs to this user alone, and its clean-up deletes only this program's own
// old files; the URI handed to the desktop's drag survives spaces.

#include "ui/DragFolder.h"
#include "ui/MidiDragGesture.h"
#include "ui/MidiFileWriter.h"
#include "UiTestSupport.h"

#include "support/TestNotes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zabo
{
namespace
{

int modeOf (const juce::File& f)
{
    struct stat info {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

/** Gives the path to another user, when this process may (it runs as root in CI). */
bool giveAway (const juce::File& f)
{
    return ::getuid() == 0 && ::lchown (f.getFullPathName().toRawUTF8(), 65534, 65534) == 0;
}

TEST (DragFolder, ChoosesThePrivateRuntimeFolderElseAPerUserTemporaryFolder)
{
    test::TemporaryFolder scratch;
    const auto runtime = scratch.folder.getChildFile ("runtime");
    ASSERT_TRUE (runtime.createDirectory());
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    const auto open = scratch.folder.getChildFile ("open");
    open.createDirectory();
    ::chmod (open.getFullPathName().toRawUTF8(), 0755);

    const auto link = scratch.folder.getChildFile ("link");
    ASSERT_EQ (::symlink (runtime.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const auto temp = scratch.folder.getChildFile ("tmp");
    const auto perUser = temp.getChildFile ("ZABO-" + juce::String ((int) ::getuid()));

    const std::vector<std::pair<juce::String, juce::File>> cases {
        { runtime.getFullPathName(), runtime.getChildFile ("ZABO") },
        { {}, perUser },                                        // not set
        { "relative/run", perUser },                            // not absolute
        { scratch.folder.getChildFile ("missing").getFullPathName(), perUser },
        { open.getFullPathName(), perUser },                    // others may enter
        { link.getFullPathName(), perUser },                    // a symlink
    };

    for (const auto& [env, expected] : cases)
        EXPECT_EQ (chooseDragFolder (env, temp), expected) << env;

    // The live choice follows the environment.
    const auto* saved = std::getenv ("XDG_RUNTIME_DIR");
    const juce::String savedValue (saved != nullptr ? saved : "");
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (getDragFolder(), runtime.getChildFile ("ZABO"));
    ::unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_EQ (getDragFolder().getFileName(), "ZABO-" + juce::String ((int) ::getuid()));

    if (saved != nullptr)
        ::setenv ("XDG_RUNTIME_DIR", savedValue.toRawUTF8(), 1);
}

TEST (DragFolder, PreparedWithOwnerOnlyAccessAndNeverThroughASymlink)
{
    test::TemporaryFolder scratch;

    const auto fresh = scratch.folder.getChildFile ("ZABO");
    ASSERT_TRUE (prepareDragFolder (fresh));
    EXPECT_TRUE (isPrivateFolder (fresh));
    EXPECT_EQ (modeOf (fresh), 0700);
    EXPECT_TRUE (prepareDragFolder (fresh));   // again: already there

    const auto wide = scratch.folder.getChildFile ("wide");
    wide.createDirectory();
    ::chmod (wide.getFullPathName().toRawUTF8(), 0777);
    EXPECT_TRUE (prepareDragFolder (wide));
    EXPECT_EQ (modeOf (wide), 0700);

    // A symlink to somewhere else is refused and left alone, and so is its target.
    const auto elsewhere = scratch.folder.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0755);
    const auto link = scratch.folder.getChildFile ("linked");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (prepareDragFolder (link));
    EXPECT_FALSE (isPrivateFolder (link));
    EXPECT_EQ (modeOf (elsewhere), 0755);

    // A plain file in the folder's place.
    const auto file = scratch.folder.getChildFile ("file");
    file.replaceWithText ("x");
    EXPECT_FALSE (prepareDragFolder (file));

    EXPECT_FALSE (prepareDragFolder (juce::File()));

    const auto foreign = scratch.folder.getChildFile ("foreign");
    foreign.createDirectory();
    ::chmod (foreign.getFullPathName().toRawUTF8(), 0700);

    if (! giveAway (foreign))
        GTEST_SKIP() << "cannot make a folder of another user here";

    EXPECT_FALSE (prepareDragFolder (foreign));
    EXPECT_FALSE (isPrivateFolder (foreign));
}

// A drag folder that another user took over (made first, a link in its place, or a folder that
// cannot be made) never turns dragging off: a fresh private folder is made instead.
TEST (DragFolder, ATakenOverFolderFallsBackToAFreshPrivateOne)
{
    test::TemporaryFolder scratch;
    const auto temporary = scratch.folder.getChildFile ("tmp");
    temporary.createDirectory();

    const auto elsewhere = scratch.folder.getChildFile ("elsewhere");
    elsewhere.createDirectory();

    const auto linked = temporary.getChildFile ("linked");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);

    const auto plainFile = temporary.getChildFile ("plain");
    plainFile.replaceWithText ("x");

    const auto foreign = temporary.getChildFile ("foreign");
    foreign.createDirectory();
    const bool canGiveAway = giveAway (foreign);

    struct Case { const char* name; juce::File preferred; };
    std::vector<Case> cases {
        { "a symbolic link", linked },
        { "a plain file", plainFile },
        { "inside a missing folder", scratch.folder.getChildFile ("missing/ZABO") },
    };

    if (canGiveAway)
        cases.push_back ({ "another user's folder", foreign });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = usableDragFolder (c.preferred, temporary);
        ASSERT_NE (folder, juce::File());
        EXPECT_NE (folder, c.preferred);
        EXPECT_TRUE (folder.isAChildOf (temporary));
        EXPECT_TRUE (isPrivateFolder (folder));
        EXPECT_EQ (modeOf (folder), 0700);
        EXPECT_TRUE (folder.getFileName().startsWith ("ZABO-" + juce::String ((int) ::getuid()) + "-"));
    }

    // The preferred folder when it can be had; nothing at all when no folder can be made.
    const auto own = temporary.getChildFile ("own");
    EXPECT_EQ (usableDragFolder (own, temporary), own);
    EXPECT_EQ (usableDragFolder (linked, scratch.folder.getChildFile ("no-such-tmp")), juce::File());
}

TEST (DragFolder, PurgeDeletesOnlyOurOwnFilesOlderThanAnHour)
{
    test::TemporaryFolder scratch;
    const auto folder = scratch.folder.getChildFile ("ZABO");
    ASSERT_TRUE (prepareDragFolder (folder));

    // Whole seconds: file times are set to the second.
    const auto now = juce::Time::currentTimeMillis() / 1000 * 1000;
    const auto hour = (juce::int64) 3600 * 1000;

    const auto make = [&] (const juce::String& name, juce::int64 age)
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithText ("MThd");
        f.setLastModificationTime (juce::Time (now - age));
        return f;
    };

    struct Case { juce::File file; bool goes; const char* why; };
    const Case cases[] {
        { make ("ZABO C minor 1bar 7.mid", hour + 1000), true, "ours and old" },
        { make ("ZABO C minor 1bar 8.mid", hour), false, "exactly one hour" },
        { make ("ZABO C minor 1bar 9.mid", 60 * 1000), false, "recent" },
        { make ("ZABO D minor 1bar 9 temp1a2b.mid", 2 * hour), true, "a temporary file of ours left behind" },
        { make ("song.mid", 5 * hour), false, "not our naming" },
        { make ("ZABO notes.txt", 5 * hour), false, "not a MIDI file" },
        { make ("ZABO C minor 1bar 10.MID", 5 * hour), false, "not our naming (case)" },
    };

    // A symlink of our naming pointing at an old file elsewhere: neither the link nor its target goes.
    const auto outside = make ("../outside.mid", 5 * hour);
    const auto link = folder.getChildFile ("ZABO link 1bar 1.mid");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // A folder of our naming is not a file.
    folder.getChildFile ("ZABO dir.mid").createDirectory();

    EXPECT_EQ (purgeOldDragFiles (folder, now), 2);

    for (const auto& c : cases)
        EXPECT_EQ (c.file.existsAsFile(), ! c.goes) << c.why;

    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (folder.getChildFile ("ZABO dir.mid").isDirectory());

    // No folder: nothing happens.
    EXPECT_EQ (purgeOldDragFiles (scratch.folder.getChildFile ("missing"), now), 0);
}

TEST (DragFolder, PurgeAndWriterRefuseASymlinkedOrForeignFolder)
{
    test::TemporaryFolder scratch;
    const auto real = scratch.folder.getChildFile ("real");
    ASSERT_TRUE (prepareDragFolder (real));

    const auto old = real.getChildFile ("ZABO C minor 1bar 7.mid");
    old.replaceWithText ("MThd");
    const auto now = juce::Time::currentTimeMillis() + (juce::int64) 10 * 3600 * 1000;

    Pattern line;
    line.notes = { test::note (0, 240, 40) };

    const auto link = scratch.folder.getChildFile ("ZABO");
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (purgeOldDragFiles (link, now), 0);
    EXPECT_FALSE (writeDragMidiFile (line, link.getChildFile (old.getFileName()), 126.0));
    EXPECT_FALSE (writeDragMidiFile (line, link.getChildFile ("ZABO new 1bar 1.mid"), 126.0));
    EXPECT_EQ (old.loadFileAsString(), "MThd");
    EXPECT_EQ (real.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    if (! giveAway (real))
        GTEST_SKIP() << "cannot make a folder of another user here";

    EXPECT_EQ (purgeOldDragFiles (real, now), 0);
    EXPECT_FALSE (writeDragMidiFile (line, old, 126.0));
    EXPECT_EQ (old.loadFileAsString(), "MThd");
}

// The fresh folders that earlier runs made when the usual folder was taken: only this user's real,
// private folders of that naming are looked into, only our old files go, and a folder goes only
// when it is then empty and was idle for an hour (another running instance may still use it).
TEST (DragFolder, StaleFreshFoldersOfEarlierRunsAreCleanedSafely)
{
    test::TemporaryFolder scratch;
    const auto temporary = scratch.folder;
    const auto uid = juce::String ((juce::int64) ::getuid());
    const auto now = juce::Time::currentTimeMillis() / 1000 * 1000;
    const auto hour = (juce::int64) 3600 * 1000;

    EXPECT_TRUE (isFreshDragFolderName ("ZABO-" + uid + "-a1B2c3"));
    EXPECT_FALSE (isFreshDragFolderName ("ZABO-" + uid + "-a1B2c"));
    EXPECT_FALSE (isFreshDragFolderName ("ZABO-" + uid + "-a1B2c3d"));
    EXPECT_FALSE (isFreshDragFolderName ("ZABO-" + uid + "-a1.2c3"));
    EXPECT_FALSE (isFreshDragFolderName ("ZABO-" + uid));
    EXPECT_FALSE (isFreshDragFolderName ("ZABO-" + juce::String ((juce::int64) ::getuid() + 1) + "-a1B2c3"));

    const auto age = [] (const juce::File& f, juce::int64 millis) { f.setLastModificationTime (juce::Time (millis)); };

    // name suffix, files in it (name, age), folder age, folder mode, expected: folder stays, files that stay
    struct Case
    {
        const char* suffix;
        std::vector<std::pair<const char*, juce::int64>> files;
        juce::int64 folderAge;
        int mode;
        bool folderStays;
        std::vector<const char*> filesStaying;
        const char* why;
    };

    const std::vector<Case> cases {
        { "aaaaa1", { { "ZABO C minor 1bar 7.mid", 2 * hour } }, 2 * hour, 0700, false, {}, "old files of ours in an idle folder" },
        { "aaaaa2", {}, 2 * hour, 0700, false, {}, "an empty idle folder" },
        { "aaaaa3", { { "ZABO C minor 1bar 8.mid", 60 * 1000 } }, 2 * hour, 0700, true, { "ZABO C minor 1bar 8.mid" }, "a recent file" },
        { "aaaaa4", {}, 60 * 1000, 0700, true, {}, "a folder changed within the hour" },
        { "aaaaa5", { { "notes.txt", 5 * hour }, { "ZABO x 1bar 1.mid", 5 * hour } }, 2 * hour, 0700, true, { "notes.txt" }, "a file not of ours" },
        { "aaaaa6", { { "ZABO C minor 1bar 9.mid", 5 * hour } }, 2 * hour, 0755, true, { "ZABO C minor 1bar 9.mid" }, "opened to others" },
    };

    for (const auto& c : cases)
    {
        const auto folder = temporary.getChildFile ("ZABO-" + uid + "-" + c.suffix);
        ASSERT_EQ (::mkdir (folder.getFullPathName().toRawUTF8(), 0700), 0);

        for (const auto& [name, fileAge] : c.files)
        {
            folder.getChildFile (name).replaceWithText ("MThd");
            age (folder.getChildFile (name), now - fileAge);
        }

        ::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) c.mode);
        age (folder, now - c.folderAge);
    }

    // A link of our naming to an old folder of ours elsewhere, and the folder in use by this run.
    const auto elsewhere = scratch.folder.getChildFile ("elsewhere");
    ASSERT_TRUE (prepareDragFolder (elsewhere));
    const auto linkedFile = elsewhere.getChildFile ("ZABO C minor 1bar 3.mid");
    linkedFile.replaceWithText ("MThd");
    age (linkedFile, now - 5 * hour);
    age (elsewhere, now - 5 * hour);
    const auto link = temporary.getChildFile ("ZABO-" + uid + "-linkss");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const auto inUse = temporary.getChildFile ("ZABO-" + uid + "-inuse1");
    ASSERT_TRUE (prepareDragFolder (inUse));
    age (inUse, now - 5 * hour);

    EXPECT_EQ (purgeStaleFreshDragFolders (temporary, now, inUse), 2);

    for (const auto& c : cases)
    {
        const auto folder = temporary.getChildFile ("ZABO-" + uid + "-" + c.suffix);
        EXPECT_EQ (folder.isDirectory(), c.folderStays) << c.why;

        for (const auto& [name, fileAge] : c.files)
        {
            const auto stays = std::find_if (c.filesStaying.begin(), c.filesStaying.end(),
                                             [n = juce::String (name)] (const char* kept) { return n == kept; })
                               != c.filesStaying.end();
            EXPECT_EQ (folder.getChildFile (name).existsAsFile(), stays) << c.why << ": " << name;
        }
    }

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (linkedFile.existsAsFile());
    EXPECT_TRUE (inUse.isDirectory());

    // A folder of another user, of our naming, is left alone.
    const auto foreign = temporary.getChildFile ("ZABO-" + uid + "-foreig");
    ASSERT_EQ (::mkdir (foreign.getFullPathName().toRawUTF8(), 0700), 0);
    age (foreign, now - 5 * hour);

    if (! giveAway (foreign))
        GTEST_SKIP() << "cannot make a folder of another user here";

    EXPECT_EQ (purgeStaleFreshDragFolders (temporary, now, {}), 1);     // the folder in use goes once it is not
    EXPECT_TRUE (foreign.isDirectory());
    EXPECT_FALSE (inUse.isDirectory());

    EXPECT_EQ (purgeStaleFreshDragFolders (scratch.folder.getChildFile ("missing"), now, {}), 0);
}

/** Sets the times of a file (or folder) to the given age in seconds, as another program would. */
void makeOld (const juce::File& f, juce::int64 ageSeconds)
{
    timeval times[2] {};
    ::gettimeofday (&times[0], nullptr);
    times[0].tv_sec -= (time_t) ageSeconds;
    times[1] = times[0];
    ::utimes (f.getFullPathName().toRawUTF8(), times);
}

// Where the temporary folder is shared without the sticky bit, another user can swap a drag folder
// of ours for a symlink between any two steps of the clean-up or of a write. Here a second thread
// does that, again and again, with a link to a "music" folder holding old files named like ours:
// neither the clean-ups nor the writer ever touch a file there, while our own old files are still
// cleaned once the swapping stops.
TEST (DragFolder, AFolderSwappedForASymlinkNeverRedirectsTheCleanUpOrAWrite)
{
    test::TemporaryFolder scratch;
    const auto temporary = scratch.folder.getChildFile ("tmp");
    ASSERT_EQ (::mkdir (temporary.getFullPathName().toRawUTF8(), 0700), 0);
    ::chmod (temporary.getFullPathName().toRawUTF8(), 0777);   // writable by all, no sticky bit

    const auto music = scratch.folder.getChildFile ("music");
    ASSERT_EQ (::mkdir (music.getFullPathName().toRawUTF8(), 0700), 0);
    const juce::StringArray names { "ZABO C minor 1bar 7.mid", "ZABO D minor 2bars 12.mid", "ZABO E minor 1bar 9 temp1a2b.mid" };

    for (const auto& name : names)
    {
        music.getChildFile (name).replaceWithText ("my own song: " + name);
        makeOld (music.getChildFile (name), 5 * 3600);
    }

    const auto uid = juce::String ((juce::int64) ::getuid());
    const auto usual = temporary.getChildFile ("ZABO-" + uid);
    const auto fresh = temporary.getChildFile ("ZABO-" + uid + "-swap01");

    for (const auto& folder : { usual, fresh })
    {
        ASSERT_TRUE (prepareDragFolder (folder));
        // A file that is not ours keeps the fresh folder from being removed as empty.
        folder.getChildFile ("keep.txt").replaceWithText ("x");
        makeOld (folder, 5 * 3600);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> swaps { 0 };

    std::thread swapper ([&]
    {
        const auto musicPath = music.getFullPathName();

        while (! stop.load())
        {
            for (const auto& folder : { usual, fresh })
            {
                const auto path = folder.getFullPathName();
                const auto aside = path + ".aside";

                if (::rename (path.toRawUTF8(), aside.toRawUTF8()) != 0)
                    continue;

                if (::symlink (musicPath.toRawUTF8(), path.toRawUTF8()) == 0)
                {
                    ++swaps;
                    std::this_thread::yield();
                    ::unlink (path.toRawUTF8());
                }

                ::rename (aside.toRawUTF8(), path.toRawUTF8());
            }
        }
    });

    Pattern line;
    line.notes = { test::note (0, 240, 40) };
    line.bars = 1;
    line.lengthTicks = ticksPerBar;
    line.seed = 7;

    const auto start = juce::Time::getMillisecondCounter();
    const auto now = juce::Time::currentTimeMillis();

    for (int round = 0; round < 1000 && juce::Time::getMillisecondCounter() - start < 3000; ++round)
    {
        purgeOldDragFiles (usual, now);
        purgeStaleFreshDragFolders (temporary, now, {});
        writeDragMidiFile (line, usual.getChildFile (names[0]), 126.0);
    }

    stop = true;
    swapper.join();
    EXPECT_GT (swaps.load(), 0);

    for (const auto& name : names)
        EXPECT_EQ (music.getChildFile (name).loadFileAsString(), "my own song: " + name) << name;

    EXPECT_EQ (music.getNumberOfChildFiles (juce::File::findFilesAndDirectories), names.size());

    // With nothing swapped, our own old files are cleaned as ever.
    for (const auto& folder : { usual, fresh })
    {
        ASSERT_TRUE (isPrivateFolder (folder));

        for (const auto& name : names)
        {
            folder.getChildFile (name).replaceWithText ("MThd");
            makeOld (folder.getChildFile (name), 2 * 3600);
        }
    }

    EXPECT_EQ (purgeOldDragFiles (usual, juce::Time::currentTimeMillis()), names.size());
    purgeStaleFreshDragFolders (temporary, juce::Time::currentTimeMillis(), {});

    for (const auto& name : names)
        EXPECT_FALSE (fresh.getChildFile (name).exists()) << name;

    EXPECT_TRUE (fresh.getChildFile ("keep.txt").existsAsFile());
}

TEST (DragFolder, FileUriIsPercentEncodedAndDecodesBackToThePath)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "/run/user/1000/ZABO/ZABO C minor 1bar 7.mid", "file:///run/user/1000/ZABO/ZABO%20C%20minor%201bar%207.mid" },
        { "/tmp/ZABO-0/ZABO F-sharp harm-minor 2bars 4242.mid", "file:///tmp/ZABO-0/ZABO%20F-sharp%20harm-minor%202bars%204242.mid" },
        { "/tmp/a+b%c#d?e.mid", "file:///tmp/a%2Bb%25c%23d%3Fe.mid" },
        { juce::String (juce::CharPointer_UTF8 ("/home/j\xc3\xb6rg/x.mid")), "file:///home/j%C3%B6rg/x.mid" },
    };

    for (const auto& [path, uri] : cases)
    {
        EXPECT_EQ (makeFileUri (juce::File (path)), uri);
        // What a drop target does with it (JUCE's own, for one).
        EXPECT_EQ (juce::URL::removeEscapeChars (uri.fromFirstOccurrenceOf ("file://", false, false)), path);
    }
}

TEST (DragFolder, ADragOfAMissingFileIsRefusedWithoutCallingBack)
{
    bool called = false;
    EXPECT_FALSE (startExternalFileDrag (juce::File(), [&] { called = true; }));
    EXPECT_FALSE (startExternalFileDrag (juce::File ("/nonexistent/ZABO x.mid"), [&] { called = true; }));

    test::TemporaryFolder scratch;
    EXPECT_FALSE (startExternalFileDrag (scratch.folder, [&] { called = true; }));   // a folder is not a file
    EXPECT_FALSE (called);
}

} // namespace
} // namespace zabo
