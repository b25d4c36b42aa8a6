// Every processor test program runs in a private environment of its own (support/TemporaryFolder.h):
// a fresh HOME, so that "rolls.xml" (under $HOME/.config/Korvane/ZABO) is never the user's real
// file, and its own runtime and temporary folders, so that an editor a test opens cleans up a drag
// folder of the test's and none of the user's. A child process started by a test (ZABO_TEST_CHILD
// set) inherits its parent's environment and keeps it.

#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <memory>

namespace
{
    struct TemporaryHome
    {
        TemporaryHome()
        {
            if (std::getenv ("ZABO_TEST_CHILD") == nullptr)
                environment = std::make_unique<zabo::test::PrivateEnvironment>();
        }

        std::unique_ptr<zabo::test::PrivateEnvironment> environment;
    };

    TemporaryHome temporaryHome;
}
