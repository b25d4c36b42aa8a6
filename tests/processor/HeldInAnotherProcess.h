#pragma once

// A lock held by another process, until release() or the end of the scope: a forked child takes
// it with the function given and keeps it until the parent lets go.

#include <sys/wait.h>
#include <unistd.h>

struct HeldInAnotherProcess
{
    /** take runs in the child: it takes the lock and calls keep (whether it holds it), which
        returns once the parent releases; the lock must live until then. */
    template <typename Take>
    explicit HeldInAnotherProcess (Take take)
    {
        int ready[2], hold[2];

        if (::pipe (ready) != 0 || ::pipe (hold) != 0)
            return;

        pid = ::fork();

        if (pid == 0)
        {
            ::close (ready[0]);
            ::close (hold[1]);

            take ([&] (bool holds)
            {
                char c = holds ? 1 : 0;
                (void) ::write (ready[1], &c, 1);
                (void) ::read (hold[0], &c, 1);     // until the parent closes its end
            });

            ::_exit (0);
        }

        ::close (ready[1]);
        ::close (hold[0]);
        releaseFd = hold[1];
        char c = 0;
        locked = pid > 0 && ::read (ready[0], &c, 1) == 1 && c == 1;
        ::close (ready[0]);
    }

    ~HeldInAnotherProcess() { release(); }

    void release()
    {
        if (pid <= 0)
            return;

        ::close (releaseFd);
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
    }

    bool locked = false;
    pid_t pid = -1;
    int releaseFd = -1;

    HeldInAnotherProcess (const HeldInAnotherProcess&) = delete;
    HeldInAnotherProcess& operator= (const HeldInAnotherProcess&) = delete;
};
