// What the saved rolls cost the message thread: a store's start, a save and its close beside
// files of changes that a newer version left (large ones, never taken in), against the same
// without them; and a held lock: another process holds the rolls file's lock while this one saves
// a roll, retries the waiting change as the editor's timer does, and closes. Runs with HOME
// pointing at a temporary folder of its own.

#include "processor/RollFileFormat.h"
#include "processor/RollStore.h"
#include "processor/UserFileLock.h"
#include "support/TemporaryFolder.h"
#include "support/TestRolls.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace
{
    double milliseconds (Clock::duration d)
    {
        return std::chrono::duration<double, std::milli> (d).count();
    }

    void printStats (const char* what, std::vector<double> samples)
    {
        std::sort (samples.begin(), samples.end());
        double total = 0;
        for (auto s : samples)
            total += s;

        std::printf ("%-44s median %8.3f ms   max %8.3f ms   total %8.1f ms (%zu calls)\n",
                     what, samples[samples.size() / 2], samples.back(), total, samples.size());
    }

    using zabo::test::rollWithSeed;

    /** A file of changes as a newer version might leave it: version 2, just under 4 MB. */
    void writeNewerChangesFile (const juce::File& file)
    {
        juce::MemoryOutputStream out;
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZaboRollChanges version=\"2\">\r\n";

        for (int i = 0; out.getDataSize() < 4 * 1024 * 1024 - 256; ++i)
            out << "  <Add seed=\"" << (1 + i % 999999) << "\" density=\"0.5\" genre=\"techhouse\" at=\"1700000000000.0\"/>\r\n";

        out << "</ZaboRollChanges>\r\n";
        file.replaceWithData (out.getData(), out.getDataSize());
    }

    /** Starts a store, saves a roll, removes it again and closes the store, as a session with
        one save does, five times; the first round is a program's start (nothing known yet). */
    void benchStartSaveClose (const char* what)
    {
        std::vector<double> starts, saves, closes, totals;

        for (int round = 0; round < 5; ++round)
        {
            const auto t0 = Clock::now();
            auto store = std::make_unique<zabo::RollStore>();
            const auto t1 = Clock::now();
            store->addSaved (rollWithSeed (4242));
            store->removeSaved (rollWithSeed (4242));
            const auto t2 = Clock::now();
            store.reset();
            const auto t3 = Clock::now();

            starts.push_back (milliseconds (t1 - t0));
            saves.push_back (milliseconds (t2 - t1) / 2);
            closes.push_back (milliseconds (t3 - t2));
            totals.push_back (milliseconds (t3 - t0));
        }

        std::printf ("%s\n", what);
        std::printf ("  first round (a program's start): start %.3f ms, save %.3f ms, close %.3f ms, total %.3f ms\n",
                     starts[0], saves[0], closes[0], totals[0]);
        printStats ("  start", starts);
        printStats ("  save", saves);
        printStats ("  start + 2 saves + close", totals);
    }
}

int main()
{
    const zabo::test::PrivateEnvironment environment;

    const auto file = zabo::RollStore::getRollsFile();
    file.getParentDirectory().createDirectory();

    {
        std::vector<zabo::Roll> rolls;
        for (int i = 1; i <= 100; ++i)
            rolls.push_back (rollWithSeed (i));

        file.replaceWithText (zabo::rollformat::createDocument (rolls)->toString());
    }

    std::printf ("ZABO saved rolls: start, a save and close (100 saved rolls)\n\n");
    benchStartSaveClose ("plain");

    juce::Array<juce::File> newer;

    for (int i = 0; i < 20; ++i)
    {
        newer.add (file.getSiblingFile ("rolls.xml.changes-" + juce::String (1700000000000LL + i).paddedLeft ('0', 15)
                                        + "-99999-" + juce::String (i + 1)));
        writeNewerChangesFile (newer.getLast());
    }

    benchStartSaveClose ("beside 20 files of changes of a newer version, 4 MB each");

    int kept = 0;
    for (const auto& f : newer)
        kept += f.existsAsFile() && f.getSize() > 4 * 1024 * 1024 - 256 ? 1 : 0;

    std::printf ("  files of the newer version still in place: %d of 20\n\n", kept);

    for (const auto& f : newer)
        f.deleteFile();

    file.deleteFile();

    // The other process: takes the lock, reports, and holds it until its pipe closes.
    int ready[2], release[2];

    if (::pipe (ready) != 0 || ::pipe (release) != 0)
        return 1;

    const auto pid = ::fork();

    if (pid < 0)
        return 1;

    if (pid == 0)
    {
        ::close (ready[0]);
        ::close (release[1]);
        const zabo::UserFileLock lock (file.getSiblingFile ("rolls.xml.lock"), 1000);
        char c = lock.isLocked() ? 1 : 0;
        (void) ::write (ready[1], &c, 1);
        (void) ::read (release[0], &c, 1);
        ::_exit (0);
    }

    ::close (ready[1]);
    ::close (release[0]);
    char locked = 0;

    if (::read (ready[0], &locked, 1) != 1 || locked != 1)
        return 1;

    std::printf ("ZABO saved rolls under a lock held by another process\n\n");

    std::vector<double> changes, retries;
    double close = 0;

    {
        auto owned = std::make_unique<zabo::RollStore>();
        auto& store = *owned;

        for (int i = 1; i <= 10; ++i)
        {
            const auto start = Clock::now();
            store.addSaved (rollWithSeed (i));
            changes.push_back (milliseconds (Clock::now() - start));
        }

        // As the editor's timer does: every 33 ms; only the calls that try the lock are counted.
        for (int tick = 0; retries.size() < 20 && tick < 2000; ++tick)
        {
            const auto start = Clock::now();
            store.retryPendingChanges();
            const auto took = milliseconds (Clock::now() - start);

            if (took > 0.005)
                retries.push_back (took);

            juce::Thread::sleep (33);
        }

        // The store closes with its ten changes still waiting.
        const auto start = Clock::now();
        owned.reset();
        close = milliseconds (Clock::now() - start);
    }

    printStats ("save a roll (a change tries the lock)", changes);

    if (! retries.empty())
        printStats ("timer retry that tries the lock", retries);

    std::printf ("%-44s %8.3f ms\n", "closing the store with changes waiting", close);

    ::close (release[1]);
    ::close (ready[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);

    zabo::RollStore after;
    std::printf ("\nrolls a new store sees after the lock is free: %d of 10\n", (int) after.getSaved().size());
    return 0;
}
