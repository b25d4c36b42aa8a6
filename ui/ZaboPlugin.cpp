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
}

juce::AudioProcessorEditor* ZaboPlugin::createEditor()
{
    return new ZaboAudioProcessorEditor (*this);
}

} // namespace zabo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zabo::ZaboPlugin();
}
