// The plug-in build's audio-thread side of the processor: the published line goes out as live
// MIDI, locked to the host's transport; the audio output stays silent.

#include "processor/ZaboAudioProcessor.h"

namespace zabo
{

void ZaboAudioProcessor::prepareToPlay (double sampleRate, int)
{
    liveMidiState.prepare (sampleRate);
    liveEvents.clear();
}

void ZaboAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const int numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    const auto [playing, ppq] = readHostPosition();

    // The counter first, the line second: a publication bumps the counter only after its slot
    // is published, so a block that sees a new counter also sees the new line.
    const int lineCounter = newLineCounter.load (std::memory_order_acquire);
    hostPlaying.store (playing, std::memory_order_relaxed);
    const Pattern& line = acquirePublishedPattern();

    const LiveMidiOutput::LiveTransport transport { playing, ppq, hostBpm.load (std::memory_order_relaxed), lineCounter };
    LiveMidiOutput::renderAndWriteBlock (liveMidiState, line, transport, numSamples, liveEvents, midi);
    playheadFraction.store (liveMidiState.playheadFraction, std::memory_order_relaxed);
}

void ZaboAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();

    const int numSamples = buffer.getNumSamples();

    // A bypassed block of no samples does nothing at all, as a processed one does.
    if (numSamples <= 0)
        return;

    liveEvents.clear();
    LiveMidiOutput::flushHeldNotes (liveMidiState, liveEvents);
    hostPlaying.store (false, std::memory_order_relaxed);
    LiveMidiOutput::writeMidiEvents (liveEvents, midi, numSamples);
}

} // namespace zabo
