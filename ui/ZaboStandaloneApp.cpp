// The standalone program's application: JUCE's standalone window (the processor, the audio device,
// the Options menu) and its settings file ~/.config/ZABO.settings, with the name, folder and
// options JUCE's own standalone application gives them, so that existing users keep their audio
// device and state. Compiled into the ZABO program alone.
//
// What it adds to JUCE's application is what happens before the window: without an X display the
// program says so on standard error and ends with status 1, writing nothing; a settings file that
// JUCE cannot read safely is set aside before JUCE reads it, and the user is told once the window
// shows; and libjack's own messages stay quiet while JUCE looks for a JACK server. And how it
// ends: Ctrl+C, SIGTERM and SIGHUP quit as the close button does, saving the state and the
// settings, and boxes still open go before the window and its audio device. From before the
// window is made until after it is gone, the default look-and-feel answers every font from the
// embedded typefaces: the title bar, the Options menu and the audio settings are JUCE's own.

#include "processor/StandaloneSettingsCheck.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/InfoMessage.h"
#include "ui/ZaboPlugin.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace zabo
{

/** Whether the standalone program has a sound device open to play through: the PREVIEW button
    asks this before it starts (ZaboAudioProcessor::setSoundOutputCheck). */
bool isSoundDeviceOpen (juce::StandalonePluginHolder& holder)
{
    auto* device = holder.deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

namespace
{
    /** A connection to the X display, asked of libX11 directly (the library JUCE loads for its
        windows), because JUCE's own first look at the screens also asks the desktop's settings
        for its theme, which writes into the user's home folder. It stays open until JUCE has a
        connection of its own: a server that has just lost its last client resets and refuses
        connections for a moment (Xvfb does), which the connection kept here never lets happen.
        A display that refuses the first attempt is tried twice more, as JUCE also retries. */
    class XDisplayConnection
    {
    public:
        explicit XDisplayConnection (const char* name)
        {
            auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY);     // stays loaded: JUCE uses it

            if (x11 == nullptr)
                return;

            auto* openDisplay = reinterpret_cast<void* (*) (const char*)> (::dlsym (x11, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<int (*) (void*)> (::dlsym (x11, "XCloseDisplay"));

            if (openDisplay == nullptr || closeDisplay == nullptr)
                return;

            for (int attempt = 0; attempt < 3 && display == nullptr; ++attempt)
            {
                if (attempt > 0)
                    juce::Thread::sleep (100);

                display = openDisplay (name);
            }
        }

        ~XDisplayConnection()
        {
            if (display != nullptr)
                closeDisplay (display);
        }

        bool isOpen() const noexcept    { return display != nullptr; }

    private:
        void* display = nullptr;
        int (*closeDisplay) (void*) = nullptr;

        JUCE_DECLARE_NON_COPYABLE (XDisplayConnection)
    };

    /** The line that tells why the program cannot show its window, or nothing when an X display
        can be opened (the connection is then left open in `connection`). Without DISPLAY nothing
        is tried: JUCE would open ":0.0", another person's screen on a shared machine. */
    juce::String findDisplayProblem (std::unique_ptr<XDisplayConnection>& connection)
    {
        const char* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == 0)
            return "ZABO: no X display could be opened: DISPLAY is not set (ZABO needs a graphical session).";

        connection = std::make_unique<XDisplayConnection> (display);

        // A display that opens but where JUCE finds no screen cannot show the window either.
        if (! connection->isOpen() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return "ZABO: no X display could be opened: DISPLAY is \"" + juce::String (display) + "\".";

        return {};
    }

    void ignoreJackMessage (const char*) {}

    /** libjack writes to standard error whenever a program looks for a server that is not
        running: some ten lines at every start on a machine without JACK. JUCE loads libjack itself
        when it looks for devices and gives it a handler of its own only once a client has opened,
        so the same library is loaded here first and handed a silent one. Nothing happens when
        libjack is not installed. The library stays loaded: JUCE uses this very copy. */
    void quietJackMessages()
    {
        auto* jack = ::dlopen ("libjack.so.0", RTLD_LAZY);

        if (jack == nullptr)
            jack = ::dlopen ("libjack.so", RTLD_LAZY);

        if (jack == nullptr)
            return;

        using SetHandler = void (*) (void (*) (const char*));

        for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto* setHandler = reinterpret_cast<SetHandler> (::dlsym (jack, name)))
                setHandler (ignoreJackMessage);
    }

    // The end of the pipe the quit signals write to. It stays open until the process ends: a
    // signal that comes late then finds no reader, never a file that took its number.
    int quitSignalWriteEnd = -1;

    void writeQuitSignal (int)
    {
        // Only what is safe in a signal handler: one write, errno kept. A full pipe already holds
        // a request.
        const auto savedErrno = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (quitSignalWriteEnd, &byte, 1);
        errno = savedErrno;
    }

    /** Ctrl+C (SIGINT), SIGTERM (kill, a system shutdown, a session that ends) and SIGHUP (the
        terminal closed) become a request to quit, handled on the message thread: the handler writes
        to a pipe whose other end the message loop watches. This replaces JUCE's own SIGINT handler,
        which ends the message loop without systemRequestedQuit, so the state was never saved.
        SIGHUP stays ignored when the program was started so (nohup). Returns the end to watch, or
        -1 when no pipe could be made (the signals then keep what they did before). */
    int catchQuitSignals()
    {
        int ends[2];

        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;

        quitSignalWriteEnd = ends[1];

        struct sigaction action {};
        action.sa_handler = writeQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);

        for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
        {
            struct sigaction before {};

            if (signal == SIGHUP && ::sigaction (signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;

            ::sigaction (signal, &action, nullptr);
        }

        return ends[0];
    }

    juce::PropertiesFile::Options settingsOptions (const juce::String& applicationName)
    {
        juce::PropertiesFile::Options options;
        options.applicationName     = applicationName;
        options.filenameSuffix      = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName          = "~/.config";
        return options;
    }
}

class ZaboStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override             { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override          { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                   { return true; }
    void anotherInstanceStarted (const juce::String&) override   {}

    void initialise (const juce::String&) override
    {
        std::unique_ptr<XDisplayConnection> connection;

        if (const auto problem = findDisplayProblem (connection); problem.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", problem.toRawUTF8());
            setApplicationReturnValue (1);
            quit();
            return;
        }

        // From here on a quit signal waits for the message loop, also one that comes while the
        // window and the audio device are being made.
        quitSignalReadEnd = catchQuitSignals();

        if (quitSignalReadEnd >= 0)
        {
            juce::LinuxEventLoop::registerFdCallback (quitSignalReadEnd, [this] (int fd)
            {
                char bytes[16];

                while (::read (fd, bytes, sizeof (bytes)) > 0) {}

                systemRequestedQuit();
            });
        }

        const auto options = settingsOptions (getApplicationName());
        const auto start = prepareSettingsFile (options.getDefaultFile());

        // A settings file that could not be set aside is neither read nor written this session.
        if (start.readable)
            settingsFile = std::make_unique<juce::PropertiesFile> (options);
        else
            sessionSettings = std::make_unique<juce::PropertySet>();

        quietJackMessages();

        // PREVIEW asks whether there is a device to play through; the window's processor, and any
        // it makes anew, get the question. The application outlives every processor.
        ZaboPlugin::setSoundOutputCheckForNewInstances ([this]
        {
            return mainWindow != nullptr && mainWindow->pluginHolder != nullptr
                && isSoundDeviceOpen (*mainWindow->pluginHolder);
        });

        defaultLookAndFeel = std::make_unique<krv::DefaultLookAndFeel::Holder>();
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            getSettings(), false);

        mainWindow->setVisible (true);
        windowShown (start.notice);
    }

    void shutdown() override
    {
        if (quitSignalReadEnd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (quitSignalReadEnd);

        // Boxes still open (the program ended while one showed) go before the window: the audio
        // settings use the device manager, which goes with the window. JUCE would delete them only
        // after this, when it deletes the manager of modal boxes.
        if (auto* boxes = juce::ModalComponentManager::getInstanceWithoutCreating())
        {
            boxes->cancelAllModalComponents();
            juce::ModalComponentManager::deleteInstance();
        }

        mainWindow = nullptr;
        defaultLookAndFeel = nullptr;

        if (settingsFile != nullptr)
            settingsFile->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A modal box (the audio settings, a message) is closed first, then the quit is asked again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::PropertySet* getSettings() const noexcept
    {
        return settingsFile != nullptr ? settingsFile.get() : sessionSettings.get();
    }

    /** What follows the window's first showing: the word about a settings file that could not be
        read, told once, after the window has appeared. */
    void windowShown (const juce::String& notice)
    {
        if (notice.isEmpty())
            return;

        juce::MessageManager::callAsync ([window = juce::Component::SafePointer<juce::Component> (mainWindow.get()), notice]
        {
            if (window != nullptr)
                showInfoMessage (*window, notice);
        });
    }

    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<juce::PropertySet> sessionSettings;     // when the file must be left alone
    std::unique_ptr<krv::DefaultLookAndFeel::Holder> defaultLookAndFeel;   // outlives the window
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    int quitSignalReadEnd = -1;
};

} // namespace zabo

JUCE_CREATE_APPLICATION_DEFINE (zabo::ZaboStandaloneApp)
