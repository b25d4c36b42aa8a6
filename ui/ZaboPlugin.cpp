/*
 * Assembles the processor with this build's playback engine and the editor; each new instance
 * takes the sound output check last stored by setSoundOutputCheckForNewInstances, so a check set
 * later reaches only processors made after it.
 */
#include "ui/ZaboPlugin.h"

#include "ui/ZaboAudioProcessorEditor.h"

#if ZABO_STANDALONE_BUILD
 #include "preview/PreviewEngine.h"
#else
 #include "livemidi/LiveMidiEngine.h"
#endif

namespace zabo
{

namespace
{
    std::function<bool()>& soundOutputCheckForNewInstances()
    {
        // A function-local static: empty until first set, so earlier processors get an empty
        // check.
        static std::function<bool()> check;
        return check;
    }

    std::unique_ptr<PlaybackEngine> createEngine()
    {
       #if ZABO_STANDALONE_BUILD
        return std::make_unique<PreviewEngine>();
       #else
        return std::make_unique<LiveMidiEngine>();
       #endif
    }
}

ZaboPlugin::ZaboPlugin()
    : ZaboAudioProcessor (createEngine())
{
    setSoundOutputCheck (soundOutputCheckForNewInstances());
}

void ZaboPlugin::setSoundOutputCheckForNewInstances (std::function<bool()> check)
{
    soundOutputCheckForNewInstances() = std::move (check);
}

juce::AudioProcessorEditor* ZaboPlugin::createEditor()
{
    return new ZaboAudioProcessorEditor (*this);
}

} // namespace zabo

// JUCE's entry point for making the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zabo::ZaboPlugin();
}
