// What a held lock on the saved rolls costs the message thread: another process holds the
// rolls file's lock while this one saves a roll, retries the waiting change as the editor's timer
// does, and closes. Runs with HOME pointing at a temporary folder.

#include "processor/RollStore.h"
#include "processor/UserFileLock.h"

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

    zabo::Roll rollWithSeed (int seed)
    {
        zabo::Roll r;
        r.seed = seed;
        return r;
    }
}

int main()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zabo-rolls-bench-" + juce::String::toHexString (juce::Random().nextInt64()));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto file = zabo::RollStore::getRollsFile();
    file.getParentDirectory().createDirectory();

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

    home.deleteRecursively();
    return 0;
}
