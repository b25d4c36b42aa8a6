#pragma once

// The one object that lives as long as an instance of ZABO or ZABO FX: the parameters, the
// current line and the ring that hands it to the audio thread, the kept notes, the loaded MIDI
// source, the saved rolls and history, the user's switches and the state chunk. What the audio
// thread plays from the line is its engine's business (the preview in the standalone build, the
// live MIDI output in the plug-in build): processBlock claims the published line, reads the
// host's transport and hands the block to the engine. The editor and the engine are attached by
// the program that assembles the processor; on its own it has neither and its blocks stay silent.

#include <juce_audio_processors/juce_audio_processors.h>

#include "generator/BasslineGenerator.h"
#include "generator/GeneratorTypes.h"
#include "generator/MidiStyleModel.h"
#include "processor/HostTempo.h"
#include "processor/PatternRing.h"
#include "processor/PlaybackEngine.h"
#include "processor/Roll.h"
#include "processor/RollStore.h"

#include <atomic>
#include <functional>
#include <memory>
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
    /** State chunks larger than this are refused like unreadable ones; a real one is a few KB. */
    static constexpr int maxStateChunkBytes = 1024 * 1024;

    /** A processor that plays its line through the engine (none: silent blocks). */
    explicit ZaboAudioProcessor (std::unique_ptr<PlaybackEngine> engine = nullptr);
    ~ZaboAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    void releaseResources() override {}
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return ! ZABO_STANDALONE_BUILD; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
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

    /** The line the editor shows and the settings that wrote it, taken together. */
    struct ShownLine
    {
        Pattern line;
        GeneratorParams params;
    };

    ShownLine getShownLine() const;

    /** The current settings as a roll (saved time 0). */
    Roll readSettings() const;

    /** Sets the seed and the generator parameters from a roll and regenerates; "vary", the pins
        and the history are not touched. */
    void applySettings (const Roll& roll);

    int32_t getSeed() const noexcept { return seed.load(); }

    /** Seed limited to 1..999999; the history gets the line before and the line after. */
    void setSeed (int32_t newSeed);
    void rollNewSeed();

    /** Keeps the clicked note, or lets it go when it is kept already, and regenerates. */
    void togglePin (const GeneratedNote& note);
    const std::vector<PinnedNote>& getPins() const noexcept { return pins; }
    void setPins (std::vector<PinnedNote> newPins);     // and regenerates
    void clearPins();                                   // and regenerates when there were any

    /** Loads a dropped MIDI file as the style source; false (and no change) when it has no notes. */
    bool loadMidiSource (const juce::File& file);
    bool useMidiSource (MidiStyleModel model);     // a model read elsewhere (off the message thread)
    void clearMidiSource();
    bool hasMidiSource() const noexcept { return styleModel.loaded && ! styleModel.notes.empty(); }
    const MidiStyleModel& getStyleModel() const noexcept { return styleModel; }

    float getVary() const;
    int getDragNoteBase() const;
    int getDragTransposition() const;

    RollStore& getRollStore() noexcept { return rollStore; }

    //==============================================================================
    // The editor's own settings, kept with the instance's state.
    bool isDarkMode() const noexcept                { return darkMode; }
    void setDarkMode (bool dark) noexcept           { darkMode = dark; }
    bool areTooltipsEnabled() const noexcept        { return tooltipsEnabled; }
    void setTooltipsEnabled (bool on) noexcept      { tooltipsEnabled = on; }
    float getPanelScale() const noexcept            { return panelScale; }
    void setPanelScale (float scale) noexcept       { panelScale = scale; }

    //==============================================================================
    // Transport and preview; any thread.
    float getPlayheadFraction() const noexcept      { return controls.playheadFraction.load (std::memory_order_relaxed); }
    bool isHostPlaying() const noexcept             { return hostPlaying.load (std::memory_order_relaxed); }
    double getHostBpm() const noexcept              { return hostBpm.load (std::memory_order_relaxed); }

    bool isPreviewRunning() const noexcept          { return controls.running.load (std::memory_order_relaxed); }
    bool isPreviewRequested() const noexcept        { return controls.playRequest.load (std::memory_order_relaxed); }
    bool isMuted() const noexcept                   { return controls.muted.load (std::memory_order_relaxed); }
    bool isFollowingProject() const noexcept        { return controls.followProject.load (std::memory_order_relaxed); }
    bool areDrumsEnabled() const noexcept           { return controls.drumsEnabled.load (std::memory_order_relaxed); }

    void togglePreview() noexcept;
    void setPreviewRequested (bool shouldPlay) noexcept;

    /** Whether the preview can be heard at all: the program that owns the audio device hands in
        a check that asks whether an output device is open (none: no sound card, no JACK server,
        or a device that failed to open). With no check set, as in a plug-in whose host owns the
        device, there is always an output. Message thread only: the check may ask the device
        manager, which belongs to that thread. */
    void setSoundOutputCheck (std::function<bool()> check);
    bool hasSoundOutput() const;

    void setMuted (bool shouldBeMuted) noexcept;
    void setFollowProject (bool shouldFollow) noexcept;
    void setDrumsEnabled (bool shouldPlayDrums) noexcept;

    //==============================================================================
    /** Audio thread: the line published last (see PatternRing::acquire). */
    const Pattern& acquirePublishedPattern() noexcept { return ring.acquire(); }

    /** Audio thread: the host's transport for this block; a reported tempo is stored. */
    HostPosition readHostPosition() noexcept;

    /** The hand-off to the audio thread, for looking at. */
    const PatternRing& getPatternRing() const noexcept { return ring; }

    //==============================================================================
    juce::ChangeBroadcaster changeBroadcaster;      // a change message ends every regenerate
    juce::AudioProcessorValueTreeState apvts;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    static float rawValue (const std::atomic<float>* value) noexcept;
    static int rawIndex (const std::atomic<float>* value) noexcept;

    void setParameterValue (const char* parameterId, int index);
    void setFloatParameterValue (const char* parameterId, float value);

    PatternRing ring;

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

    PlaybackControls controls;
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostBpm { defaultTempo };   // the last tempo the host reported

    std::unique_ptr<PlaybackEngine> engine;
    std::function<bool()> soundOutputCheck;         // message thread only

    // Set by parameter changes that arrive off the message thread (host automation on the audio
    // thread), which must neither lock nor allocate; the message thread's timer picks it up.
    std::atomic<bool> regenerateRequested { false };

    // The parameters' values, found by id once at construction: the audio thread's blocks and
    // every regenerate read them without looking them up by name. Null for a parameter the build
    // does not have (standaloneOnlyParameterIds in the plug-in), which is never looked up there.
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZaboAudioProcessor)
};

} // namespace zabo
