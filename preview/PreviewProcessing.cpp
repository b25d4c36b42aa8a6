// The standalone build's audio-thread side of the processor: the preview.
#include "processor/ZaboAudioProcessor.h"

namespace zabo
{

void ZaboAudioProcessor::prepareToPlay (double, int) {}

void ZaboAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

void ZaboAudioProcessor::loadBassSounds() {}
void ZaboAudioProcessor::loadDrumSamples() {}
void ZaboAudioProcessor::updateSoundParameters() {}

} // namespace zabo
