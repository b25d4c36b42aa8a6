// Loads the built "ZABO FX.vst3" bundle the way a DAW does (JUCE's VST3 hosting), checks what the
// host sees of it, plays it through several bars with a play head and checks the MIDI it sends
// against the line it published, round-trips its state, opens its editor with a font folder
// that the editor must never read, and releases and unloads it while its lookup of letters the
// embedded faces lack is held inside fontconfig.

#include "generator/BasslineGenerator.h"
#include "generator/MidiStyleModel.h"
#include "processor/ParameterLayout.h"
#include "processor/SortAndTrimNotes.h"
#include "support/FontFolders.h"
#include "support/TemporaryFolder.h"
#include "support/TestMidiFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace zabo::test
{
    void unloadVst3Modules();   // Vst3Hosting.cpp
}

namespace
{
    namespace ParamIds = zabo::ParamIds;

    // The plug-in's saved rolls, and the drag folder that its editor cleans up when it opens, are
    // this program's own, never the user's.
    const zabo::test::PrivateEnvironment privateEnvironment;

    const juce::String bundlePath = juce::String (ZABO_BINARY_DIR) + "/VST3/ZABO FX.vst3";

    struct FakePlayHead : juce::AudioPlayHead
    {
        bool playing = true;
        double bpm = 120.0;
        double ppq = 0.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (bpm);
            info.setPpqPosition (ppq);
            return info;
        }
    };

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::PluginDescription* descOut = nullptr)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath);

        if (found.isEmpty())
            return {};

        if (descOut != nullptr)
            *descOut = *found[0];

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    /** Every opening of a folder, or of a file in it, by any process while this lives (the
        kernel's inotify). */
    class FolderOpenings
    {
    public:
        explicit FolderOpenings (const juce::File& folder)
            : fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
        {
            if (fd >= 0)
                watch = inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN);
        }

        ~FolderOpenings()
        {
            if (fd >= 0)
                ::close (fd);
        }

        bool isWatching() const noexcept   { return fd >= 0 && watch >= 0; }

        /** What was opened since the last call: file names, "." for the folder itself. */
        juce::StringArray take()
        {
            juce::StringArray names;
            alignas (inotify_event) char buffer[8192];

            for (;;)
            {
                const auto got = ::read (fd, buffer, sizeof (buffer));

                if (got <= 0)
                    return names;

                for (ssize_t at = 0; at < got;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                    names.add (event->len > 0 ? juce::String::fromUTF8 (event->name) : juce::String ("."));
                    at += (ssize_t) (sizeof (inotify_event) + event->len);
                }
            }
        }

    private:
        int fd = -1, watch = -1;

        JUCE_DECLARE_NON_COPYABLE (FolderOpenings)
    };

    /** Runs xdotool with these arguments (pointer moves and clicks on the display); false when it
        could not run or failed. */
    bool xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        juce::ChildProcess process;
        return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }

    /** Whether a popup menu's window shows on the display (JUCE calls its menu windows "menu"). */
    bool menuWindowShows()
    {
        juce::ChildProcess process;
        return process.start (juce::StringArray { "xwininfo", "-root", "-tree" })
                && process.readAllProcessOutput().contains ("\"menu\": (");
    }

    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The plug-in's own state chunk inside what the host stores: JUCE's VST3 host wraps the
        component's bytes, base64-encoded, in a "VST3PluginState" element. */
    std::unique_ptr<juce::XmlElement> pluginStateXml (const juce::MemoryBlock& hostState)
    {
        auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (outer == nullptr || ! outer->hasTagName ("VST3PluginState"))
            return outer;

        auto* component = outer->getChildByName ("IComponent");

        if (component == nullptr)
            return {};

        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding (component->getAllSubText().trim());
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    /** The line the plug-in publishes for the settings in its state. */
    zabo::Pattern lineFromState (const juce::MemoryBlock& state)
    {
        auto xml = pluginStateXml (state);
        EXPECT_NE (xml, nullptr);

        if (xml == nullptr)
            return {};

        if (juce::SystemStats::getEnvironmentVariable ("ZABO_TEST_VERBOSE", {}).isNotEmpty())
            std::cerr << xml->toString() << std::endl;

        std::map<juce::String, float> values;
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");

        // A parameter missing from the state is a fault of its own, not a value of 0.
        const auto value = [&values] (const char* id)
        {
            const auto it = values.find (id);
            EXPECT_NE (it, values.end()) << "no PARAM " << id;
            return it != values.end() ? it->second : 0.0f;
        };

        zabo::GeneratorParams p;
        p.genre = juce::roundToInt (value (ParamIds::genre));
        p.density = value (ParamIds::density);
        p.key = juce::roundToInt (value (ParamIds::key));
        p.scale = juce::roundToInt (value (ParamIds::scale));
        p.octaves = juce::roundToInt (value (ParamIds::octaveRange)) + 1;
        p.slide = value (ParamIds::slide);
        p.swing = value (ParamIds::swing);
        p.length = value (ParamIds::length);
        p.baseNote = (juce::jlimit (0, 3, juce::roundToInt (value (ParamIds::baseOctave))) + 2) * 12;
        const int bars = juce::roundToInt (value (ParamIds::bars));
        p.bars = bars == 0 ? 1 : (bars == 1 ? 2 : 4);
        p.seed = xml->getIntAttribute ("zaboSeed", 1);

        auto line = zabo::BasslineGenerator::generate (p);
        line = zabo::BasslineGenerator::applyPins (line, {}, zabo::BasslineGenerator::swingTicks (p.swing));
        zabo::sortAndTrimNotes (line.notes);
        return line;
    }
}

TEST (Vst3Host, TheBundleLooksRightToAHost)
{
    ASSERT_TRUE (juce::File (bundlePath).isDirectory()) << bundlePath;

    juce::PluginDescription desc;
    auto plugin = loadPlugin (&desc);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (desc.name, "ZABO FX");
    EXPECT_EQ (desc.manufacturerName, "Korvane");
    EXPECT_EQ (desc.version, "1.3.0");
    EXPECT_TRUE (desc.category.contains ("Instrument")) << desc.category;
    EXPECT_TRUE (desc.category.contains ("Tools")) << desc.category;
    EXPECT_TRUE (desc.isInstrument);
    EXPECT_EQ (desc.numInputChannels, 0);
    EXPECT_EQ (desc.numOutputChannels, 2);

    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    const juce::StringArray expectedNames { "Density", "Key", "Scale", "Range", "Octave", "Length",
                                            "Slide", "Bars", "Swing", "Style", "Vary" };
    juce::StringArray names;
    for (auto* param : plugin->getParameters())
        if (param != plugin->getBypassParameter())
            names.add (param->getName (64));

    // JUCE's VST3 wrapper adds its own bypass parameter and, so that hosts can send MIDI
    // controllers, hidden "MIDI CC" parameters after the plug-in's own; the plug-in's eleven come first.
    names.removeString ("Bypass");
    for (int i = names.size(); --i >= 0;)
        if (names[i].startsWith ("MIDI CC"))
            names.remove (i);
    EXPECT_EQ (names, expectedNames) << names.joinIntoString (", ").toStdString();
}

TEST (Vst3Host, PlaysThePublishedLineInTimeAndLoopsIt)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    FakePlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto line = lineFromState (state);
    ASSERT_FALSE (line.notes.empty());

    // 120 BPM at 48 kHz: 25 samples per tick.
    const int block = 512;
    const int64_t loopSamples = (int64_t) line.lengthTicks * 25;
    const int64_t total = loopSamples * 2 + 4000;

    std::multiset<std::tuple<int64_t, int, int>> ons, offs;   // sample, pitch, velocity
    juce::AudioBuffer<float> audio (2, block);

    for (int64_t s = 0; s < total; s += block)
    {
        playHead.ppq = (double) s / 24000.0;
        juce::MidiBuffer midi;
        audio.clear();
        plugin->processBlock (audio, midi);

        EXPECT_EQ (audio.getMagnitude (0, block), 0.0f);

        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            EXPECT_EQ (m.getChannel(), 1);

            if (m.isNoteOn())
                ons.insert ({ s + meta.samplePosition, m.getNoteNumber(), m.getVelocity() });
            else if (m.isNoteOff())
                offs.insert ({ s + meta.samplePosition, m.getNoteNumber(), 0 });
        }
    }

    std::multiset<std::tuple<int64_t, int, int>> expectedOns, expectedOffs;
    for (int64_t k = -1; k <= 2; ++k)
    {
        for (const auto& n : line.notes)
        {
            const int64_t on = ((int64_t) n.startTick + k * line.lengthTicks) * 25;
            const int64_t off = on + (int64_t) n.lengthTicks * 25;

            if (on >= 0 && on < total)
                expectedOns.insert ({ on, n.pitch, n.velocity });

            // The first block only ends notes it started; later blocks end every note in them.
            if (off < total && (on >= 0 ? off >= 0 : off >= block))
                expectedOffs.insert ({ off, n.pitch, 0 });
        }
    }

    EXPECT_EQ (ons, expectedOns);
    EXPECT_EQ (offs, expectedOffs);

    // Stop: every sounding note ends at once, then silence.
    playHead.playing = false;
    juce::MidiBuffer midi;
    plugin->processBlock (audio, midi);
    for (const auto meta : midi)
        EXPECT_TRUE (meta.getMessage().isNoteOff());

    plugin->releaseResources();
}

TEST (Vst3Host, StateRoundTripsThroughANewInstance)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    // Move a few parameters the way host automation does.
    for (auto* param : first->getParameters())
    {
        if (param->getName (64) == "Density")  param->setValueNotifyingHost (0.8f);
        if (param->getName (64) == "Style")    param->setValueNotifyingHost (1.0f);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::MemoryBlock again;
    second->getStateInformation (again);

    auto a = pluginStateXml (state);
    auto b = pluginStateXml (again);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (a->isEquivalentTo (b.get(), false)) << a->toString() << "\n---\n" << b->toString();
    EXPECT_EQ (lineFromState (state), lineFromState (again));
}

// The editor draws every text in the embedded typefaces: with JUCE's font folder set to a folder
// of font files (links of the system's), opening the editor, resting the pointer on a knob until
// its tooltip shows and opening the STYLE selector's menu open neither the folder nor a file in it.
// The plug-in's own copy of JUCE would read the folder when it looked for a font of the system.
TEST (Vst3Host, TheEditorReadsNoFontFolder)
{
    const zabo::test::TemporaryFolder fontFolder { "zabo-font-folder" };
    const auto fonts = fontFolder.folder;

    const int linked = zabo::test::fillWithFontFiles (fonts, zabo::test::systemFontFiles(), 8);

    // Read whenever JUCE lists the fonts, which it does once per process (per module).
    setenv ("JUCE_FONT_PATH", fonts.getFullPathName().toRawUTF8(), 1);
    FolderOpenings openings (fonts);
    ASSERT_TRUE (openings.isWatching());

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (1500);
    const auto origin = editor->getScreenPosition();
    const auto at = [origin] (int x, int y)
    {
        return juce::StringArray { juce::String (origin.x + x), juce::String (origin.y + y) };
    };

    // The pointer rests on DENSITY's dial (at 100 %, centred at (200, 449) of the plug-in's panel).
    auto move = juce::StringArray { "mousemove" };
    move.addArray (at (200, 449));
    ASSERT_TRUE (xdotool (move)) << "xdotool failed (scripts/deps.sh test installs it)";
    pump (200);
    xdotool ({ "mousemove_relative", "1", "1" });
    pump (2000);

    // The STYLE selector (20, 316, 180, 54) opens its menu on a click; a lost click is made again.
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && ! menuShown; ++attempt)
    {
        move = juce::StringArray { "mousemove" };
        move.addArray (at (110, 343));
        move.addArray ({ "click", "1" });
        xdotool (move);

        for (int i = 0; i < 20 && ! menuShown; ++i)
        {
            pump (100);
            menuShown = menuWindowShows();
        }
    }

    EXPECT_TRUE (menuShown) << "the STYLE selector's menu did not open";
    pump (500);
    xdotool ({ "key", "Escape" });
    pump (300);

    const auto opened = openings.take();
    EXPECT_TRUE (opened.isEmpty()) << linked << " font files; opened: " << opened.joinIntoString (", ");

    editor = nullptr;
    plugin = nullptr;
    unsetenv ("JUCE_FONT_PATH");
}

//==============================================================================
namespace
{
    const char* const heldLookupFolderVariable = "ZABO_TEST_HELD_LOOKUP_FOLDER";

    /** fontconfig's configuration for a held lookup: a font folder whose one font file is a FIFO,
        and a cache folder of its own, so that the first lookup finds no cache, scans the folder
        and stays in the opening of the FIFO until something opens it for writing. */
    juce::File writeHeldFontconfig (const juce::File& folder)
    {
        const auto fonts = folder.getChildFile ("fonts");
        fonts.createDirectory();
        ::mkfifo (fonts.getChildFile ("held.ttf").getFullPathName().toRawUTF8(), 0600);

        const auto config = folder.getChildFile ("fonts.conf");
        config.replaceWithText ("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + fonts.getFullPathName()
                                + "</dir>\n  <cachedir>" + folder.getChildFile ("cache").getFullPathName()
                                + "</cachedir>\n</fontconfig>\n");
        return config;
    }

    /** Lets the lookup held in the FIFO go on, and every later scan pass it: the FIFO opened for
        writing (which never blocks read-write) wakes its readers, an empty file takes its name,
        and closing it ends what they read. */
    void releaseHeldFontconfig (const juce::File& folder)
    {
        const auto fifo = folder.getChildFile ("fonts/held.ttf").getFullPathName();
        const auto fd = ::open (fifo.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        const auto empty = folder.getChildFile ("empty.ttf");
        empty.create();
        ::rename (empty.getFullPathName().toRawUTF8(), fifo.toRawUTF8());

        if (fd >= 0)
            ::close (fd);
    }

    /** Whether a thread of this process waits in the opening of a FIFO (the kernel's
        wait_for_partner). */
    bool aThreadWaitsForAFifo()
    {
        for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        {
            std::ifstream wchan (task.getFile().getChildFile ("wchan").getFullPathName().toStdString());
            std::string where;
            std::getline (wchan, where);

            if (where == "wait_for_partner")
                return true;
        }

        return false;
    }

    /** The module's file inside the bundle, as JUCE's hosting opens it (by the machine's name). */
    juce::File moduleFile()
    {
        utsname names {};
        ::uname (&names);
        return juce::File (bundlePath).getChildFile ("Contents").getChildFile (juce::String (names.machine) + "-linux")
                                      .getChildFile ("ZABO FX.so");
    }

    bool moduleIsLoaded()
    {
        auto* handle = ::dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);

        if (handle == nullptr)
            return false;

        ::dlclose (handle);     // the last reference: unloads it unless something keeps it
        return true;
    }

    /** The host's state with a dropped MIDI file whose name is Greek: the editor shows the name. */
    juce::MemoryBlock stateWithGreekSourceName (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
        auto own = pluginStateXml (hostState);

        if (component == nullptr || own == nullptr)
            return {};

        std::vector<zabo::test::MidiFileNote> notes;

        for (int i = 0; i < 16; ++i)
            notes.push_back ({ i * 240.0, i * 240.0 + 200.0, 36 + (i * 5) % 12, 100 });

        const auto midi = zabo::test::midiFileBytes (zabo::test::noteTrack (notes), 480);
        const auto model = zabo::MidiStyleModel::loadFromData (midi.getData(), midi.getSize(), "source");
        own->setAttribute ("zaboSource", zabo::MidiStyleModel::toStateText (model));
        own->setAttribute ("zaboSourceName", juce::String::fromUTF8 (u8"Μπάσο Ηχογράφηση"));

        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*own, chunk);
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*outer, state);
        return state;
    }
}

// A host closes the editor, releases the plug-in and unloads its module while the lookup of the
// letters of a Greek file name the editor showed is held inside fontconfig (its cache missing, its
// scan stopped at a font file that is a FIFO): each returns at once, the module stays mapped while
// the lookup thread is inside it, and once fontconfig returns the thread ends, the module can go,
// and the process lives on. It runs in a process of its own (this program started again), so
// that a crash there fails this test alone.
TEST (Vst3Host, ReleasingAndUnloadingItDuringAFontLookupWaitsForNothing)
{
    const auto heldFolder = juce::SystemStats::getEnvironmentVariable (heldLookupFolderVariable, {});

    if (heldFolder.isEmpty())
    {
        const zabo::test::TemporaryFolder folder { "zabo-held-lookup" };
        const auto config = writeHeldFontconfig (folder.folder);
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { "env", "FONTCONFIG_FILE=" + config.getFullPathName(),
                                                      juce::String (heldLookupFolderVariable) + "=" + folder.folder.getFullPathName(),
                                                      self, "--gtest_filter=Vst3Host.ReleasingAndUnloadingItDuringAFontLookupWaitsForNothing" }));
        const auto output = child.readAllProcessOutput();
        EXPECT_TRUE (child.waitForProcessToFinish (10000));
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        releaseHeldFontconfig (folder.folder);
        return;
    }

    const juce::File folder (heldFolder);

    // However the rest goes, the hold ends after 20 s: a release that waits for the lookup fails
    // the test instead of hanging it.
    std::mutex watchLock;
    std::condition_variable watchWake;
    bool released = false;
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (watchLock);

        if (! watchWake.wait_for (lock, std::chrono::seconds (20), [&] { return released; }))
            releaseHeldFontconfig (folder);
    });

    const auto endHold = [&]
    {
        {
            const std::lock_guard<std::mutex> lock (watchLock);
            released = true;
        }

        watchWake.notify_all();
        watchdog.join();
        releaseHeldFontconfig (folder);
    };

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto state = stateWithGreekSourceName (*plugin);
    ASSERT_FALSE (state.isEmpty());
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    bool held = false;

    for (int i = 0; i < 200 && ! held; ++i)
    {
        pump (100);
        held = aThreadWaitsForAFifo();
    }

    if (! held)
    {
        endHold();
        FAIL() << "no lookup began: the editor showed no Greek name, or fontconfig scanned nothing";
    }

    const auto start = std::chrono::steady_clock::now();
    editor = nullptr;
    plugin = nullptr;
    zabo::test::unloadVst3Modules();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);

    std::cout << "closed, released and unloaded in " << took.count() << " ms with the lookup held" << std::endl;
    const auto stillHeld = aThreadWaitsForAFifo();
    const auto mappedWhileHeld = moduleIsLoaded();
    endHold();

    EXPECT_LT (took.count(), 5000) << "closing, releasing and unloading waited for the lookup";
    EXPECT_TRUE (stillHeld);
    EXPECT_TRUE (mappedWhileHeld) << "the module was unloaded while its thread was inside fontconfig";

    // The thread ends once fontconfig returns; then nothing keeps the module.
    bool unloaded = false;

    for (int i = 0; i < 400 && ! unloaded; ++i)
    {
        unloaded = ! moduleIsLoaded();

        if (! unloaded)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    EXPECT_TRUE (unloaded) << "the module stayed loaded after its lookup thread ended";
}
