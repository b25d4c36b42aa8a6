/*
 * Wraps the live MIDI output as a playback engine. prepare resets the render state, process
 * renders each block from the line and host transport in the engine block and publishes the
 * playhead, and a bypassed block only ends the notes still held.
 */
#include "livemidi/LiveMidiEngine.h"

#include <algorithm>

namespace zabo
{

LiveMidiEngine::LiveMidiEngine()
{
    // Reserving here lets the audio thread append events without allocating.
    liveEvents.reserve ((size_t) std::max (256, LiveMidiOutput::eventCapacity));
}

void LiveMidiEngine::prepare (double sampleRate, int, const PlaybackControls&)
{
    // Any notes held before this call are ended by the next block through the state's pending
    // flush.
    liveMidiState.prepare (sampleRate);
    liveEvents.clear();
}

void LiveMidiEngine::process (const EngineBlock& block, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const LiveMidiOutput::LiveTransport transport { block.host.playing, block.host.ppq, block.hostBpm, block.lineCounter };
    LiveMidiOutput::renderAndWriteBlock (liveMidiState, block.line, transport, buffer.getNumSamples(), liveEvents, midi);
    // Only the value itself is shared, so no ordering with other stores is needed.
    block.controls.playheadFraction.store (liveMidiState.playheadFraction, std::memory_order_relaxed);
}

bool LiveMidiEngine::processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    buffer.clear();

    const int numSamples = buffer.getNumSamples();

    // A bypassed block of no samples does nothing at all, as a processed one does.
    if (numSamples > 0)
    {
        liveEvents.clear();
        // Ends every held pitch with a note-off at offset 0 so no note hangs while bypassed.
        LiveMidiOutput::flushHeldNotes (liveMidiState, liveEvents);
        LiveMidiOutput::writeMidiEvents (liveEvents, midi, numSamples);
    }

    return true;
}

} // namespace zabo
