// Every processor test program runs with HOME pointing at a fresh temporary folder, so that
// "rolls.xml" (under $HOME/.config/Korvane/ZABO) is never the user's real file. JUCE 7.0.5 on
// Linux builds the application-data folder from HOME ("~/.config"); it does not read the
// XDG_CONFIG_HOME variable. A child process started by a test inherits its parent's HOME.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace
{
    struct TemporaryHome
    {
        TemporaryHome()
        {
            if (std::getenv ("ZABO_TEST_CHILD") != nullptr)
                return;

            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("zabo-test-home-" + juce::String::toHexString (juce::Random().nextInt64()));
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~TemporaryHome()
        {
            if (folder != juce::File())
                folder.deleteRecursively();
        }

        juce::File folder;
    };

    TemporaryHome temporaryHome;
}
