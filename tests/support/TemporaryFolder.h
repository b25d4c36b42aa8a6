#pragma once

// A folder of a test's own in the temporary folder, and a private environment for a whole test
// program.
//
// The temporary folder is shared by every user of the machine and by every test program that runs
// at the same time (ctest runs each test case in a process of its own, several at once, and two
// builds may run their tests together): a fixed name in it may belong to another user, or be in
// use by another run. So each folder here is named after the process and a random number, made by
// mkdir itself (never a folder found there) with owner-only access, and removed with everything in
// it when its object goes.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace zabo::test
{

/** A fresh, empty folder of its own in the temporary folder ($TMPDIR, else /tmp), removed with
    its contents by the destructor. Symlinks inside are removed, never followed. */
class TemporaryFolder
{
public:
    explicit TemporaryFolder (const juce::String& prefix = "zabo-test")
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

        for (int attempt = 0; attempt < 100 && folder == juce::File(); ++attempt)
        {
            const auto candidate = temp.getChildFile (prefix + "-" + juce::String ((int) ::getpid()) + "-"
                                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

            if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
                folder = candidate;
        }

        // A test without its folder would write somewhere it does not own: stop here instead.
        if (folder == juce::File())
        {
            std::fprintf (stderr, "Cannot create a folder in %s\n", temp.getFullPathName().toRawUTF8());
            std::abort();
        }
    }

    ~TemporaryFolder()   { folder.deleteRecursively (false); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    juce::File getChildFile (const juce::String& name) const   { return folder.getChildFile (name); }

    juce::File folder;
};

/** Points HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and TMPDIR of this process, and of every process
    it starts, at folders inside a TemporaryFolder of its own, for as long as it lives. So
    "rolls.xml" (under $HOME/.config/Korvane/ZABO), the standalone's settings, the drag folder
    (under $XDG_RUNTIME_DIR, or in the temporary folder) with the clean-up an editor does when it
    opens, and every TemporaryFolder made later are the program's own, never the user's. JUCE 7.0.5
    builds the application-data folder from HOME; XDG_CONFIG_HOME is set as well for anything that
    reads it. Made once per program, before its tests run (a static object). */
class PrivateEnvironment
{
public:
    PrivateEnvironment()
    {
        const auto config = home.getChildFile (".config");
        const auto runtime = home.getChildFile ("runtime");
        const auto temp = home.getChildFile ("tmp");

        for (auto& f : { config, runtime, temp })
            ::mkdir (f.getFullPathName().toRawUTF8(), 0700);

        ::setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        ::setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);
    }

    TemporaryFolder home { "zabo-test-home" };
};

} // namespace zabo::test
