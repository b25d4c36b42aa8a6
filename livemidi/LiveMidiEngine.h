#pragma once

// The plug-in build's engine: the published line goes out as live MIDI, locked to the host's
// transport; the audio output stays silent.

#include "livemidi/LiveMidiOutput.h"
#include "processor/NoteEvent.h"
#include "processor/PlaybackEngine.h"

#include <vector>

namespace zabo
{

class LiveMidiEngine final : public PlaybackEngine
{
public:
    LiveMidiEngine();

    void prepare (double sampleRate, int maximumBlockSize, const PlaybackControls&) override;
    void process (const EngineBlock&, juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override;
    bool processBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override;

    // Audio thread (and prepare); open for tests.
    LiveMidiOutput::LiveMidiState liveMidiState;
    std::vector<NoteEvent> liveEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveMidiEngine)
};

} // namespace zabo
