#pragma once

// The one object that lives as long as an instance of ZABO or ZABO FX: the parameters, the
// current line and the ring that hands it to the audio thread, the kept notes, the loaded MIDI
// source, the saved rolls and history, and the state chunk. The audio-thread side (prepareToPlay,
// processBlock) lives in preview/PreviewProcessing.cpp in the standalone build and in
// livemidi/LiveMidiProcessing.cpp in the plug-in build.
//
// Handing a line to the audio thread. regenerate copies each new line into a slot of the
// four-slot patternRing and then publishes the slot's index in ringReadIndex. The audio thread
// takes the published line only through acquirePublishedPattern, which claims the slot in
// ringSlotInUse (and checks that the claim did not race a publication); publishPattern never
// rewrites the published slot nor the claimed one. So however many lines are published while the
// audio thread works on one, its slot is neither torn nor freed under it, and it takes no lock.
// In the plug-in build newLineCounter is incremented after the index is published; the audio
// thread reads the counter first and the line second, so a block that flushes for a new line
// always plays that new line (or a newer one), never the previous one.

#include <juce_audio_processors/juce_audio_processors.h>

#include "generator/BasslineGenerator.h"
#include "generator/GeneratorTypes.h"
#include "generator/MidiStyleModel.h"
#include "processor/HostTempo.h"
#include "processor/NoteEvent.h"
#include "processor/Roll.h"
#include "processor/RollStore.h"

#if ZABO_STANDALONE_BUILD
 #include "preview/BassSample.h"
 #include "preview/BassVoice.h"
 #include "preview/DrumGroove.h"
 #include "preview/PreviewSequencer.h"
#else
 #include "livemidi/LiveMidiOutput.h"
#endif

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace zabo
{

class ZaboAudioProcessor : public juce::AudioProcessor,
                           private juce::AudioProcessorValueTreeState::Listener,
                           private juce::AsyncUpdater,
                           private juce::Timer
{
public:
    static constexpr int ringSize = 4;

    /** State chunks larger than this are refused like unreadable ones; a real one is a few KB. */
    static constexpr int maxStateChunkBytes = 1024 * 1024;

    ZaboAudioProcessor();
    ~ZaboAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    // Audio thread: defined in preview/PreviewProcessing.cpp (standalone build) or
    // livemidi/LiveMidiProcessing.cpp (plug-in build).
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
   #if ZABO_STANDALONE_BUILD
    void loadBassSounds();
    void loadDrumSamples();
    void updateSoundParameters();
   #else
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
   #endif

    void releaseResources() override {}
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return ! ZABO_STANDALONE_BUILD; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }  // a host lists the one program by name
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Generation control; message thread.

    /** Writes and publishes a new line from the parameters, the seed, the source and the pins. */
    void regenerate();

    /** Copies the line into a free ring slot and publishes it to the audio thread. */
    void publishPattern (const Pattern& line);

    Pattern getCurrentPattern() const;
    GeneratorParams getCurrentParams() const;
    GeneratorParams readGeneratorParams() const;

    /** The current settings as a roll (saved time 0). */
    Roll readSettings() const;

    /** Sets the seed and the generator parameters from a roll and regenerates; "vary", the pins
        and the history are not touched. */
    void applySettings (const Roll& roll);

    /** Seed limited to 1..999999; the history gets the line before and the line after. */
    void setSeed (int32_t newSeed);
    void rollNewSeed();

    /** Keeps the clicked note, or lets it go when it is kept already, and regenerates. */
    void togglePin (const GeneratedNote& note);

    /** Loads a dropped MIDI file as the style source; false (and no change) when it has no notes. */
    bool loadMidiSource (const juce::File& file);
    bool useMidiSource (MidiStyleModel model);     // a model read elsewhere (off the message thread)
    void clearMidiSource();
    bool hasMidiSource() const noexcept { return styleModel.loaded && ! styleModel.notes.empty(); }

    float getVary() const;
    int getDragNoteBase() const;
    int getDragTransposition() const;

   #if ZABO_STANDALONE_BUILD
    void togglePreview() noexcept;
    void setMuted (bool shouldBeMuted) noexcept;
    void setFollowProject (bool shouldFollow) noexcept;
    void setDrumsEnabled (bool shouldPlayDrums) noexcept;
   #endif

    //==============================================================================
    /** Audio thread: the line published last, claimed so that it stays as it is until the next
        call. Never blocks; it retries only when a line was published between its two reads of
        the index. In the plug-in build read newLineCounter before calling this. */
    const Pattern& acquirePublishedPattern() noexcept;

    /** Audio thread: the host's transport for this block. A host that reports playing without a
        position in quarter notes counts as stopped; a reported tempo is stored in hostBpm. */
    struct HostPosition
    {
        bool playing = false;
        double ppq = 0.0;
    };

    HostPosition readHostPosition() noexcept;

    /** Audio thread: the identity of a line taken with acquirePublishedPattern. It changes only
        when a publication brings other notes, so the same line published again (a regenerate
        with unchanged inputs) keeps it and a sounding note is not ended for it. */
    uint32_t publishedLineIdentity (const Pattern& acquired) const noexcept;

    /** The slot publishPattern fills next, given the slot it would take, the published slot and
        the slot the audio thread has claimed (-1 for none): never either of the last two. */
    static int chooseWriteSlot (int preferred, int published, int claimed) noexcept;

    //==============================================================================
    juce::ChangeBroadcaster changeBroadcaster;      // a change message ends every regenerate
    juce::AudioProcessorValueTreeState apvts;

    std::array<Pattern, ringSize> patternRing;
    std::atomic<int> ringReadIndex { 0 };           // the slot published last
    std::atomic<int> ringWriteIndex { 1 };          // the slot the next publication prefers
    std::atomic<int> ringSlotInUse { -1 };          // the slot the audio thread has claimed
    std::array<uint32_t, ringSize> ringLineIdentity {};     // per slot, written with the slot
    uint32_t lineIdentity = 0;                      // message thread: the last identity handed out

    Pattern currentPattern;                         // the line the editor shows (under patternLock)
    GeneratorParams currentParams;                  // the settings that wrote it (under patternLock)
    juce::CriticalSection patternLock;

    std::atomic<int32_t> seed { 1 };
    RollStore rollStore;
    MidiStyleModel styleModel;
    std::vector<PinnedNote> pins;                   // by step, at most one per step
    bool darkMode = false;
    bool tooltipsEnabled = true;
    float panelScale = 1.0f;
    juce::Random random;

    /** Written by the audio thread after every block: where the line plays, 0..1 of the loop. */
    std::atomic<float> playheadFraction { 0.0f };

   #if ZABO_STANDALONE_BUILD
    std::atomic<bool> drumsEnabled { false };
    std::atomic<bool> followProject { true };
    std::atomic<bool> muted { false };

    // The preview engine; audio thread (and prepareToPlay).
    float muteGain = 1.0f;
    bool lastHostPlaying = false;
    PreviewSequencer previewSequencer;
    BassVoice bassVoice;
    std::vector<BassSample> bassSamples;
    int currentSoundIndex = -1;
    juce::AudioFormatManager formatManager;
    DrumGroove drumGroove;
    std::vector<NoteEvent> noteEvents;
    std::vector<DrumStepEvent> drumEvents;

    std::atomic<bool> previewPlayRequest { false }; // the editor flips it; the audio thread follows the host
    std::atomic<double> hostBpm { defaultTempo };   // the last tempo the host reported
    std::atomic<bool> previewRunning { false };     // the preview plays (for the editor)
   #else
    LiveMidiOutput::LiveMidiState liveMidiState;
    std::vector<NoteEvent> liveEvents;
    std::atomic<int> newLineCounter { 0 };          // one more after every publication
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostBpm { defaultTempo };
   #endif

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    // Set by parameter changes that arrive off the message thread (host automation on the audio
    // thread), which must neither lock nor allocate; the message thread's timer picks it up.
    std::atomic<bool> regenerateRequested { false };

    static float rawValue (const std::atomic<float>* value) noexcept;
    static int rawIndex (const std::atomic<float>* value) noexcept;

    // The parameters' values, found by id once at construction: the audio thread's blocks and
    // every regenerate read them without looking them up by name. Null for a parameter the build
    // does not have ("sound", "volume", "drumLevel", "dragOctave" in the plug-in).
    struct ParameterValues
    {
        std::atomic<float>* density = nullptr;
        std::atomic<float>* key = nullptr;
        std::atomic<float>* scale = nullptr;
        std::atomic<float>* octaveRange = nullptr;
        std::atomic<float>* baseOctave = nullptr;
        std::atomic<float>* length = nullptr;
        std::atomic<float>* slide = nullptr;
        std::atomic<float>* bars = nullptr;
        std::atomic<float>* swing = nullptr;
        std::atomic<float>* genre = nullptr;
        std::atomic<float>* vary = nullptr;
        std::atomic<float>* sound = nullptr;
        std::atomic<float>* volume = nullptr;
        std::atomic<float>* drumLevel = nullptr;
        std::atomic<float>* dragOctave = nullptr;
    };

    ParameterValues values;

    // The thread that constructed the processor: the message thread.
    const std::thread::id messageThreadId;
    void setParameterValue (const char* parameterId, int index);
    void setFloatParameterValue (const char* parameterId, float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZaboAudioProcessor)
};

} // namespace zabo
