// The plug-in build's audio-thread side of the processor: live MIDI output.
#include "processor/ZaboAudioProcessor.h"

namespace zabo
{

void ZaboAudioProcessor::prepareToPlay (double, int) {}

void ZaboAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

void ZaboAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

} // namespace zabo
