#pragma once

// The processor as the two programs assemble it: with this build's engine (the preview in the
// standalone build, the live MIDI output in the plug-in build) and with the editor.

#include "processor/ZaboAudioProcessor.h"

namespace zabo
{

class ZaboPlugin final : public ZaboAudioProcessor
{
public:
    ZaboPlugin();

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
};

} // namespace zabo
