#pragma once

// Small helpers shared by the processor tests: state chunks built from XML text, the XML of a
// chunk, parameter access by id, counting the change messages of a regenerate, and a processor
// with this build's engine in view.

#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "support/MessagePump.h"

#if ZABO_STANDALONE_BUILD
 #include "preview/PreviewEngine.h"
#else
 #include "livemidi/LiveMidiEngine.h"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace zabo::test
{

/** A chunk in the form juce::AudioProcessor::copyXmlToBinary writes. */
inline juce::MemoryBlock chunkFromText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xmlText.toUTF8();
    const auto length = (int) std::strlen (utf8.getAddress());
    out.writeInt (length);
    out.write (utf8.getAddress(), (size_t) length);
    out.writeByte (0);
    out.flush();
    return block;
}

inline std::unique_ptr<juce::XmlElement> chunkXml (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline std::unique_ptr<juce::XmlElement> savedXml (ZaboAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return chunkXml (block);
}

inline void restore (ZaboAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline float raw (const ZaboAudioProcessor& p, const char* id)
{
    auto* v = findRawParameterValue (p.apvts, id);
    return v != nullptr ? v->load() : -1.0f;
}

inline int rawIndex (const ZaboAudioProcessor& p, const char* id)
{
    return juce::roundToInt (raw (p, id));
}

/** Sets a parameter by its plain value (a float, or a choice's index) as a host would. */
inline void setPlain (ZaboAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = findParameter (p.apvts, id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

#if ZABO_STANDALONE_BUILD
using BuildEngine = PreviewEngine;
#else
using BuildEngine = LiveMidiEngine;
#endif

/** A processor playing through this build's engine, which the test keeps in view to look inside. */
struct ProcessorWithEngine
{
    ProcessorWithEngine() : ProcessorWithEngine (std::make_unique<BuildEngine>()) {}

    BuildEngine& engine;
    ZaboAudioProcessor processor;

private:
    explicit ProcessorWithEngine (std::unique_ptr<BuildEngine> own) : engine (*own), processor (std::move (own)) {}
};

/** Delivers the pending asynchronous regenerate (and anything else queued). */
inline void settle()
{
    pumpMessages (30);
}

/** Counts the change messages the processor sends (one or more per delivered batch). */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (ZaboAudioProcessor& p) : processor (p) { p.changeBroadcaster.addChangeListener (this); }
    ~ChangeCounter() override { processor.changeBroadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    ZaboAudioProcessor& processor;
    int count = 0;
};

} // namespace zabo::test
