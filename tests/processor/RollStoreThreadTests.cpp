// Stores of one process on different threads, as hosts that create and destroy plug-in instances
// off the editor's thread make them, and the lock on the rolls file between them and other
// processes (older versions took a classic record lock on the same file).

#include "processor/RollFileFormat.h"
#include "processor/RollStore.h"
#include "processor/UserFileLock.h"

#include "HeldInAnotherProcess.h"
#include "support/TestRolls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <cerrno>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zabo
{
    void PrintTo (UserFileLock::State state, std::ostream* out)
    {
        const char* const names[] { "locked", "busy", "unsupported", "failed" };
        *out << names[(int) state];
    }
}

using zabo::Roll;
using zabo::RollStore;
using zabo::UserFileLock;

using zabo::test::noFileLocks;
using zabo::test::rollWithSeed;

namespace
{
    juce::File rollsFolder()   { return RollStore::getRollsFile().getParentDirectory(); }
    juce::File lockFile()      { return RollStore::getRollsFile().getSiblingFile ("rolls.xml.lock"); }

    std::set<int> seedsOf (const std::vector<Roll>& rolls)
    {
        std::set<int> seeds;
        for (const auto& r : rolls)
            seeds.insert (r.seed);
        return seeds;
    }

    juce::Array<juce::File> changeFiles()
    {
        return rollsFolder().findChildFiles (juce::File::findFiles, false, "rolls.xml.changes-*");
    }

    /** A fresh rolls folder: rolls.xml with rolls 7 and 8, and beside it count files of changes
        left by closed stores, the n-th adding roll 1000 + n, the last also removing roll 7. */
    void writeListAndChanges (int count)
    {
        rollsFolder().deleteRecursively();
        rollsFolder().createDirectory();
        ASSERT_TRUE (RollStore::getRollsFile().replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZaboRolls version=\"1\"><Roll seed=\"7\"/><Roll seed=\"8\"/></ZaboRolls>"));

        for (int n = 1; n <= count; ++n)
        {
            std::vector<zabo::RollChange> changes { { true, rollWithSeed (1000 + n), n } };

            if (n == count)
                changes.push_back ({ false, rollWithSeed (7), n });

            juce::MemoryOutputStream out;
            zabo::rollformat::createChangesDocument (changes)->writeTo (out);
            const auto name = "rolls.xml.changes-" + juce::String (n).paddedLeft ('0', 15) + "-1-" + juce::String (n);
            ASSERT_TRUE (rollsFolder().getChildFile (name).replaceWithData (out.getData(), out.getDataSize()));
        }
    }

    std::set<int> expectedAfterChanges (int count, std::initializer_list<int> added)
    {
        std::set<int> seeds { 8 };
        for (int n = 1; n <= count; ++n)
            seeds.insert (1000 + n);
        seeds.insert (added);
        return seeds;
    }

    /** Starts both functions together on threads of their own and waits for both. */
    template <typename A, typename B>
    void runTogether (A&& a, B&& b)
    {
        std::atomic<int> ready { 0 };
        auto start = [&ready]
        {
            ready.fetch_add (1);
            while (ready.load() < 2)
                std::this_thread::yield();
        };

        std::thread first ([&] { start(); a(); });
        std::thread second ([&] { start(); b(); });
        first.join();
        second.join();
    }

    /** Whether another process can take the classic record lock (F_SETLK) on the file, as the
        versions before open file description locks did: a child tries it and says. */
    bool classicLockFreeElsewhere (const juce::File& file)
    {
        const std::string path = file.getFullPathName().toStdString();
        const auto pid = ::fork();

        if (pid == 0)
        {
            const int fd = ::open (path.c_str(), O_RDWR | O_CLOEXEC);
            struct flock request {};
            request.l_type = F_WRLCK;
            request.l_whence = SEEK_SET;
            ::_exit (fd >= 0 && ::fcntl (fd, F_SETLK, &request) == 0 ? 0 : 1);
        }

        int status = 0;
        return pid > 0 && ::waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    /** Another process holding the classic record lock on the file (as older versions take it),
        until the end of the scope. */
    struct ClassicLockElsewhere : HeldInAnotherProcess
    {
        explicit ClassicLockElsewhere (const juce::File& file)
            : HeldInAnotherProcess ([path = file.getFullPathName().toStdString()] (auto keep)
              {
                  const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                  struct flock request {};
                  request.l_type = F_WRLCK;
                  request.l_whence = SEEK_SET;
                  keep (fd >= 0 && ::fcntl (fd, F_SETLK, &request) == 0);
              })
        {
        }
    };

    int classicLock (int fd, struct flock* request)
    {
        return ::fcntl (fd, F_SETLK, request);
    }

    class RollStoreThreads : public ::testing::Test
    {
    protected:
        void SetUp() override      { rollsFolder().getParentDirectory().deleteRecursively(); }
        void TearDown() override   { SetUp(); }
    };
}

// Two instances made, changed and closed on two threads at once while 20 files of changes wait:
// each store takes the files in as it starts and writes its own roll; neither may write over
// the other's write, so the next store finds both rolls and every change of the files.
TEST_F (RollStoreThreads, TwoStoresStartingAndClosingAtOnceKeepEachOthersRolls)
{
    constexpr int rounds = 100, files = 20;
    int lost = 0;

    for (int round = 0; round < rounds; ++round)
    {
        writeListAndChanges (files);

        runTogether ([] { RollStore store; store.addSaved (rollWithSeed (501)); },
                     [] { RollStore store; store.addSaved (rollWithSeed (502)); });

        RollStore later;
        const auto expected = expectedAfterChanges (files, { 501, 502 });

        if (seedsOf (later.getSaved()) != expected || seedsOf (zabo::rollformat::readFile (RollStore::getRollsFile()).rolls) != expected
             || ! changeFiles().isEmpty())
            ++lost;
    }

    EXPECT_EQ (lost, 0) << "rounds of " << rounds << " that lost a roll or a change";
}

// A lock of this process keeps every other lock of it out, as it keeps out other processes, also
// where the kernel knows only classic locks (which a close of any descriptor of the file drops)
// and where the file system keeps none at all.
TEST_F (RollStoreThreads, ALockKeepsOutTheOtherLocksOfItsProcess)
{
    struct Case { const char* name; int (*call) (int, struct flock*); UserFileLock::State held; };
    const Case cases[] {
        { "open file description locks", UserFileLock::setLockCall, UserFileLock::State::locked },
        { "classic locks only",          classicLock,               UserFileLock::State::locked },
        { "no locks",                    noFileLocks,               UserFileLock::State::unsupported },
    };

    const auto original = UserFileLock::setLockCall;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rollsFolder().createDirectory();
        UserFileLock::setLockCall = c.call;

        {
            const UserFileLock first (lockFile(), 0);
            ASSERT_EQ (first.getState(), c.held);

            // Another lock of this process, at once and after a wait, on this thread and another.
            EXPECT_EQ (UserFileLock (lockFile(), 0).getState(), UserFileLock::State::busy);
            EXPECT_EQ (UserFileLock (lockFile(), 30).getState(), UserFileLock::State::busy);
            UserFileLock::State onAnotherThread = UserFileLock::State::failed;
            std::thread ([&] { onAnotherThread = UserFileLock (lockFile(), 0).getState(); }).join();
            EXPECT_EQ (onAnotherThread, UserFileLock::State::busy);

            // Their tries left the first one's lock in place.
            if (c.held == UserFileLock::State::locked)
            {
                EXPECT_FALSE (classicLockFreeElsewhere (lockFile()));
            }
        }

        EXPECT_EQ (UserFileLock (lockFile(), 0).getState(), c.held);
        EXPECT_TRUE (classicLockFreeElsewhere (lockFile()));
    }

    UserFileLock::setLockCall = original;
}

// An older version's classic lock and this one's keep each other out, both ways.
TEST_F (RollStoreThreads, TheClassicLockOfAnOlderVersionAndThisOneExcludeEachOther)
{
    rollsFolder().createDirectory();

    {
        ClassicLockElsewhere older (lockFile());
        ASSERT_TRUE (older.locked);
        EXPECT_EQ (UserFileLock (lockFile(), 0).getState(), UserFileLock::State::busy);
        EXPECT_EQ (UserFileLock (lockFile(), 30).getState(), UserFileLock::State::busy);
    }

    const UserFileLock lock (lockFile(), 0);
    ASSERT_TRUE (lock.isLocked());
    EXPECT_FALSE (classicLockFreeElsewhere (lockFile()));
    EXPECT_FALSE (ClassicLockElsewhere (lockFile()).locked);
}
