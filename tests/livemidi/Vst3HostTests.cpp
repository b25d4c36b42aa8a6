// Loads the built "ZABO FX.vst3" bundle the way a DAW does (JUCE's VST3 hosting), checks what the
// host sees of it, plays it through several bars with a play head and checks the MIDI it sends
// against the line it published, round-trips its state, and opens its editor with a font folder
// that the editor must never read.

#include "generator/BasslineGenerator.h"
#include "processor/ParameterLayout.h"
#include "processor/SortAndTrimNotes.h"
#include "support/FontFolders.h"
#include "support/TemporaryFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <sys/inotify.h>
#include <unistd.h>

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
