// The state chunk: what a fresh instance writes, the round trip, and what restoring a chunk from
// outside does with every kind of damage.

#include "processor/StateChunk.h"
#include "processor/InputSanitising.h"
#include "processor/ZaboAudioProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace zabo;

namespace
{
    // Checks the processor's state chunk from both sides: what getStateInformation writes, and
    // what setStateInformation makes of chunks that are valid, damaged, refused or full of unknown
    // content, along with the free readers and writers behind them. Most tests take the XML a
    // fresh processor saves, change it with a lambda through editedChunk, encode it with
    // test::chunkFromText, restore it into a processor and call test::settle before reading
    // getters or saving again. A refused chunk shows up when a Snapshot of every restorable value,
    // taken before and after, differs. An accepted one is checked by round trips that must
    // reproduce the same values or bytes. parameterCount is how many PARAM children a save holds,
    // more in the standalone build.
    constexpr int parameterCount = ZABO_STANDALONE_BUILD ? 15 : 11;

    // Single-line formatting matches the one-line text a saved chunk carries, so an edited tree
    // encodes the way a saved one does.
    juce::String toText (const juce::XmlElement& xml)
    {
        return xml.toString (juce::XmlElement::TextFormat().singleLine());
    }

    /** The chunk a fresh instance writes, changed by the edit. */
    juce::MemoryBlock editedChunk (const std::function<void (juce::XmlElement&)>& edit)
    {
        // A new processor per call, so every edited chunk starts from a fresh instance's values
        // and not from whatever an earlier case left behind.
        ZaboAudioProcessor source;
        auto xml = test::savedXml (source);
        // The edit works on the parsed tree in place; only after it does the tree become chunk
        // bytes again.
        edit (*xml);
        return test::chunkFromText (toText (*xml));
    }

    juce::XmlElement* paramChild (juce::XmlElement& root, const juce::String& id)
    {
        // Linear scan that returns the first PARAM child whose id matches, or nullptr when none
        // does.
        for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child;

        return nullptr;
    }

    void setParamChild (juce::XmlElement& root, const juce::String& id, const juce::String& value)
    {
        // Does nothing when no child has the id, so the chunk then goes out unedited.
        if (auto* child = paramChild (root, id))
            child->setAttribute ("value", value);
    }

    /** Everything a restore may change, to see that a refused chunk changed none of it. */
    struct Snapshot
    {
        // Captures the processor's values at construction; comparing two Snapshots is how the
        // refusal test proves a restore left everything alone.
        explicit Snapshot (ZaboAudioProcessor& p)
            : seed (p.getSeed()), settings (p.readSettings()), vary (p.getVary()), pins (p.getPins()),
              source (MidiStyleModel::toStateText (p.getStyleModel())), dark (p.isDarkMode()), tooltips (p.areTooltipsEnabled()),
              scale (p.getPanelScale()), history (p.getRollStore().getHistory()), line (p.getCurrentPattern()), ringIndex (p.getPatternRing().publishedSlot())
        {
        }

        bool operator== (const Snapshot& o) const
        {
            // All eleven fields must match. history catches a restore that only pushed onto the
            // roll store, and ringIndex catches one that republished the pattern ring, even if the
            // pattern itself came out equal.
            return seed == o.seed && settings == o.settings && vary == o.vary && pins == o.pins && source == o.source
                && dark == o.dark && tooltips == o.tooltips && scale == o.scale && history == o.history
                && line == o.line && ringIndex == o.ringIndex;
        }

        int32_t seed; Roll settings; float vary; std::vector<PinnedNote> pins; juce::String source;
        bool dark, tooltips; float scale; std::vector<Roll> history; Pattern line; int ringIndex;
    };

    /** An instance whose every restorable value differs from a fresh one's. */
    void makeUnusual (ZaboAudioProcessor& p)
    {
        // Each value is chosen to differ from what a fresh instance holds (the fresh chunk has
        // genre techhouse and stored octave 24, index 0), so a restore that falls back to defaults
        // is visible.
        test::setPlain (p, ParamIds::density, 0.9f);
        test::setPlain (p, ParamIds::genre, 4);
        test::setPlain (p, ParamIds::baseOctave, 2);
        test::setPlain (p, ParamIds::vary, 0.3f);
        // 424242 also serves as a marker: later tests assert this seed to tell that a chunk built
        // from this instance was accepted.
        p.setSeed (424242);
        // Pins the first note of the current pattern, which relies on the pattern having at least
        // one note; it makes the saved chunk carry a zaboPins key.
        p.togglePin (p.getCurrentPattern().notes.front());
        p.setDarkMode (true);
        p.setTooltipsEnabled (false);
        p.setPanelScale (1.25f);
       #if ZABO_STANDALONE_BUILD
        p.setDrumsEnabled (true);
        p.setFollowProject (false);
        test::setPlain (p, ParamIds::volume, 0.2f);
        test::setPlain (p, ParamIds::dragOctave, 1);
       #endif
        // Called once after all the setters, as the tests do after each restore, so their effects
        // have landed before anything reads or saves the state.
        test::settle();
    }
}

TEST (StateChunk, AFreshInstanceWritesEveryKeyAndParameter)
{
    ZaboAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    // The framework's binary form: magic, length, the text on one line, a zero byte.
    ASSERT_GT (block.getSize(), 9u);
    // The first four bytes, read little-endian, must equal the framework's XML magic.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    // The length field excludes the 8-byte header and the trailing zero: a 109-byte block, for
    // example, carries 100 bytes of text.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)), block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    auto xml = test::chunkXml (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ZABO"));
    // The seed is written as an integer attribute equal to whatever seed the fresh instance chose.
    EXPECT_EQ (xml->getIntAttribute ("zaboSeed"), p.getSeed());
    EXPECT_EQ (xml->getStringAttribute ("zaboDark"), "0");
    EXPECT_EQ (xml->getStringAttribute ("zaboTooltips"), "1");
    EXPECT_EQ (xml->getStringAttribute ("zaboScale"), "1.0");
    EXPECT_EQ (xml->getStringAttribute ("zaboGenre"), "techhouse");
    // Stored as a MIDI note rather than a parameter index; 24 is what index 0 maps from (see
    // StoredOctaves).
    EXPECT_EQ (xml->getStringAttribute ("zaboOctaveMidi"), "24");
    // Optional keys are written only when there is something to store: a fresh instance has no
    // loaded source and no pins.
    EXPECT_FALSE (xml->hasAttribute ("zaboSource"));
    EXPECT_FALSE (xml->hasAttribute ("zaboSourceName"));
    EXPECT_FALSE (xml->hasAttribute ("zaboPins"));

   #if ZABO_STANDALONE_BUILD
    // 60 is the stored form of drag octave index 3.
    EXPECT_EQ (xml->getStringAttribute ("zaboDragOctaveMidi"), "60");
    EXPECT_EQ (xml->getStringAttribute ("zaboDrums"), "0");
    EXPECT_EQ (xml->getStringAttribute ("zaboSync"), "1");
   #else
    // The plug-in build writes none of the standalone-only keys.
    for (auto* key : { "zaboDragOctaveMidi", "zaboDrums", "zaboSync" })
        EXPECT_FALSE (xml->hasAttribute (key)) << key;
   #endif

    // Exactly one child per parameter, with nothing else beside them.
    EXPECT_EQ (xml->getNumChildElements(), parameterCount);

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        // Every child carries a value attribute, whether or not the parameter sits at its default.
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
    }
}

TEST (StateChunk, RoundTripReproducesTheInstance)
{
    ZaboAudioProcessor original;
    makeUnusual (original);
    // Placed between setup and save so that the bytes saved below also show that a refused call
    // disturbed nothing.
    original.setStateInformation (nullptr, 0);     // refused; nothing changes

    juce::MemoryBlock block;
    original.getStateInformation (block);

    auto xml = test::chunkXml (block);
    ASSERT_NE (xml, nullptr);
    // The pin set by makeUnusual makes this key appear, unlike in a fresh instance's chunk.
    EXPECT_TRUE (xml->hasAttribute ("zaboPins"));

    ZaboAudioProcessor restored;
    test::settle();
    const auto historySize = restored.getRollStore().getHistory().size();
    test::restore (restored, block);
    test::settle();

    EXPECT_EQ (restored.getSeed(), 424242);
    EXPECT_EQ (restored.readSettings(), original.readSettings());
    EXPECT_EQ (restored.getVary(), original.getVary());
    EXPECT_EQ (restored.getPins(), original.getPins());
    EXPECT_EQ (restored.isDarkMode(), true);
    EXPECT_EQ (restored.areTooltipsEnabled(), false);
    // Exact comparison is fine: 1.25 lies inside the range a restore keeps, so it is stored and
    // read back unchanged.
    EXPECT_EQ (restored.getPanelScale(), 1.25f);
    EXPECT_EQ (restored.getCurrentPattern(), original.getCurrentPattern());
    // A restore pushes exactly one roll onto the history, and that roll equals the restored
    // settings.
    EXPECT_EQ (restored.getRollStore().getHistory().size(), historySize + 1);
    EXPECT_EQ (restored.getRollStore().getHistory().back(), restored.readSettings());

   #if ZABO_STANDALONE_BUILD
    EXPECT_TRUE (restored.areDrumsEnabled());
    EXPECT_FALSE (restored.isFollowingProject());
    EXPECT_FLOAT_EQ (test::raw (restored, ParamIds::volume), 0.2f);
    EXPECT_EQ (test::rawIndex (restored, ParamIds::dragOctave), 1);
   #endif

    // And what it writes again is what it was given.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Byte equality: saving what was restored gives back the chunk it came from, so the round trip
    // is a fixed point.
    EXPECT_EQ (again, block);
}

TEST (StateChunk, RoundTripOfALoadedSource)
{
    const juce::String sourceText ("1|2|2|0,2,38,100|6,1,45,80");

    auto block = editedChunk ([&] (juce::XmlElement& xml)
    {
        xml.setAttribute ("zaboSource", sourceText);
        xml.setAttribute ("zaboSourceName", "my line");
    });

    ZaboAudioProcessor p;
    test::restore (p, block);
    ASSERT_TRUE (p.hasMidiSource());
    EXPECT_EQ (p.getStyleModel().sourceName, "my line");
    // Rendering the loaded model again yields the text it was read from.
    EXPECT_EQ (MidiStyleModel::toStateText (p.getStyleModel()), sourceText);

    auto xml = test::savedXml (p);
    // Both source keys are written back exactly as they were given.
    EXPECT_EQ (xml->getStringAttribute ("zaboSource"), sourceText);
    EXPECT_EQ (xml->getStringAttribute ("zaboSourceName"), "my line");

    // Without a name the source is called "MIDI"; without the text a loaded source is forgotten.
    test::restore (p, editedChunk ([&] (juce::XmlElement& x) { x.setAttribute ("zaboSource", sourceText); }));
    EXPECT_EQ (p.getStyleModel().sourceName, "MIDI");

    // The unedited fresh chunk has no zaboSource key, so restoring it clears the source p had
    // loaded: a restore replaces state, it does not merge into it.
    test::restore (p, editedChunk ([] (juce::XmlElement&) {}));
    EXPECT_FALSE (p.hasMidiSource());
    EXPECT_FALSE (test::savedXml (p)->hasAttribute ("zaboSource"));
}

TEST (StateChunk, RefusedChunksChangeNothing)
{
    // An accepted chunk that the cases below damage in one place each.
    auto valid = editedChunk ([] (juce::XmlElement&) {});

    juce::MemoryBlock badMagic = valid;
    // Flipping bits of the first byte changes the magic's low byte, so the magic check fails.
    static_cast<char*> (badMagic.getData())[0] ^= 0x55;

    // Header only: magic and length with no text behind them.
    juce::MemoryBlock shortChunk (valid.getData(), 8);

    juce::MemoryBlock zeroLength = valid;
    // The length field is zeroed while the text stays in place.
    std::memset (juce::addBytesToPointer (zeroLength.getData(), 4), 0, 4);

    juce::MemoryBlock negativeLength = valid;
    // All bits set, which is -1 read as a signed int.
    std::memset (juce::addBytesToPointer (negativeLength.getData(), 4), 0xff, 4);

    // A hundred thousand opening tags that never close, to see depth refused rather than followed.
    const auto deep = "<ZABO zaboSeed=\"5\">" + juce::String::repeatedString ("<PARAM>", 100000);

    auto oversize = editedChunk ([] (juce::XmlElement& xml)
    {
        // Seed 5 marks acceptance: had any chunk here been taken, the seed would change from
        // 424242 and the Snapshot would differ.
        xml.setAttribute ("zaboSeed", 5);
        // The padding alone is maxStateChunkBytes long, so with the rest of the text the chunk
        // exceeds the limit.
        xml.setAttribute ("zaboPadding", juce::String::repeatedString ("x", ZaboAudioProcessor::maxStateChunkBytes));
    });

    // Texts that JUCE 7.0.5 mishandles: invalid UTF-8 (its pointer steps past the end), an
    // unterminated character reference (its parser reads past the end) and a processing
    // instruction followed by text inside an element (its parser loops forever).
    auto rawChunk = [] (const char* text)
    {
        // Writes the bytes by hand, the text exactly as given plus its terminator, so malformed
        // sequences reach the reader byte for byte.
        juce::MemoryBlock block;
        // false starts the stream at the beginning of the block instead of appending to it.
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        // Here the length counts the terminator too, one more than the framework writes; the
        // reader accepts both.
        out.writeInt ((int) std::strlen (text) + 1);
        out.write (text, std::strlen (text) + 1);
        // Flush trims the block to what was written before it is returned.
        out.flush();
        return block;
    };

    struct Case { const char* name; juce::MemoryBlock chunk; };
    // Most texts carry zaboSeed 5, so the seed alone would expose an accepted case; "empty" is a
    // zero-size block.
    const Case cases[] = {
        { "invalid UTF-8",          rawChunk ("\xdc") },
        { "invalid UTF-8 in a value", rawChunk ("<ZABO zaboSeed=\"5\"><PARAM id=\"swing\" value=\"0\xdc\"/></ZABO>") },
        { "a cut UTF-8 sequence",   rawChunk ("<ZABO zaboSeed=\"5\" zaboSourceName=\"\xe2\x82\"/>") },
        { "an overlong form",       rawChunk ("<ZABO zaboSeed=\"5\" zaboSourceName=\"\xc0\xaf\"/>") },
        { "unterminated reference", rawChunk ("<ZABO>&#x") },
        { "reference without digits", rawChunk ("<ZABO zaboSeed=\"5\">&#x;</ZABO>") },
        { "reference to nothing",   rawChunk ("<ZABO zaboSeed=\"5\">&#0;</ZABO>") },
        { "instruction in element", rawChunk ("<ZABO zaboSeed=\"5\"><?x?>b</ZABO>") },
        // Found by fuzzing: an unknown entity's text is parsed again as XML, past its end.
        { "entity parsed again",    rawChunk ("<ZABO zaboSeed=\"5\">&<l>&#x33;</ZABO>") },
        { "entity of no name",      rawChunk ("<ZABO zaboSeed=\"5\">&;</ZABO>") },
        { "empty",                 {} },
        { "bad magic",             badMagic },
        { "short",                 shortChunk },
        { "length 0",              zeroLength },
        { "negative length",       negativeLength },
        { "not XML",               test::chunkFromText ("zaboSeed=5 <<<") },
        { "wrong root",            test::chunkFromText ("<OTHER zaboSeed=\"5\"/>") },
        { "root in other case",    test::chunkFromText ("<zabo zaboSeed=\"5\"/>") },
        { "deeply nested",         test::chunkFromText (deep) },
        { "larger than any chunk", oversize },
        { "unclosed",              test::chunkFromText ("<ZABO zaboSeed=\"5\"><PARAM id=\"density\" value=\"0.1\">") },
    };

    ZaboAudioProcessor p;
    makeUnusual (p);
    // Every case restores into the same p, one after another, and each is compared with this one
    // Snapshot, so any single change fails its named case.
    const Snapshot before (p);

    for (const auto& c : cases)
    {
        test::restore (p, c.chunk);
        // Settling before each comparison gives any late effect of the restore a chance to show.
        test::settle();
        EXPECT_TRUE (Snapshot (p) == before) << c.name;
    }

    // A null pointer with a non-zero size must be refused too, without being read.
    p.setStateInformation (nullptr, 100);
    EXPECT_TRUE (Snapshot (p) == before) << "null data";
}

TEST (StateChunk, DamagedValuesBecomeDefaultsOrAreClamped)
{
    // edit changes the fresh chunk before it is restored; check inspects the processor that
    // received it.
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        std::function<void (ZaboAudioProcessor&)> check;
    };

    // makeUnusual has already moved density to 0.9 and vary to 0.3, so 0.5 and 0.0 here show that
    // defaults replaced bad values instead of earlier ones being kept.
    const Case cases[] = {
        { "NaN parameter values take the defaults",
          [] (auto& x) { setParamChild (x, ParamIds::density, "nan"); setParamChild (x, ParamIds::key, "NaN"); setParamChild (x, ParamIds::vary, "-nan"); },
          [] (auto& p) { EXPECT_EQ (test::raw (p, ParamIds::density), 0.5f); EXPECT_EQ (test::rawIndex (p, ParamIds::key), 0); EXPECT_EQ (test::raw (p, ParamIds::vary), 0.0f); } },
        { "infinite parameter values take the defaults",
          [] (auto& x) { setParamChild (x, ParamIds::slide, "inf"); setParamChild (x, ParamIds::bars, "-inf"); },
          [] (auto& p) { EXPECT_EQ (test::raw (p, ParamIds::slide), 0.25f); EXPECT_EQ (test::rawIndex (p, ParamIds::bars), 1); } },
        { "absurd parameter values are clamped",
          [] (auto& x) { setParamChild (x, ParamIds::length, "1e30"); setParamChild (x, ParamIds::scale, "-99999999999"); setParamChild (x, ParamIds::octaveRange, "3.4e38"); setParamChild (x, ParamIds::swing, "1e300"); setParamChild (x, ParamIds::density, "-1e300"); },
          [] (auto& p) { EXPECT_EQ (test::raw (p, ParamIds::length), 1.0f); EXPECT_EQ (test::rawIndex (p, ParamIds::scale), 0); EXPECT_EQ (test::rawIndex (p, ParamIds::octaveRange), 2);
                         EXPECT_EQ (test::raw (p, ParamIds::swing), 1.0f); EXPECT_EQ (test::raw (p, ParamIds::density), 0.0f); } },
        { "huge seed",
          [] (auto& x) { x.setAttribute ("zaboSeed", "99999999999"); },
          [] (auto& p) { EXPECT_EQ (p.getSeed(), 1); } },
        { "seed whose digits would wrap 64 bits round to a small number",
          [] (auto& x) { x.setAttribute ("zaboSeed", "18446744073709551642"); },
          [] (auto& p) { EXPECT_EQ (p.getSeed(), 1); } },
        { "seed beyond 999999 is kept",
          [] (auto& x) { x.setAttribute ("zaboSeed", "1234567"); },
          [] (auto& p) { EXPECT_EQ (p.getSeed(), 1234567); } },
        { "seed 0",
          [] (auto& x) { x.setAttribute ("zaboSeed", "0"); },
          [] (auto& p) { EXPECT_EQ (p.getSeed(), 1); } },
        { "negative seed",
          [] (auto& x) { x.setAttribute ("zaboSeed", "-4"); },
          [] (auto& p) { EXPECT_EQ (p.getSeed(), 1); } },
        { "scale NaN",
          [] (auto& x) { x.setAttribute ("zaboScale", "nan"); },
          [] (auto& p) { EXPECT_EQ (p.getPanelScale(), 1.0f); } },
        { "scale infinite",
          [] (auto& x) { x.setAttribute ("zaboScale", "1e999"); },
          [] (auto& p) { EXPECT_EQ (p.getPanelScale(), 1.0f); } },
        { "scale 2",
          [] (auto& x) { x.setAttribute ("zaboScale", "2"); },
          [] (auto& p) { EXPECT_EQ (p.getPanelScale(), 1.25f); } },
        { "scale 0.5",
          [] (auto& x) { x.setAttribute ("zaboScale", "0.5"); },
          [] (auto& p) { EXPECT_EQ (p.getPanelScale(), 0.75f); } },
        { "octave beyond 64 bits",
          [] (auto& x) { x.setAttribute ("zaboOctaveMidi", "99999999999999999999999"); },
          [] (auto& p) { EXPECT_EQ (test::rawIndex (p, ParamIds::baseOctave), 3); } },
        { "octave far below",
          [] (auto& x) { x.setAttribute ("zaboOctaveMidi", "-9223372036854775808"); },
          [] (auto& p) { EXPECT_EQ (test::rawIndex (p, ParamIds::baseOctave), 0); } },
        { "pins that do not parse",
          [] (auto& x) { x.setAttribute ("zaboPins", "4:40,,"); },
          [] (auto& p) { EXPECT_TRUE (p.getPins().empty()); } },
        { "a source that does not parse",
          [] (auto& x) { x.setAttribute ("zaboSource", "2|0|0"); },
          [] (auto& p) { EXPECT_FALSE (p.hasMidiSource()); } },
    };

    for (const auto& c : cases)
    {
        // Names the case in failures raised inside the check lambdas, which cannot stream the name
        // themselves.
        SCOPED_TRACE (c.name);
        ZaboAudioProcessor p;
        makeUnusual (p);
        test::restore (p, editedChunk (c.edit));
        test::settle();
        c.check (p);

        // Whatever the case, no parameter may be left non-finite after the restore.
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (30);
    }
}

TEST (StateChunk, MissingKeysTakeTheirDefaults)
{
    ZaboAudioProcessor p;
    makeUnusual (p);

    // Only the parameters: every key of the processor's own is absent.
    test::restore (p, editedChunk ([] (juce::XmlElement& xml)
    {
        // Strips every root attribute but leaves the PARAM children, so only the parameters remain
        // to restore from.
        xml.removeAllAttributes();
        setParamChild (xml, ParamIds::baseOctave, "1");
    }));

    EXPECT_EQ (p.getSeed(), 1);
    EXPECT_FALSE (p.isDarkMode());
    EXPECT_TRUE (p.areTooltipsEnabled());
    EXPECT_EQ (p.getPanelScale(), 1.0f);
    EXPECT_TRUE (p.getPins().empty());
    EXPECT_FALSE (p.hasMidiSource());
    // With zaboGenre absent the child decides, and the fresh chunk's genre child holds 0.
    EXPECT_EQ (test::rawIndex (p, ParamIds::genre), 0);                 // the PARAM child's value stands
    EXPECT_EQ (test::rawIndex (p, ParamIds::baseOctave), 2);            // read one octave higher
   #if ZABO_STANDALONE_BUILD
    EXPECT_FALSE (p.areDrumsEnabled());
    EXPECT_TRUE (p.isFollowingProject());
    EXPECT_EQ (test::rawIndex (p, ParamIds::dragOctave), 3);            // the child's value stands
   #endif
}

TEST (StateChunk, AChunkWithoutTheOctaveKeyReadsTheOctaveOneHigher)
{
    struct Case { int stored; int restored; };
    // With zaboOctaveMidi absent the child's index is read one higher, stopping at 3: stored 3
    // stays 3.
    const Case cases[] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 3 } };

    for (const auto& c : cases)
    {
        ZaboAudioProcessor p;
        test::restore (p, editedChunk ([&] (juce::XmlElement& xml)
        {
            xml.removeAttribute ("zaboOctaveMidi");
            setParamChild (xml, ParamIds::baseOctave, juce::String (c.stored));
        }));
        EXPECT_EQ (test::rawIndex (p, ParamIds::baseOctave), c.restored) << c.stored;
    }
}

TEST (StateChunk, StoredOctaves)
{
    struct Case { const char* stored; int index; };
    // The results fit index = (midi - 18) / 12, truncated and held within 0 to 3: 42 gives 24 / 12
    // = 2, 10 gives -8 / 12 = 0, and 100 gives 6, clamped to 3.
    const Case cases[] = {
        { "24", 0 }, { "36", 1 }, { "48", 2 }, { "60", 3 },
        { "42", 2 }, { "30", 1 }, { "10", 0 }, { "100", 3 }, { "abc", 0 }, { "-5000", 0 },
    };

    for (const auto& c : cases)
    {
        ZaboAudioProcessor p;
        test::restore (p, editedChunk ([&] (juce::XmlElement& xml)
        {
            xml.setAttribute ("zaboOctaveMidi", c.stored);
            // The child is set to 3 so that the key, not the child, decides; most expected indices
            // differ from 3.
            setParamChild (xml, ParamIds::baseOctave, "3");
           #if ZABO_STANDALONE_BUILD
            xml.setAttribute ("zaboDragOctaveMidi", c.stored);
            setParamChild (xml, ParamIds::dragOctave, "3");
           #endif
        }));

        EXPECT_EQ (test::rawIndex (p, ParamIds::baseOctave), c.index) << c.stored;
       #if ZABO_STANDALONE_BUILD
        EXPECT_EQ (test::rawIndex (p, ParamIds::dragOctave), c.index) << c.stored;
       #endif
    }

    // The pure rule, including values no text reaches.
    EXPECT_EQ (octaveIndexFromStoredMidi (std::numeric_limits<int64_t>::min()), 0);
    EXPECT_EQ (octaveIndexFromStoredMidi (std::numeric_limits<int64_t>::max()), 3);
    EXPECT_EQ (octaveIndexFromStoredMidi (29), 0);     // (29 - 18) / 12 truncates to 0
}

TEST (StateChunk, StoredGenre)
{
    struct Case { const char* name; const char* stored; int param; int expected; };
    // A recognised zaboGenre overrides the child (latin gives 1 even with child 0), an
    // unrecognised one or one in the wrong case gives 0, and an empty or absent key lets the
    // child's value stand.
    const Case cases[] = {
        { "latin over the child", "latin", 0, 1 },
        { "unrecognised id",      "jazz", 3, 0 },
        { "case matters",         "Latin", 3, 0 },
        { "empty leaves the child", "", 3, 3 },
        { "absent leaves the child", nullptr, 4, 4 },
    };

    for (const auto& c : cases)
    {
        ZaboAudioProcessor p;
        test::restore (p, editedChunk ([&] (juce::XmlElement& xml)
        {
            setParamChild (xml, ParamIds::genre, juce::String (c.param));

            if (c.stored == nullptr)
                xml.removeAttribute ("zaboGenre");
            else
                xml.setAttribute ("zaboGenre", c.stored);
        }));
        EXPECT_EQ (test::rawIndex (p, ParamIds::genre), c.expected) << c.name;
    }
}

TEST (StateChunk, MissingParamsKeepTheirValuesAndAreWrittenAgain)
{
    ZaboAudioProcessor p;
    test::setPlain (p, ParamIds::density, 0.9f);
    // Setting swing to its default makes the save show whether a parameter at its default still
    // gets a child.
    test::setPlain (p, ParamIds::swing, 0.0f);      // equal to the default: the framework would not write it
    test::settle();

    // A chunk with no PARAM children at all, then one with only ParamIds::key.
    for (const auto& keep : { juce::StringArray(), juce::StringArray { ParamIds::key } })
    {
        test::restore (p, editedChunk ([&] (juce::XmlElement& xml)
        {
            for (auto* child = xml.getFirstChildElement(); child != nullptr;)
            {
                // The next sibling is taken before removal, because removing with true deletes the
                // child.
                auto* next = child->getNextElement();
                if (! keep.contains (child->getStringAttribute ("id")))
                    xml.removeChildElement (child, true);
                child = next;
            }
        }));

        // A parameter missing from the chunk keeps its current value instead of being reset.
        EXPECT_FLOAT_EQ (test::raw (p, ParamIds::density), 0.9f);

        auto xml = test::savedXml (p);
        // Even after such a restore the save writes a child for every parameter.
        EXPECT_EQ (xml->getNumChildElements(), parameterCount);

        for (auto* child : xml->getChildIterator())
            EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");

        EXPECT_FLOAT_EQ ((float) paramChild (*xml, ParamIds::density)->getDoubleAttribute ("value"), 0.9f);
    }

    // What was written restores the same values into a fresh instance.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    ZaboAudioProcessor fresh;
    test::restore (fresh, block);
    // The rewritten chunk alone is enough for a fresh instance to arrive at the same settings.
    EXPECT_EQ (fresh.readSettings(), p.readSettings());
}

TEST (StateChunk, UnknownKeysAndChildrenAreKept)
{
    ZaboAudioProcessor p;
    test::restore (p, editedChunk ([] (juce::XmlElement& xml)
    {
        // Neither the unknown attribute nor the unknown PARAM child, with its nan value, is a key
        // or parameter of the processor's own; both must survive into the next save.
        xml.setAttribute ("someFutureKey", "42");
        auto* extra = xml.createNewChildElement ("PARAM");
        extra->setAttribute ("id", "notAParameter");
        extra->setAttribute ("value", "nan");
    }));

    auto xml = test::savedXml (p);
    EXPECT_EQ (xml->getStringAttribute ("someFutureKey"), "42");
    EXPECT_NE (paramChild (*xml, "notAParameter"), nullptr);
}

TEST (StateChunk, ReadingTheBinaryForm)
{
    // A length beyond the chunk reads what the chunk holds.
    auto block = test::chunkFromText ("<ZABO zaboSeed=\"9\"/>");
    // 0x7f7f7f7f is far beyond the block's size; the reader still parses the text the block holds.
    std::memset (juce::addBytesToPointer (block.getData(), 4), 0x7f, 4);
    auto xml = readStateXml (block.getData(), (int) block.getSize(), ZaboAudioProcessor::maxStateChunkBytes);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("zaboSeed"), 9);

    EXPECT_EQ (readStateXml (block.getData(), (int) block.getSize(), (int) block.getSize() - 1), nullptr);
    EXPECT_EQ (readStateXml (nullptr, 100, 1000), nullptr);

    struct Case { const char* text; int32_t seed; };
    // The leading integer is read with leading space and trailing text ignored (" 77x" gives 77);
    // anything not in 1 to 2147483647, text without digits included, gives 1.
    const Case cases[] = {
        { "5", 5 }, { "0", 1 }, { "-3", 1 }, { "1234567", 1234567 }, { "2147483647", 2147483647 },
        { "2147483648", 1 }, { "99999999999", 1 }, { "abc", 1 }, { " 77x", 77 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (restoredSeed (c.text), c.seed) << c.text;
}

// Numbers with exponents of any length read without overflow (JUCE 7.0.5's reader accumulates
// the exponent in an int), and duplicates read the first one, both when restoring and in what
// the next save writes.
TEST (StateChunk, LongExponentsAndDuplicates)
{
    // "1e" reads as 1 because an exponent without digits is ignored; the long mantissa is 1e-51,
    // times 1e50 giving 0.1.
    const struct { const char* text; double value; } numbers[] = {
        { "0.25", 0.25 }, { " -1.5e2x", -150.0 }, { ".5", 0.5 }, { "7.", 7.0 }, { "1e", 1.0 },
        { "abc", 0.0 }, { "", 0.0 }, { "1e-9999999999", 0.0 }, { "2E+3", 2000.0 },
        { "0.000000000000000000000000000000000000000000000000001e50", 1e-1 },
    };

    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ (readDecimal (n.text), n.value) << n.text;

    // Exponents too large overflow to infinity of the right sign, instead of wrapping.
    EXPECT_EQ (readDecimal ("1e9999999999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (readDecimal ("-1e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (readDecimal ("nan")));
    // readFiniteDouble replaces a non-finite result with the fallback it is given.
    EXPECT_EQ (readFiniteDouble ("1e9999999999", 0.5), 0.5);

    // On/off keys as the framework reads them, without its overflow on "-2147483648".
    const struct { const char* text; bool on; } flags[] = {
        { "1", true }, { "0", false }, { "true", true }, { " YES ", true }, { "no", false },
        { "-2147483648", true }, { "4294967296", false }, { "-7x", true }, { "", false },
    };

    for (const auto& f : flags)
        EXPECT_EQ (restoredFlag (f.text), f.on) << f.text;

    ZaboAudioProcessor source;
    // Swing moved to 0.6 so the saved swing child differs from the duplicate inserted ahead of it.
    source.apvts.getParameter (ParamIds::swing)->setValueNotifyingHost (0.6f);
    auto text = toText (*test::savedXml (source));
    const auto root = text.indexOf ("<ZABO");
    // Finds the '>' that closes the root start tag, searching from the tag's position.
    const auto rootEnd = text.indexOf (root, ">");
    ASSERT_GT (rootEnd, root);

    // A first PARAM for density before the one the save wrote, a second zaboSource after a first.
    text = text.substring (0, rootEnd).replace ("<ZABO ", "<ZABO zaboSource=\"2|9|0|0,2,45,100\" zaboSource=\"0\" ")
         + "><PARAM id=\"density\" value=\"0.2\"/><PARAM id=\"swing\" value=\"1e9999999999\"/>"
         + text.substring (rootEnd + 1);

    ZaboAudioProcessor p;
    test::restore (p, test::chunkFromText (text));
    test::settle();
    EXPECT_TRUE (p.hasMidiSource());
    EXPECT_EQ (p.getStyleModel().root, 9);
    // The first density child wins over the saved one that follows it.
    EXPECT_FLOAT_EQ (p.readSettings().density, 0.2f);
    // The first swing child wins even though it is infinite, so swing becomes the default rather
    // than the saved 0.6 behind it.
    EXPECT_FLOAT_EQ (p.readSettings().swing, 0.0f) << "an infinite value becomes the default";

    ZaboAudioProcessor reloaded;
    auto saved = test::savedXml (p);
    // The save writes only the first source value, so the duplicates do not carry over.
    EXPECT_EQ (saved->getStringAttribute ("zaboSource"), "2|9|0|0,2,45,100");
    test::restore (reloaded, test::chunkFromText (toText (*saved)));
    test::settle();
    EXPECT_TRUE (reloaded.hasMidiSource());
    EXPECT_FLOAT_EQ (reloaded.readSettings().density, 0.2f);

    juce::XmlElement xml ("A");
    xml.setAttribute ("x", 1);
    auto* first = xml.createNewChildElement ("PARAM");
    first->setAttribute ("id", "a");
    xml.createNewChildElement ("PARAM")->setAttribute ("id", "a");
    xml.createNewChildElement ("PARAM")->setAttribute ("id", "b");
    // A later PARAM child whose id repeats an earlier one is removed, while the first one, the
    // same object, and children with other ids stay.
    keepFirstOfDuplicates (xml);
    EXPECT_EQ (xml.getNumChildElements(), 2);
    EXPECT_EQ (xml.getChildElement (0), first);
}

// The chunk is written without the framework's XmlElement (whose setAttribute made saving a chunk
// of many attributes quadratic), yet byte for byte as copyXmlToBinary writes the tree's XML.
TEST (StateChunk, WrittenAsTheFrameworkWritesIt)
{
    auto framework = [] (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        // Reference bytes: the framework converts the tree to XML and encodes it itself.
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    };

    juce::ValueTree tree ("ZABO");
    // Characters that need escaping in an attribute, control characters among them.
    tree.setProperty ("text", "plain \"quoted\" & <tag> 'single' \r\n\t tab \\ {}[]|~%*@$#!?=+", nullptr);
    tree.setProperty ("unicode", juce::String (juce::CharPointer_UTF8 ("\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e")), nullptr);
    tree.setProperty ("int", -42, nullptr);
    tree.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("double", 0.1, nullptr);
    tree.setProperty ("float", 0.35f, nullptr);
    tree.setProperty ("bool", true, nullptr);
    tree.setProperty ("empty", "", nullptr);
    // A binary property, alongside a text property whose name collides with the name that binary
    // takes in XML; the bytes must match however the framework settles the clash.
    tree.setProperty ("binary", juce::var (juce::MemoryBlock ("\x01\x02\x03", 3)), nullptr);
    tree.setProperty ("base64:binary", "not base64: the binary one above takes its place", nullptr);

    juce::ValueTree param ("PARAM");
    param.setProperty ("id", ParamIds::density, nullptr);
    param.setProperty ("value", 0.5f, nullptr);
    tree.appendChild (param, nullptr);

    juce::ValueTree nested ("Future");
    nested.appendChild (juce::ValueTree ("Deeper").setProperty ("x", "<y>", nullptr), nullptr);
    nested.appendChild (juce::ValueTree ("Empty"), nullptr);
    tree.appendChild (nested, nullptr);

    // A full tree, an empty root and a root with one attribute, each compared byte for byte.
    for (const auto& t : { tree, juce::ValueTree ("ZABO"), juce::ValueTree ("ZABO").setProperty ("a", 1, nullptr) })
    {
        juce::MemoryBlock ours;
        writeStateChunk (t, { "text" }, { ParamIds::density }, ZaboAudioProcessor::maxStateChunkBytes, ours);
        EXPECT_EQ (ours, framework (t)) << t.toXmlString();
    }

    // A project's chunk, with a source and kept notes: the framework's writing of its own XML.
    ZaboAudioProcessor p;
    makeUnusual (p);
    test::restore (p, editedChunk ([] (juce::XmlElement& xml) { xml.setAttribute ("zaboSource", "2|9|0|0,2,45,100"); }));
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    juce::MemoryBlock rewritten;
    // Parsing a processor's chunk and letting the framework encode it again must give identical
    // bytes.
    juce::AudioProcessor::copyXmlToBinary (*test::chunkXml (chunk), rewritten);
    EXPECT_EQ (chunk, rewritten);
}

// Whatever a restore accepts saves, in time linear in the chunk, to a chunk that the restore
// accepts again and that restores to the same state; keys and children that are not ours are
// kept as far as the room in a chunk allows, the first ones first.
TEST (StateChunk, AnyAcceptedChunkSavesToOneThatRestoresTheSame)
{
    constexpr int maxBytes = ZaboAudioProcessor::maxStateChunkBytes;

    // Builds a chunk from an unusual instance's saved text, inserting extra attributes into the
    // root start tag and extra children before the saved ones; the 424242 seed it carries tells
    // whether the chunk was accepted.
    auto hostile = [] (const std::function<void (juce::MemoryOutputStream&)>& addToRoot,
                       const std::function<void (juce::MemoryOutputStream&)>& addChildren)
    {
        ZaboAudioProcessor source;
        makeUnusual (source);
        const auto text = toText (*test::savedXml (source));
        const auto rootEnd = text.indexOf (text.indexOf ("<ZABO"), ">");

        juce::MemoryOutputStream out;
        out << text.substring (0, rootEnd);
        addToRoot (out);
        out << ">";
        addChildren (out);
        out << text.substring (rootEnd + 1);
        return test::chunkFromText (out.toString());
    };

    auto none = [] (juce::MemoryOutputStream&) {};
    auto fill = [maxBytes] (const char* piece)
    {
        return [maxBytes, piece] (juce::MemoryOutputStream& out)
        {
            // getDataSize covers the whole stream, prefix included, so filling stops about 4000
            // bytes short of the limit, leaving room for the text still to be appended.
            for (int i = 0; (int) out.getDataSize() + 4000 < maxBytes; ++i)
                out << juce::String (piece).replace ("#", juce::String (i));
        };
    };

    struct Case { const char* name; juce::MemoryBlock chunk; std::vector<const char*> kept, dropped; };
    // Growing values hold characters that escaping lengthens, so a save runs out of room: early
    // keys such as g0 are kept and late ones such as g40000 dropped. For binary keys, c is kept
    // while a, with its huge size, and b, with its negative one, are dropped.
    const Case cases[] = {
        { "a newer version's keys",  hostile ([] (auto& out) { out << " zaboFutureKey=\"3\""; },
                                              [] (auto& out) { out << "<PARAM id=\"futureParam\" value=\"0.5\"/><Future a=\"1\"><B/></Future>"; }),
                                     { "zaboFutureKey" }, {} },
        { "96,000 unknown keys",     hostile (fill (" k#=\"1\""), none), { "k0", "k1" }, {} },
        { "1 MB of unknown PARAMs",  hostile (none, fill ("<PARAM id=\"u#\" value=\"1\"/>")), {}, {} },
        { "values that grow",        hostile (fill (" g#=\"''>>>>>>>>>>>>\r\n\""), none), { "g0" }, { "g40000" } },
        { "a long source name",      hostile ([maxBytes] (auto& out) { out << " zaboSource=\"1|0|0|0,2,40,100\" zaboSourceName=\""
                                                                            << juce::String::repeatedString ("&quot;>", maxBytes / 16) << "\""; }, none), {}, {} },
        { "binary of a huge size",   hostile ([] (auto& out) { out << " base64:a=\"2000000000.AAAA\" base64:b=\"-1.\" base64:c=\"3.AQID\""; }, none),
                                     { "base64:c" }, { "base64:a", "base64:b" } },
    };

    for (const auto& c : cases)
    {
        // The chunk fits the limit, so refusing it would be wrong, as the assertion below checks.
        ASSERT_LE ((int) c.chunk.getSize(), maxBytes) << c.name;

        ZaboAudioProcessor first;
        test::restore (first, c.chunk);
        test::settle();
        // An assertion, so that a refused chunk stops the case before its round-trip checks run.
        ASSERT_EQ (first.getSeed(), 424242) << c.name << ": the chunk was accepted";

        juce::MemoryBlock saved;
        first.getStateInformation (saved);
        // Keeping unknown content must not push the save past the limit.
        EXPECT_LE ((int) saved.getSize(), maxBytes) << c.name;

        ZaboAudioProcessor second;
        test::restore (second, saved);
        test::settle();
        EXPECT_EQ (second.getSeed(), first.getSeed()) << c.name;
        EXPECT_EQ (second.readSettings(), first.readSettings()) << c.name;
        EXPECT_EQ (second.getCurrentPattern(), first.getCurrentPattern()) << c.name;
        EXPECT_EQ (second.getStyleModel().sourceName, first.getStyleModel().sourceName) << c.name;
        EXPECT_TRUE (second.getPins() == first.getPins()) << c.name;

        juce::MemoryBlock again;
        second.getStateInformation (again);
        // Saving the second instance must reproduce the first save exactly, so one save is enough
        // to reach a fixed point.
        EXPECT_TRUE (again == saved) << c.name;

        auto xml = test::chunkXml (saved);

        for (auto* key : c.kept)
            EXPECT_TRUE (xml->hasAttribute (key)) << c.name << ": " << key;

        for (auto* key : c.dropped)
            EXPECT_FALSE (xml->hasAttribute (key)) << c.name << ": " << key;
    }

    // The first unknown keys are the ones kept.
    ZaboAudioProcessor p;
    // The "96,000 unknown keys" case: the earliest key survives with its value, and no extra
    // children appear beside the parameters.
    test::restore (p, cases[1].chunk);
    auto xml = test::savedXml (p);
    EXPECT_EQ (xml->getStringAttribute ("k0"), "1");
    EXPECT_EQ (xml->getNumChildElements(), parameterCount);
}
