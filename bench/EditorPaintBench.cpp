// What the editor costs the machine it runs on, measured against plain JUCE in the same run:
//   - the share of one core the process takes while the line plays (the play head moving every
//     33 ms) and while it is idle, against an empty JUCE window of the same size;
//   - the time to open the editor (construct it, put it on the desktop, paint it once), cold (the
//     first in the process) and warm, against an empty JUCE plug-in editor;
//   - the time to open the first editor of a fresh process with JUCE's font folder (JUCE_FONT_PATH)
//     set to an empty folder, left to the system's folders (fontconfig's) and set to a folder of
//     many font files (hard links of the system's), against the empty JUCE plug-in editor in the
//     same run; each figure is the median of separate processes (this program started again);
//   - in the standalone build, the time until the ZABO program's window shows (is mapped), with
//     the same three font folders;
//   - the first draw of a Latin, a Greek and a Japanese text in a fresh process, and for letters
//     the embedded faces lack, the time until an installed font answered for them.
// Run it under a virtual display: xvfb-run -a -s "-screen 0 1920x1200x24" <program> [seconds [idle|playing|open]]
// With "idle" or "playing" it only holds the editor (at 100 %) in that state for the given time,
// with "open" it opens and closes the editor for that time, for a profiler to look at.
// "texts" measures the first text of a script drawn in a fresh process (Latin, Greek, Japanese):
// the draw itself and, for letters the embedded faces lack, the time until an installed font
// answered for them (median of separate processes); "first-text <n>" draws one such text.
// "fonts [program ...]" measures only the font folder figures, the window timed for each ZABO
// program given (starts of the programs taking turns, so that a busy machine weighs on each
// alike), by default the one built beside this; "first-open-empty" and "first-open-zabo" open one
// editor in a fresh process and print its times (what the font folder figures start).
// HOME and the runtime and temporary folders point at a folder of its own, so no saved rolls or
// drag files of the user are read or written.

#include "processor/ZaboAudioProcessor.h"
#include "ui/Fonts.h"
#include "ui/KRVLookAndFeel.h"
#include "ui/FallbackFonts.h"
#include "ui/ZaboAudioProcessorEditor.h"
#include "support/BareProcessor.h"
#include "support/FontFolders.h"
#include "support/ReportingEngine.h"
#include "support/TemporaryFolder.h"
#include "support/XErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if ZABO_STANDALONE_BUILD
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace juce
{
    // JUCE's own wait-for-the-next-event step of the message loop (juce_events, Linux): the bench
    // waits in it as an application's loop does, not in runDispatchLoopUntil's 1 ms polling,
    // which would cost more than the windows being measured.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    double processCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    double wallSeconds()
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Wakes the loop now and then so that a window that asks for nothing still lets the
        measurement end on time. */
    struct WakeUp : juce::Timer
    {
        WakeUp()                          { startTimer (100); }
        ~WakeUp() override                { stopTimer(); }
        void timerCallback() override     {}
    };

    /** The process's CPU time over a fixed wall time with the message loop running, as a
        percentage of one core. */
    double cpuShare (double seconds)
    {
        WakeUp wakeUp;
        const auto cpu0 = processCpuSeconds();
        const auto wall0 = wallSeconds();

        while (wallSeconds() - wall0 < seconds)
            juce::dispatchNextMessageOnSystemQueue (false);

        return 100.0 * (processCpuSeconds() - cpu0) / (wallSeconds() - wall0);
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }

    //==============================================================================
    /** The plain JUCE window: one opaque component filling itself with a colour. */
    struct PlainWindow : juce::Component
    {
        PlainWindow()                       { setOpaque (true); setSize (760, 672); }
        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colour (0xff1d1c1b)); }
    };

    /** The empty JUCE plug-in: an editor that only fills itself. */
    struct EmptyProcessor : zabo::test::BareProcessor
    {
        struct Editor : juce::AudioProcessorEditor
        {
            explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)   { setSize (760, 672); }
            void paint (juce::Graphics& g) override   { g.fillAll (juce::Colour (0xff1d1c1b)); }
        };

        const juce::String getName() const override                { return "Empty"; }
        juce::AudioProcessorEditor* createEditor() override        { return new Editor (*this); }
        bool hasEditor() const override                            { return true; }
        bool acceptsMidi() const override                          { return true; }
        bool producesMidi() const override                         { return true; }
    };

    void show (juce::Component& c)
    {
        c.setTopLeftPosition (40, 40);
        c.addToDesktop (0);
        c.setVisible (true);
    }

    struct OpenTime { double construct, total; };

    /** Open one editor as a host does (construct, show, paint once) and close it again; returns
        the milliseconds until it is constructed and until the first paint is done. */
    OpenTime openOnce (juce::AudioProcessor& processor)
    {
        const auto t0 = wallSeconds();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        const auto constructed = (wallSeconds() - t0) * 1000.0;
        show (*editor);

        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();

        const auto elapsed = (wallSeconds() - t0) * 1000.0;
        pump (30);
        editor = nullptr;
        pump (30);
        return { constructed, elapsed };
    }

    struct OpeningTimes { OpenTime cold, warm; };

    OpeningTimes openingTimes (juce::AudioProcessor& processor, int runs)
    {
        const auto cold = openOnce (processor);
        std::vector<double> construct, total;

        for (int i = 0; i < runs; ++i)
        {
            const auto t = openOnce (processor);
            construct.push_back (t.construct);
            total.push_back (t.total);
        }

        return { cold, { median (construct), median (total) } };
    }

    /** ZABO's processor and editor, playing through an engine that reports the playing state
        the driver below sets, as the preview (standalone) or the host (plug-in) would. */
    struct ReportingProcessor : zabo::ZaboAudioProcessor
    {
        ReportingProcessor() : ReportingProcessor (new zabo::test::ReportingEngine())   {}

        juce::AudioProcessorEditor* createEditor() override   { return new zabo::ZaboAudioProcessorEditor (*this); }
        bool hasEditor() const override                       { return true; }

        zabo::test::ReportingEngine& engine;

    private:
        explicit ReportingProcessor (zabo::test::ReportingEngine* own)
            : zabo::ZaboAudioProcessor (std::unique_ptr<zabo::PlaybackEngine> (own)), engine (*own)   {}
    };

    /** Moves the play head as the preview (standalone) or the host (plug-in) does: a two-bar
        loop at 124 BPM, read by the editor's own 33 ms timer. Each move goes through one short
        block of the processor, as the audio thread's reports do. */
    struct PlayheadDriver : juce::Timer
    {
        explicit PlayheadDriver (ReportingProcessor& p) : processor (p)   {}

        void start()
        {
            playing = true;
            report (0.0f);
            startTimer (33);
        }

        void stop()
        {
            stopTimer();
            playing = false;
            report (0.0f);
        }

        void timerCallback() override
        {
            const auto loopSeconds = 2.0 * 4.0 * 60.0 / 124.0;
            const auto now = wallSeconds();
            report ((float) std::fmod (now / loopSeconds, 1.0));
        }

        void report (float playheadFraction)
        {
            zabo::test::reportPlayback (processor, processor.engine, playing && ! ZABO_STANDALONE_BUILD,
                                        playing && ZABO_STANDALONE_BUILD, playheadFraction);
        }

        ReportingProcessor& processor;
        bool playing = false;
    };
}

namespace
{
    //==============================================================================
    // The first editor of a process, by the font folder JUCE is given.

    /** One setting of JUCE's font folder: JUCE_FONT_PATH set to a folder, or left unset (JUCE then
        reads the folders fontconfig names). */
    struct FontFolder
    {
        juce::String label;
        juce::String path;      // empty: JUCE_FONT_PATH unset

        void apply() const
        {
            if (path.isEmpty())
                unsetenv ("JUCE_FONT_PATH");
            else
                setenv ("JUCE_FONT_PATH", path.toRawUTF8(), 1);
        }
    };

    /** The times this program prints after opening one editor of the given kind in a fresh
        process ("first-open-empty" or "first-open-zabo"); zeros when it failed. */
    OpenTime firstOpenInFreshProcess (const char* mode)
    {
        juce::ChildProcess child;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

        if (! child.start (juce::StringArray { self, "1", mode }, juce::ChildProcess::wantStdOut))
            return {};

        const auto lines = juce::StringArray::fromLines (child.readAllProcessOutput());
        child.waitForProcessToFinish (30000);

        for (const auto& line : lines)
            if (line.startsWith ("first-open "))
            {
                const auto numbers = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (" ", false, false), " ", "");
                return { numbers[0].getDoubleValue(), numbers[1].getDoubleValue() };
            }

        return {};
    }

   #if ZABO_STANDALONE_BUILD
    /** Whether a viewable top-level window called "ZABO" (its WM_NAME, which JUCE writes in UTF-8)
        is on the display. */
    bool zaboWindowShows (Display* display)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool shows = false;

        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return false;

        for (unsigned int i = 0; i < count && ! shows; ++i)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* name = nullptr;

            if (XGetWindowProperty (display, children[i], XA_WM_NAME, 0, 64, False, AnyPropertyType, &type, &format,
                                    &items, &after, &name) == Success && name != nullptr)
            {
                XWindowAttributes attributes {};
                shows = juce::String::fromUTF8 ((const char*) name, (int) items) == "ZABO"
                         && XGetWindowAttributes (display, children[i], &attributes) != 0
                         && attributes.map_state == IsViewable;
                XFree (name);
            }
        }

        if (children != nullptr)
            XFree (children);

        return shows;
    }

    /** Milliseconds from starting the ZABO program (with a fresh HOME) until its window shows;
        0 when it did not show within 20 s. The program is ended at once afterwards. */
    double standaloneTimeToShow (const juce::String& program, const juce::File& home)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return 0.0;

        home.getChildFile (".config").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        const auto t0 = wallSeconds();
        double shownAfter = 0.0;

        juce::ChildProcess process;

        if (process.start (juce::StringArray { program }, 0))
        {
            while (wallSeconds() - t0 < 20.0 && process.isRunning())
            {
                if (zaboWindowShows (display))
                {
                    shownAfter = (wallSeconds() - t0) * 1000.0;
                    break;
                }

                juce::Thread::sleep (2);
            }

            process.kill();
            process.waitForProcessToFinish (5000);
        }

        // The next start waits until this window is gone.
        for (int i = 0; i < 500 && zaboWindowShows (display); ++i)
            juce::Thread::sleep (10);

        XCloseDisplay (display);
        return shownAfter;
    }
   #endif

    /** The font folder figures: each kind of first editor opened `runs` times per folder, each
        time in a fresh process, alternating kinds; medians. */
    void fontFolderFigures (const juce::File& scratch, int runs, [[maybe_unused]] juce::StringArray programs)
    {
        const auto fonts = zabo::test::systemFontFiles();
        const auto emptyFolder = scratch.getChildFile ("no-fonts");
        emptyFolder.createDirectory();
        const auto manyFolder = scratch.getChildFile ("many-fonts");
        const auto many = zabo::test::fillWithFontFiles (manyFolder, fonts, 2000);

        const FontFolder folders[] {
            { "empty folder", emptyFolder.getFullPathName() },
            { "the system's (" + juce::String (fonts.size()) + " files)", {} },
            { juce::String (many) + " files", manyFolder.getFullPathName() },
        };

        const char* const savedFontPath = std::getenv ("JUCE_FONT_PATH");
        const juce::String saved (savedFontPath != nullptr ? savedFontPath : "");

        std::printf ("\nThe first editor of a fresh process (construct, show, first paint), by the font folder,\n"
                     "milliseconds, median of %d processes each\n", runs);
        std::printf ("  %-26s %12s %12s %8s\n", "font folder", "empty JUCE", "ZABO", "ratio");

        for (const auto& folder : folders)
        {
            folder.apply();
            std::vector<double> empty, zabo;

            for (int i = 0; i < runs; ++i)
            {
                empty.push_back (firstOpenInFreshProcess ("first-open-empty").total);
                zabo.push_back (firstOpenInFreshProcess ("first-open-zabo").total);
            }

            const auto e = median (empty), z = median (zabo);
            std::printf ("  %-26s %12.2f %12.2f %8.2f\n", folder.label.toRawUTF8(), e, z, e > 0.0 ? z / e : 0.0);
            std::fflush (stdout);
        }

       #if ZABO_STANDALONE_BUILD
        if (programs.isEmpty())
            programs.add (ZABO_PROGRAM_PATH);

        std::printf ("\nThe ZABO program's window: milliseconds from start until it shows (mapped), by the font\n"
                     "folder, median of %d starts each (a fresh HOME each)\n", runs);

        for (int p = 0; p < programs.size(); ++p)
            std::printf ("  [%d] %s\n", p + 1, programs[p].toRawUTF8());

        const auto home = juce::File (std::getenv ("HOME"));
        int start = 0;

        for (const auto& folder : folders)
        {
            folder.apply();
            std::vector<std::vector<double>> times ((size_t) programs.size());

            for (int i = 0; i < runs; ++i)
                for (int p = 0; p < programs.size(); ++p)
                    times[(size_t) p].push_back (standaloneTimeToShow (programs[p], scratch.getChildFile ("start-" + juce::String (start++))));

            std::printf ("  %-26s", folder.label.toRawUTF8());

            for (const auto& t : times)
                std::printf (" %12.2f", median (t));

            std::printf ("\n");
            std::fflush (stdout);
        }

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
       #endif

        if (savedFontPath != nullptr)
            setenv ("JUCE_FONT_PATH", saved.toRawUTF8(), 1);
        else
            unsetenv ("JUCE_FONT_PATH");
    }
}

namespace
{
    //==============================================================================
    // The first text of a script drawn in a process.

    const char* const firstTexts[][2] {
        { "Latin",    u8"Audio device: Déjà vu 7 NOTES" },
        { "Greek",    u8"Κάρτα ήχου: Ηχεία" },
        { "Japanese", u8"音声ファイル.mid" },
    };

    /** In this fresh process: draws the text of that row once with the look-and-feel alive (as
        an editor does) and prints the milliseconds of the draw (the typeface made from its bytes
        included), until its letters were answered, and the font files opened and lookups made. */
    void firstText (int row)
    {
        krv::KRVLookAndFeel lookAndFeel;
        juce::Image image (juce::Image::ARGB, 600, 40, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        const auto t0 = wallSeconds();
        g.setColour (juce::Colours::white);
        g.setFont (krv::Fonts::regular (20.0f));
        g.drawText (juce::String::fromUTF8 (firstTexts[row][1]), image.getBounds(), juce::Justification::centredLeft, false);
        const auto drawn = (wallSeconds() - t0) * 1000.0;

        auto installed = krv::FallbackFonts::getInstance();
        installed->waitUntilIdle (60000);
        const auto answered = (wallSeconds() - t0) * 1000.0;

        std::printf ("first-text %.3f %.3f %d %d\n", drawn, answered,
                     installed->getNumFontFilesOpened(), installed->getNumLookups());
    }

    /** The figures of firstText, run in a fresh process; empty when it failed. */
    juce::StringArray firstTextInFreshProcess (int row)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        juce::ChildProcess child;
        juce::StringArray figures;

        if (! child.start (juce::StringArray { self, "1", "first-text", juce::String (row) }, juce::ChildProcess::wantStdOut))
            return figures;

        for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
            if (line.startsWith ("first-text "))
                figures = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (" ", false, false), " ", "");

        child.waitForProcessToFinish (60000);
        return figures;
    }

    /** Each script's first text, `runs` fresh processes each, with the system's fonts; then the
        Greek text with fontconfig given a folder of many fonts (links of the system's) and a cache
        folder of its own: the first process finds no cache for them (as after fonts were added
        without a new cache), the later ones find the cache it wrote. */
    void firstTextFigures (const juce::File& scratch, int runs)
    {
        std::printf ("\nThe first text of a script drawn in a fresh process (regular 20 px, the look-and-feel alive),\n"
                     "milliseconds, median of %d processes each\n", runs);
        std::printf ("  %-34s %10s %16s %12s %9s\n", "script", "draw", "letters answered", "font files", "lookups");

        const auto row = [] (const juce::String& label, int text, int first, int count)
        {
            std::vector<double> draw, answered;
            juce::StringArray last;

            for (int i = 0; i < first + count; ++i)
            {
                const auto figures = firstTextInFreshProcess (text);

                if (i < first || figures.size() < 4)
                    continue;

                draw.push_back (figures[0].getDoubleValue());
                answered.push_back (figures[1].getDoubleValue());
                last = figures;
            }

            std::printf ("  %-34s %10.2f %16.2f %12s %9s\n", label.toRawUTF8(), median (draw), median (answered),
                         last[2].toRawUTF8(), last[3].toRawUTF8());
            std::fflush (stdout);
        };

        for (int text = 0; text < (int) std::size (firstTexts); ++text)
            row (firstTexts[text][0], text, 0, runs);

        const auto many = scratch.getChildFile ("fontconfig-fonts");
        const auto made = zabo::test::fillWithFontFiles (many, zabo::test::systemFontFiles(), 2000);
        const auto config = scratch.getChildFile ("fonts.conf");
        config.replaceWithText ("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + many.getFullPathName()
                                + "</dir>\n  <cachedir>" + scratch.getChildFile ("fontconfig-cache").getFullPathName()
                                + "</cachedir>\n</fontconfig>\n");
        setenv ("FONTCONFIG_FILE", config.getFullPathName().toRawUTF8(), 1);
        row ("Greek, " + juce::String (made) + " fonts, no cache yet", 1, 0, 1);
        row ("Greek, " + juce::String (made) + " fonts, cached", 1, 0, runs);
        unsetenv ("FONTCONFIG_FILE");
    }
}

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? juce::jlimit (1.0, 60.0, std::atof (argv[1])) : 5.0;

    const zabo::test::PrivateEnvironment environment;
    const auto home = environment.home.folder;

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI gui;
        zabo::test::ignoreXErrors();
       #if ZABO_STANDALONE_BUILD
        const char* build = "ZABO (standalone)";
       #else
        const char* build = "ZABO FX (plug-in)";
       #endif
        std::printf ("Editor painting benchmark, %s, %.0f s per figure\n\n", build, seconds);

        const juce::String mode (argc > 2 ? argv[2] : "");

        // One first editor in this fresh process, after the display connection is made.
        if (mode == "first-open-empty" || mode == "first-open-zabo")
        {
            {
                PlainWindow warmUp;
                show (warmUp);
                pump (300);
            }

            std::unique_ptr<juce::AudioProcessor> processor;

            if (mode == "first-open-empty")
                processor = std::make_unique<EmptyProcessor>();
            else
                processor = std::make_unique<ReportingProcessor>();

            const auto t = openOnce (*processor);
            std::printf ("first-open %.3f %.3f\n", t.construct, t.total);
            processor = nullptr;
            return 0;
        }

        if (mode == "first-text")
        {
            firstText (juce::jlimit (0, (int) std::size (firstTexts) - 1, juce::String (argc > 3 ? argv[3] : "0").getIntValue()));
            return 0;
        }

        if (mode == "texts")
        {
            firstTextFigures (home, 9);
            return 0;
        }

        if (mode == "fonts")
        {
            juce::StringArray programs;

            for (int i = 3; i < argc; ++i)
                programs.add (argv[i]);

            fontFolderFigures (home, 7, programs);
            return 0;
        }

        if (argc > 2)
        {
            ReportingProcessor processor;

            if (mode == "open")
            {
                std::vector<double> times;
                const auto end = wallSeconds() + seconds;

                while (wallSeconds() < end)
                    times.push_back (openOnce (processor).total);

                std::printf ("open: %d times, median %.2f ms\n", (int) times.size(), median (times));
                return 0;
            }

            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            show (*editor);
            pump (300);
            PlayheadDriver driver (processor);

            if (mode == "playing")
                driver.start();

            std::printf ("%s: %.2f %% of a core\n", mode.toRawUTF8(), cpuShare (seconds));
            driver.stop();
            editor = nullptr;
            return 0;
        }

        // The first window of the process pays for the display connection; neither side should.
        {
            PlainWindow warmUp;
            show (warmUp);
            pump (300);
        }

        // Opening times: each kind in its own cold first open, then warm ones.
        EmptyProcessor emptyProcessor;
        ReportingProcessor processor;
        const auto emptyTimes = openingTimes (emptyProcessor, 9);
        const auto zaboTimes = openingTimes (processor, 9);

        // CPU shares.
        double plainIdle = 0.0;
        {
            PlainWindow window;
            show (window);
            pump (500);
            plainIdle = cpuShare (seconds);
        }

        struct SizeFigures { float scale; double idle, playing; };
        std::vector<SizeFigures> sizes;

        for (const auto scale : { 1.0f, 0.75f, 1.25f })
        {
            processor.setPanelScale (scale);
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            show (*editor);
            pump (500);

            SizeFigures f { scale, 0.0, 0.0 };
            f.idle = cpuShare (seconds);

            PlayheadDriver driver (processor);
            driver.start();
            pump (200);
            f.playing = cpuShare (seconds);
            driver.stop();

            sizes.push_back (f);
            editor = nullptr;
            pump (100);
        }

        std::printf ("CPU share of one core (process CPU time / wall time)\n");
        std::printf ("  empty JUCE window, idle          %6.2f %%\n", plainIdle);

        for (const auto& f : sizes)
            std::printf ("  editor at %3d %%   idle %6.2f %% (%.2f x empty)   playing %6.2f %%\n",
                         juce::roundToInt (f.scale * 100.0f), f.idle, plainIdle > 0.0 ? f.idle / plainIdle : 0.0, f.playing);

        const auto ratio = [] (double a, double b)   { return b > 0.0 ? a / b : 0.0; };

        for (const auto construction : { true, false })
        {
            const auto pick = [construction] (OpenTime t)   { return construction ? t.construct : t.total; };
            std::printf (construction ? "\nConstructing an editor, milliseconds\n"
                                      : "\nOpening an editor (construct, show, first paint), milliseconds\n");
            std::printf ("  empty JUCE plug-in editor   cold %7.2f   warm median %7.2f\n", pick (emptyTimes.cold), pick (emptyTimes.warm));
            std::printf ("  ZABO editor                 cold %7.2f   warm median %7.2f\n", pick (zaboTimes.cold), pick (zaboTimes.warm));
            std::printf ("  ratio                       cold %7.2f   warm        %7.2f\n",
                         ratio (pick (zaboTimes.cold), pick (emptyTimes.cold)), ratio (pick (zaboTimes.warm), pick (emptyTimes.warm)));
        }

        fontFolderFigures (home, 7, {});
        firstTextFigures (home, 9);
    }

    return result;
}
