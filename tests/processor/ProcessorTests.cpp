// The processor core of both builds: construction, the regenerate cycle, the ring, and the
// generation controls the editor calls.

#include "processor/SortAndTrimNotes.h"
#include "processor/ZaboAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "support/TemporaryFolder.h"
#include "support/TestMidiFiles.h"
#include "ui/ZaboPlugin.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zabo;
using zabo::test::ChangeCounter;

namespace
{
    /** The line a slot of the ring must hold for a line the processor wrote. */
    Pattern expectedSlot (Pattern line)
    {
       #if ! ZABO_STANDALONE_BUILD
        // In the plug-in build the ring holds a written line only after sortAndTrimNotes has run
        // on its notes, so the expected slot gets the same treatment; the standalone build stores
        // the line exactly as written, so the copy comes back unchanged.
        sortAndTrimNotes (line.notes);
       #endif
        return line;
    }

    // Returns a reference into the ring, not a copy, so a caller sees whatever the ring's
    // published slot holds at the moment it compares.
    const Pattern& publishedSlot (const ZaboAudioProcessor& p)
    {
        return p.getPatternRing().slot (p.getPatternRing().publishedSlot());
    }

    /** A standard MIDI file in the folder with one track of notes (start step, length in steps,
        pitch), 480 ticks per quarter. */
    juce::File writeMidiFile (const test::TemporaryFolder& folder, const juce::String& name,
                              std::initializer_list<std::array<int, 3>> notes)
    {
        // Each step is 120 ticks, a sixteenth at 480 ticks per quarter; for example { 4, 2, 48 }
        // becomes a note from tick 480 to tick 720 at pitch 48.
        std::vector<test::MidiFileNote> fileNotes;

        for (const auto& n : notes)
            fileNotes.push_back ({ n[0] * 120.0, (n[0] + n[1]) * 120.0, n[2] });

        auto file = folder.getChildFile (name + ".mid");
        test::writeMidiFile (file, test::noteTrack (fileNotes), 480);
        return file;
    }
}

// The two builds share one processor but report different identities, so each branch checks only
// its own build's values.
TEST (Processor, IdentityOfEachBuild)
{
    ZaboPlugin p;

   #if ZABO_STANDALONE_BUILD
    EXPECT_EQ (p.getName(), "ZABO");
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 1.0);
   #else
    EXPECT_EQ (p.getName(), "ZABO FX");
    EXPECT_TRUE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
   #endif

    // Both builds accept MIDI input, have an editor, and expose a single program at index 0.
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Hosts and validators list the one program by its name: it must have one.
    EXPECT_EQ (p.getProgramName (0), "Default");
    // Neither build has an input bus, and each has one stereo output bus named Output.
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (Processor, BusLayouts)
{
    ZaboAudioProcessor p;
    using Set = juce::AudioChannelSet;

    // Each case carries two expectations, one per build, because the builds accept different
    // layouts: mono output and a stereo input are allowed only standalone, while a disabled input
    // bus is accepted by both.
    struct Case { const char* name; juce::Array<Set> inputs; Set output; bool standalone; bool plugin; };
    const Case cases[] = {
        { "stereo out",                  {},                  Set::stereo(),        true,  true },
        { "mono out",                    {},                  Set::mono(),          true,  false },
        { "surround out",                {},                  Set::create5point1(), false, false },
        { "disabled out",                {},                  Set::disabled(),      false, false },
        { "stereo in, stereo out",       { Set::stereo() },   Set::stereo(),        true,  false },
        { "disabled in, stereo out",     { Set::disabled() }, Set::stereo(),        true,  true },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses.add (c.output);
        // The build flag picks the column, so one table covers both builds without separate loops.
        EXPECT_EQ (p.isBusesLayoutSupported (layout), ZABO_STANDALONE_BUILD ? c.standalone : c.plugin) << c.name;
    }
}

TEST (Processor, ANewInstanceHasALineAndOneHistoryEntry)
{
    // ProcessorWithEngine keeps a reference to the engine it hands to the processor, so the
    // engine's reserved buffers can be checked after construction.
    test::ProcessorWithEngine withEngine;
    auto& p = withEngine.processor;

    // A fresh seed falls in the same range of 1 to 999999 that setSeed clamps to.
    EXPECT_GE (p.getSeed(), 1);
    EXPECT_LE (p.getSeed(), 999999);

    const auto line = p.getCurrentPattern();
    EXPECT_FALSE (line.notes.empty());
    EXPECT_EQ (line.seed, p.getSeed());
    EXPECT_EQ (line.bars, 2);
    EXPECT_EQ (p.getCurrentParams(), p.readGeneratorParams());

    // Construction already published one line: it sits in slot 1, and the next write is preferred
    // in slot 2, one past the published slot in a ring of four.
    EXPECT_EQ (p.getPatternRing().publishedSlot(), 1);
    EXPECT_EQ (p.getPatternRing().preferredWriteSlot(), 2);
    EXPECT_EQ (p.getPatternRing().slot (1), expectedSlot (line));

    // The roll history starts with exactly one entry, holding the settings that produced the first
    // line, and the cursor points at it.
    ASSERT_EQ (p.getRollStore().getHistory().size(), 1u);
    EXPECT_EQ (p.getRollStore().getCursor(), 0);
    EXPECT_EQ (p.getRollStore().getHistory()[0], p.readSettings());

   #if ZABO_STANDALONE_BUILD
    // Only capacity is checked, not size: the engine reserves room for its event vectors when it
    // is created, before any audio is processed.
    EXPECT_GE (withEngine.engine.noteEvents.capacity(), 256u);
    EXPECT_GE (withEngine.engine.drumEvents.capacity(), 64u);
    EXPECT_FALSE (p.areDrumsEnabled());
    EXPECT_TRUE (p.isFollowingProject());
    EXPECT_FALSE (p.isMuted());
    EXPECT_FALSE (p.isPreviewRequested());
    // With no host information yet, the processor assumes 126 BPM.
    EXPECT_EQ (p.getHostBpm(), 126.0);
   #else
    EXPECT_GE (withEngine.engine.liveEvents.capacity(), 256u);
    // The counter counts lines written to the ring; the constructor's line is the first.
    EXPECT_EQ (p.getPatternRing().lineCounter(), 1);
    EXPECT_FALSE (p.isHostPlaying());
    EXPECT_EQ (p.getHostBpm(), 126.0);
   #endif
}

TEST (Processor, ReadsGeneratorParamsAndSettingsFromTheParameters)
{
    ZaboAudioProcessor p;
    test::settle();

    // Genre index 5 reads back as the name "ukgarage" in the settings, while the generator
    // parameters keep the index.
    test::setPlain (p, ParamIds::genre, 5);
    test::setPlain (p, ParamIds::density, 0.7f);
    test::setPlain (p, ParamIds::key, 9);
    test::setPlain (p, ParamIds::scale, 3);
    // Range 2 gives three octaves, so octaves is the range plus one; base octave 3 gives base note
    // 60, that is 24 plus 12 per octave.
    test::setPlain (p, ParamIds::octaveRange, 2);
    test::setPlain (p, ParamIds::baseOctave, 3);
    // The bars choice is stored as an index: the settings keep 2, while the generator parameters
    // turn it into 4 bars.
    test::setPlain (p, ParamIds::bars, 2);
    test::setPlain (p, ParamIds::swing, 0.5f);
    test::setPlain (p, ParamIds::length, 0.9f);
    test::setPlain (p, ParamIds::slide, 0.1f);
    // setSeed writes the seed at once, so readGeneratorParams sees it without pumping messages.
    p.setSeed (4321);

    const auto g = p.readGeneratorParams();
    EXPECT_EQ (g.genre, 5);
    EXPECT_FLOAT_EQ (g.density, 0.7f);
    EXPECT_EQ (g.key, 9);
    EXPECT_EQ (g.scale, 3);
    EXPECT_EQ (g.octaves, 3);
    EXPECT_EQ (g.baseNote, 60);
    EXPECT_EQ (g.bars, 4);
    EXPECT_FLOAT_EQ (g.swing, 0.5f);
    EXPECT_FLOAT_EQ (g.length, 0.9f);
    EXPECT_FLOAT_EQ (g.slide, 0.1f);
    EXPECT_EQ (g.seed, 4321);

    const auto r = p.readSettings();
    EXPECT_EQ (r.genre, "ukgarage");
    EXPECT_EQ (r.key, 9);
    EXPECT_EQ (r.octave, 3);
    EXPECT_EQ (r.range, 2);
    EXPECT_EQ (r.bars, 2);
    EXPECT_EQ (r.saved, 0);

    // The bars choice: 0, 1, 2 stand for 1, 2, 4 bars.
    for (auto [index, bars] : { std::pair { 0, 1 }, { 1, 2 }, { 2, 4 } })
    {
        test::setPlain (p, ParamIds::bars, (float) index);
        EXPECT_EQ (p.readGeneratorParams().bars, bars);
    }
}

// Three parameter changes made before the message loop runs are merged into one regenerate.
TEST (Processor, ParameterChangesRegenerateOnceOnTheMessageThread)
{
    ZaboAudioProcessor p;
    test::settle();
    ChangeCounter changes (p);

    const auto before = p.getCurrentParams();
    test::setPlain (p, ParamIds::density, 0.9f);
    test::setPlain (p, ParamIds::key, 4);
    test::setPlain (p, ParamIds::genre, 2);

    // Nothing happens until the message loop runs: the change only asks for a regenerate.
    EXPECT_EQ (p.getCurrentParams(), before);

    // pumpUntil runs the message loop until the counter reports a delivered change; a timeout
    // fails the test.
    ASSERT_TRUE (test::pumpUntil ([&] { return changes.count > 0; }));
    const auto params = p.getCurrentParams();
    EXPECT_FLOAT_EQ (params.density, 0.9f);
    EXPECT_EQ (params.key, 4);
    EXPECT_EQ (params.genre, 2);
    // The published slot holds the current line in the form the ring stores it.
    EXPECT_EQ (publishedSlot (p), expectedSlot (p.getCurrentPattern()));

   #if ! ZABO_STANDALONE_BUILD
    // One line from construction plus one for the merged regenerate makes two.
    EXPECT_EQ (p.getPatternRing().lineCounter(), 2);     // three changes, one regenerate
   #endif
}

TEST (Processor, AutomationFromAnotherThreadRegeneratesOnceOnTheMessageThread)
{
    // Host automation arrives on the audio thread, where nothing may lock or post a message: the
    // change is only flagged there, and the message thread writes one new line from it.
    ZaboAudioProcessor p;
    test::settle();
    ChangeCounter changes (p);
    const auto before = p.getCurrentParams();

    // setValueNotifyingHost takes normalised values: 0.75 is the plain value 0.75 for density, and
    // for the key 0.75 of the range 0 to 11 is 8.25, which the choice snaps to 8.
    std::thread audioThread ([&p]
    {
        for (auto* id : { ParamIds::density, ParamIds::swing, ParamIds::key })
            if (auto* param = p.apvts.getParameter (id))
                param->setValueNotifyingHost (0.75f);
    });
    // The thread is joined before any check, so all three writes have happened when the message
    // loop runs.
    audioThread.join();

    EXPECT_EQ (p.getCurrentParams(), before);
    ASSERT_TRUE (test::pumpUntil ([&] { return changes.count > 0; }));
    // Pumping further after the first message makes sure no second change message follows the
    // first.
    test::pumpMessages (60);

    // Exactly one change message, though three parameters moved.
    EXPECT_EQ (changes.count, 1);
    EXPECT_FLOAT_EQ (p.getCurrentParams().density, 0.75f);
    EXPECT_EQ (p.getCurrentParams().key, 8);
   #if ! ZABO_STANDALONE_BUILD
    EXPECT_EQ (p.getPatternRing().lineCounter(), 2);
   #endif
}

TEST (Processor, SettingsOutsideTheLineDoNotWriteANewLine)
{
   #if ZABO_STANDALONE_BUILD
    ZaboAudioProcessor p;
    test::settle();
    ChangeCounter changes (p);
    const auto index = p.getPatternRing().publishedSlot();

    struct Case { const char* id; float plain; };
    // These parameters affect sound, level or dragging, not the generator, so changing them must
    // not publish a line or send a change message.
    const Case cases[] = { { ParamIds::sound, 3 }, { ParamIds::volume, 0.2f }, { ParamIds::drumLevel, 0.1f }, { ParamIds::dragOctave, 1 } };

    for (const auto& c : cases)
    {
        test::setPlain (p, c.id, c.plain);
        test::settle();
        EXPECT_EQ (changes.count, 0) << c.id;
        EXPECT_EQ (p.getPatternRing().publishedSlot(), index) << c.id;
    }
   #else
    // The plug-in build lacks these parameters, so the test is skipped rather than passed
    // silently.
    GTEST_SKIP() << "the plug-in build has no such parameters";
   #endif
}

TEST (Processor, SetSeed)
{
    // Requested seeds are clamped to 1 to 999999: 0 and -7 become 1, and 1000000 and the largest
    // int32_t become 999999.
    struct Case { int32_t requested; int32_t expected; };
    const Case cases[] = { { 0, 1 }, { -7, 1 }, { 1000000, 999999 }, { std::numeric_limits<int32_t>::max(), 999999 }, { 4242, 4242 } };

    for (const auto& c : cases)
    {
        ZaboAudioProcessor p;
        // Seeding with a value other than the expected one first ensures the requested seed is
        // always a change; setting the current seed again does nothing, so the history would not
        // grow.
        p.setSeed (c.expected == 1 ? 2 : 1);     // a known seed different from the expected one
        test::settle();
        const auto historySize = p.getRollStore().getHistory().size();

        p.setSeed (c.requested);
        EXPECT_EQ (p.getSeed(), c.expected) << c.requested;
        EXPECT_EQ (p.getCurrentPattern().seed, c.expected) << c.requested;
        // Each effective seed change pushes one new history entry, carrying the clamped seed.
        EXPECT_EQ (p.getRollStore().getHistory().size(), historySize + 1) << c.requested;
        EXPECT_EQ (p.getRollStore().getHistory().back().seed, c.expected) << c.requested;
    }
}

TEST (Processor, SetSeedWithTheCurrentSeedChangesNothing)
{
    ZaboAudioProcessor p;
    p.setSeed (777);
    test::settle();
    ChangeCounter changes (p);
    const auto history = p.getRollStore().getHistory();
    const auto index = p.getPatternRing().publishedSlot();

    // Setting the seed it already has sends no message, writes no line and leaves the history as
    // it was.
    p.setSeed (777);
    test::settle();

    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (p.getPatternRing().publishedSlot(), index);
    EXPECT_EQ (p.getRollStore().getHistory(), history);
}

TEST (Processor, RollNewSeedStoresTheLineBeforeAndPushesTheNewOne)
{
    ZaboAudioProcessor p;
    test::settle();
    test::setPlain (p, ParamIds::density, 0.8f);    // the current entry changes before the roll
    test::settle();

    const auto before = p.readSettings();
    // rollNewSeed acts at once: the history and the line are checked without pumping messages.
    p.rollNewSeed();

    ASSERT_EQ (p.getRollStore().getHistory().size(), 2u);
    // The first entry holds the settings just before the roll, density 0.8 included, not those at
    // construction, so the current entry is updated before the new one is pushed.
    EXPECT_EQ (p.getRollStore().getHistory()[0], before);
    EXPECT_EQ (p.getRollStore().getHistory()[1], p.readSettings());
    EXPECT_EQ (p.getCurrentPattern().seed, p.getSeed());
    EXPECT_GE (p.getSeed(), 1);
    EXPECT_LE (p.getSeed(), 999999);
}

TEST (Processor, ApplySettingsClampsAndLeavesVaryPinsAndHistory)
{
    ZaboAudioProcessor p;
    test::setPlain (p, ParamIds::vary, 0.4f);
    test::settle();
    const auto history = p.getRollStore().getHistory();

    struct Case { Roll roll; Roll expected; };

    Roll inRange;
    // Multiples of 0.001 that stay exact when the parameters snap them to 0.001 steps.
    inRange.seed = 31337; inRange.density = 0.25f; inRange.length = 0.5f; inRange.slide = 0.5f; inRange.swing = 0.125f;
    inRange.key = 7; inRange.scale = 2; inRange.octave = 3; inRange.range = 0; inRange.bars = 2; inRange.genre = "minimalbass";

    Roll outOfRange;
    // Each field is pushed out of range: seed 0, density 1.5, negative length, NaN slide, key 20,
    // negative scale, octave 9, range 7, bars -1 and an unknown genre.
    outOfRange.seed = 0; outOfRange.density = 1.5f; outOfRange.length = -1.0f; outOfRange.slide = std::nanf ("");
    outOfRange.key = 20; outOfRange.scale = -3; outOfRange.octave = 9; outOfRange.range = 7; outOfRange.bars = -1;
    outOfRange.genre = "jazz";

    // The expected result of clamping: seed 1, density 1, length 0, key 11, scale 0, octave 3,
    // range 2, bars 0, and the unknown genre replaced by "techhouse".
    Roll clamped = inRange;     // the NaN slide leaves "slide" as the previous roll set it
    clamped.seed = 1; clamped.density = 1.0f; clamped.length = 0.0f; clamped.swing = 0.0f; clamped.key = 11; clamped.scale = 0;
    clamped.octave = 3; clamped.range = 2; clamped.bars = 0; clamped.genre = "techhouse";

    // Order matters: the out-of-range case relies on the in-range case having set slide to 0.5
    // first, since a NaN slide keeps the previous value.
    const Case cases[] = { { inRange, inRange }, { outOfRange, clamped } };

    for (const auto& c : cases)
    {
        p.applySettings (c.roll);
        EXPECT_EQ (p.readSettings(), c.expected);
        // applySettings regenerates at once, so the current parameters match the parameters
        // without pumping messages.
        EXPECT_EQ (p.getCurrentParams(), p.readGeneratorParams());
        EXPECT_NEAR (p.getVary(), 0.4f, 1.0e-6f);
        // Applying settings neither pushes nor edits a history entry, and vary keeps its earlier
        // value.
        EXPECT_EQ (p.getRollStore().getHistory(), history);
    }
}

TEST (Processor, TogglePin)
{
    ZaboAudioProcessor p;
    test::setPlain (p, ParamIds::swing, 0.5f);
    test::settle();

    const auto line = p.getCurrentPattern();
    ASSERT_FALSE (line.notes.empty());
    const auto note = line.notes.back();
    // Pins are stored by step, not tick: with swing 0.5 the note's start tick is turned back into
    // its step using the same swing offset the generator applies.
    const auto swingTicks = BasslineGenerator::swingTicks (0.5f);
    const auto step = BasslineGenerator::stepForTick (note.startTick, swingTicks);

    p.togglePin (note);
    ASSERT_EQ (p.getPins().size(), 1u);
    // A pin records step, pitch, velocity and length, so it can rebuild the note in later lines.
    EXPECT_EQ (p.getPins()[0], (PinnedNote { step, note.pitch, note.velocity, note.lengthTicks }));

    const auto shown = p.getCurrentPattern();
    // After pinning, exactly one note of the shown line carries the pinned flag.
    EXPECT_EQ ((int) std::count_if (shown.notes.begin(), shown.notes.end(),
                                    [] (const GeneratedNote& n) { return n.pinned; }), 1);

    auto otherPitch = note;
    // Same step, another pitch; pitch 127 goes down to 126 so it stays a valid MIDI note.
    otherPitch.pitch = note.pitch == 127 ? 126 : note.pitch + 1;
    // A pin on a step that already has one replaces it: the count stays one and the pitch changes.
    p.togglePin (otherPitch);
    ASSERT_EQ (p.getPins().size(), 1u);
    EXPECT_EQ (p.getPins()[0].pitch, otherPitch.pitch);

    // Toggling the very same note again removes its pin.
    p.togglePin (otherPitch);
    EXPECT_TRUE (p.getPins().empty());

    // A pin on an earlier step goes in front: the list stays ordered by step.
    p.togglePin (note);
    // The first note of the line sits on an earlier step than the last one, so it must be inserted
    // at the front.
    p.togglePin (line.notes.front());
    ASSERT_EQ (p.getPins().size(), 2u);
    EXPECT_LT (p.getPins()[0].step, p.getPins()[1].step);
}

TEST (Processor, DragTransposition)
{
    ZaboAudioProcessor p;
    test::setPlain (p, ParamIds::baseOctave, 1);    // base note 36
    test::settle();

   #if ZABO_STANDALONE_BUILD
    struct Case { int dragOctave; int base; int transposition; };
    // The drag base is 24 plus 12 per drag octave, and the transposition is that base minus the
    // generator's base 36: drag octave 3 gives 60 and 60 minus 36 is 24.
    const Case cases[] = { { 3, 60, 24 }, { 1, 36, 0 }, { 0, 24, -12 } };

    for (const auto& c : cases)
    {
        test::setPlain (p, ParamIds::dragOctave, (float) c.dragOctave);
        EXPECT_EQ (p.getDragNoteBase(), c.base);
        EXPECT_EQ (p.getDragTransposition(), c.transposition);
    }
   #else
    // The plug-in build has no drag octave: dragging uses the generator's base unchanged.
    EXPECT_EQ (p.getDragNoteBase(), 36);
    EXPECT_EQ (p.getDragTransposition(), 0);
   #endif
}

TEST (Processor, ClearMidiSourceWithoutASourceDoesNotRegenerate)
{
    ZaboAudioProcessor p;
    test::settle();
    ChangeCounter changes (p);
    const auto index = p.getPatternRing().publishedSlot();

    // With no file loaded there is nothing to forget, so no line is written and no message is
    // sent.
    p.clearMidiSource();
    test::settle();

    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (p.getPatternRing().publishedSlot(), index);
}

TEST (Processor, LoadMidiSource)
{
    struct Case { const char* name; std::initializer_list<std::array<int, 3>> notes; int barsIndex; };
    // Bars come from where the notes reach, at 16 steps a bar: the last note ending at step 14
    // fits one bar, a note at step 20 needs two, and one at step 40 lies in the third bar, so
    // four.
    const Case cases[] = {
        { "zabo-one-bar",   { { 0, 2, 45 }, { 4, 2, 48 }, { 10, 4, 45 } }, 0 },
        { "zabo-two-bars",  { { 0, 2, 45 }, { 20, 2, 52 } },               1 },
        { "zabo-four-bars", { { 0, 2, 45 }, { 40, 2, 52 } },               2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZaboAudioProcessor p;
        test::setPlain (p, ParamIds::vary, 0.6f);
        // Starting from another bars index ensures the checks below see the value the file set.
        test::setPlain (p, ParamIds::bars, (float) ((c.barsIndex + 1) % 3));

        test::TemporaryFolder scratch;
        const auto file = writeMidiFile (scratch, c.name, c.notes);
        ASSERT_TRUE (p.loadMidiSource (file));
        // Deleting the file right after loading shows that the checks below need nothing further
        // from disk.
        file.deleteFile();

        EXPECT_TRUE (p.hasMidiSource());
        EXPECT_EQ (test::rawIndex (p, ParamIds::bars), c.barsIndex);
        // Loading a file sets vary to 0, and sets key and scale to those of the style model read
        // from the notes.
        EXPECT_EQ (test::raw (p, ParamIds::vary), 0.0f);
        EXPECT_EQ (test::rawIndex (p, ParamIds::key), p.getStyleModel().root);
        EXPECT_EQ (test::rawIndex (p, ParamIds::scale), p.getStyleModel().scale);
        EXPECT_FALSE (p.getCurrentPattern().notes.empty());

        // Forgetting the file keeps the parameters and writes a genre line again.
        ChangeCounter changes (p);
        // Pending messages from the load are delivered first, so what follows starts from a
        // settled processor.
        test::settle();
        changes.count = 0;
        p.clearMidiSource();
        EXPECT_FALSE (p.hasMidiSource());
        EXPECT_EQ (test::rawIndex (p, ParamIds::bars), c.barsIndex);
        // Clearing the source writes the line at once, and it equals what the generator gives for
        // the current parameters with the current pins applied.
        EXPECT_EQ (p.getCurrentPattern(), BasslineGenerator::applyPins (BasslineGenerator::generate (p.readGeneratorParams()),
                                                                         p.getPins(), BasslineGenerator::swingTicks (p.readGeneratorParams().swing)));
    }
}

TEST (Processor, LoadMidiSourceWithoutNotesChangesNothing)
{
    ZaboAudioProcessor p;
    test::setPlain (p, ParamIds::vary, 0.6f);
    test::settle();
    ChangeCounter changes (p);
    const auto line = p.getCurrentPattern();

    test::TemporaryFolder scratch;
    const auto empty = writeMidiFile (scratch, "zabo-no-notes", {});
    const auto notMidi = scratch.getChildFile ("zabo-not-midi.mid");
    notMidi.replaceWithText ("not a midi file");

    // A file with no notes, a text file and a missing file are each refused the same way.
    for (const auto& file : { empty, notMidi, notMidi.getSiblingFile ("zabo-missing.mid") })
    {
        EXPECT_FALSE (p.loadMidiSource (file)) << file.getFileName();
        EXPECT_FALSE (p.hasMidiSource());
    }

    test::settle();
    // A refused load sends no message, keeps vary at 0.6 and leaves the line as it was.
    EXPECT_EQ (changes.count, 0);
    EXPECT_NEAR (test::raw (p, ParamIds::vary), 0.6f, 1.0e-6f);
    EXPECT_EQ (p.getCurrentPattern(), line);
}

//==============================================================================
TEST (PatternRing, WriteSlotAvoidsThePublishedAndTheClaimedSlot)
{
    struct Case { int preferred; int published; int claimed; int expected; };
    // The ring has four slots and -1 means nothing is claimed; a taken slot moves the write to the
    // next free one, wrapping: preferred 3 is claimed in {3, 2, 3} so 0 is used, and -3 wraps to
    // 1, which is claimed, so 2.
    const Case cases[] = {
        { 2, 1, -1, 2 }, { 2, 1, 1, 2 }, { 2, 1, 2, 3 }, { 3, 2, 3, 0 }, { 0, 3, 0, 1 },
        { 1, 1, -1, 2 }, { 1, 1, 2, 3 }, { 5, 0, -1, 1 }, { -3, 0, 1, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatternRing::chooseWriteSlot (c.preferred, c.published, c.claimed), c.expected)
            << c.preferred << " " << c.published << " " << c.claimed;
}

TEST (PatternRing, AClaimedLineStaysWhateverIsPublished)
{
    ZaboAudioProcessor p;
    test::settle();

    // acquirePublishedPattern returns a reference into the ring slot itself, and marks that slot
    // as claimed.
    const auto& claimed = p.acquirePublishedPattern();
    const auto copy = claimed;
    const auto claimedIndex = p.getPatternRing().publishedSlot();
    EXPECT_EQ (&claimed, &p.getPatternRing().slot (claimedIndex));

    Pattern other;
    other.bars = 4;
    other.lengthTicks = 4 * 3840;

    for (int i = 0; i < 11; ++i)
    {
        other.seed = 1000 + i;
        // The note count changes with each line, cycling 1, 21, 41, 61, 81, so slots are rewritten
        // with different sizes.
        other.notes.assign ((size_t) (i % 5) * 20 + 1, GeneratedNote { i * 10, 100, 40 + i, 90, false, false });
        p.publishPattern (other);
        // However many lines are published, none lands in the claimed slot, and the preferred
        // write slot stays one past the published one.
        EXPECT_NE (p.getPatternRing().publishedSlot(), claimedIndex);
        EXPECT_EQ (p.getPatternRing().preferredWriteSlot(), (p.getPatternRing().publishedSlot() + 1) % 4);
    }

    // The claimed line still compares equal to the copy taken before the eleven publishes.
    EXPECT_EQ (claimed, copy);

    // Acquiring again moves the claim to the newest line, seed 1010 from the last publish.
    const auto& newest = p.acquirePublishedPattern();
    EXPECT_EQ (newest.seed, 1010);
    EXPECT_EQ (p.getPatternRing().claimedSlot(), p.getPatternRing().publishedSlot());
}

TEST (PatternRing, PublishedLinesAreSortedAndTrimmedInThePlugin)
{
    ZaboAudioProcessor p;
    test::settle();

    Pattern line;
    // Notes out of start order, with the pitch-40 note at 0 running into the pitch-40 note at 480.
    line.notes = { { 480, 240, 40, 100, false, false }, { 0, 600, 40, 100, false, false }, { 240, 100, 43, 100, false, false } };
   #if ! ZABO_STANDALONE_BUILD
    const auto counter = p.getPatternRing().lineCounter();
   #endif
    p.publishPattern (line);

    const auto& slot = publishedSlot (p);
   #if ZABO_STANDALONE_BUILD
    EXPECT_EQ (slot, line);
   #else
    ASSERT_EQ (slot.notes.size(), 3u);
    // The 600-tick note is cut to 479 so it ends one tick before the next pitch-40 note starts at
    // 480.
    EXPECT_EQ (slot.notes[0], (GeneratedNote { 0, 479, 40, 100, false, false }));
    EXPECT_EQ (slot.notes[1], (GeneratedNote { 240, 100, 43, 100, false, false }));
    EXPECT_EQ (slot.notes[2], (GeneratedNote { 480, 240, 40, 100, false, false }));
    // Each publish in the plug-in build raises the line counter by one.
    EXPECT_EQ (p.getPatternRing().lineCounter(), counter + 1);
   #endif
}

//==============================================================================
TEST (SortAndTrimNotes, Cases)
{
    using N = GeneratedNote;
    // The largest int32_t, so start plus length would overflow if added directly.
    constexpr auto big = std::numeric_limits<int32_t>::max();

    struct Case { const char* name; std::vector<N> input; std::vector<N> expected; };
    // Notes are sorted stably by start; a note running into a later note of its pitch is cut to
    // end one tick before the first such note, though never below one tick; of notes sharing a
    // pitch and a tick only the longest is kept, the first in start order on a tie.
    const Case cases[] = {
        { "empty", {}, {} },
        { "sorted by start, ties keep their order",
          { { 480, 10, 41, 90 }, { 0, 10, 40, 90 }, { 480, 10, 42, 90 }, { 0, 10, 43, 90 } },
          { { 0, 10, 40, 90 }, { 0, 10, 43, 90 }, { 480, 10, 41, 90 }, { 480, 10, 42, 90 } } },
        { "overlap with the same pitch ends one tick before",
          { { 0, 500, 40, 90 }, { 240, 100, 40, 90 } },
          { { 0, 239, 40, 90 }, { 240, 100, 40, 90 } } },
        { "touching notes stay",
          { { 0, 240, 40, 90 }, { 240, 100, 40, 90 } },
          { { 0, 240, 40, 90 }, { 240, 100, 40, 90 } } },
        { "overlap with another pitch stays",
          { { 0, 500, 40, 90, false }, { 240, 100, 41, 90, true } },
          { { 0, 500, 40, 90, false }, { 240, 100, 41, 90, true } } },
        { "only the first later note of the pitch counts",
          { { 0, 2000, 40, 90 }, { 960, 100, 40, 90 }, { 480, 10, 40, 90 } },
          { { 0, 479, 40, 90 }, { 480, 10, 40, 90 }, { 960, 100, 40, 90 } } },
        { "at least one tick",
          { { 0, 100, 40, 90 }, { 1, 100, 40, 90 }, { 2, 50, 40, 90 } },
          { { 0, 1, 40, 90 }, { 1, 1, 40, 90 }, { 2, 50, 40, 90 } } },
        { "one pitch on one tick keeps the longest note",
          { { 4320, 15, 44, 90 }, { 4320, 474, 44, 100 } },
          { { 4320, 474, 44, 100 } } },
        { "of equal ones the first in start order",
          { { 960, 200, 44, 70 }, { 0, 10, 44, 90 }, { 960, 200, 44, 80 }, { 960, 100, 44, 60 } },
          { { 0, 10, 44, 90 }, { 960, 200, 44, 70 } } },
        { "other pitches on the tick stay, the kept note is trimmed",
          { { 0, 500, 40, 90 }, { 0, 600, 43, 90 }, { 0, 15, 40, 90 }, { 240, 100, 40, 90 } },
          { { 0, 239, 40, 90 }, { 0, 600, 43, 90 }, { 240, 100, 40, 90 } } },
        { "lengths near the 32-bit limit do not overflow",
          { { big - 10, big, 40, 90 }, { big - 5, big, 40, 90 } },
          { { big - 10, 4, 40, 90 }, { big - 5, big, 40, 90 } } },
    };

    for (const auto& c : cases)
    {
        auto notes = c.input;
        // Sorts and trims the vector in place; the expected vector lists the result for each case.
        sortAndTrimNotes (notes);
        EXPECT_EQ (notes, c.expected) << c.name;
    }
}

TEST (SortAndTrimNotes, AGeneratedLineWithOnePitchTwiceOnATickPlaysOneNote)
{
    // MIN DEEP TECH at its defaults with seed 8 writes pitch 44 twice at tick 4320 (15 and 474
    // ticks); the generator's line keeps both, what is played and dragged keeps the long one.
    GeneratorParams params;
    params.genre = 2;
    params.seed = 8;
    const auto line = BasslineGenerator::generate (params);

    // Collects the lengths of every pitch-44 note starting at tick 4320, in the order they appear.
    const auto at4320 = [] (const std::vector<GeneratedNote>& notes)
    {
        std::vector<int32_t> lengths;

        for (const auto& n : notes)
            if (n.startTick == 4320 && n.pitch == 44)
                lengths.push_back (n.lengthTicks);

        return lengths;
    };

    // The generator's own line keeps both notes at that tick.
    ASSERT_EQ (at4320 (line.notes), (std::vector<int32_t> { 15, 474 }));

    auto played = line.notes;
    sortAndTrimNotes (played);
    EXPECT_EQ (at4320 (played), (std::vector<int32_t> { 474 }));
    // Exactly one note is dropped: the short duplicate, with nothing else trimmed away.
    EXPECT_EQ (played.size(), line.notes.size() - 1);
}
