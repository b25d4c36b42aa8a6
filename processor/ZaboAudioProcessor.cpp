#include "ZaboAudioProcessor.h"

namespace zabo
{

ZaboAudioProcessor::ZaboAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

const juce::String ZaboAudioProcessor::getName() const { return JucePlugin_Name; }

juce::AudioProcessorEditor* ZaboAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

} // namespace zabo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zabo::ZaboAudioProcessor();
}
