// The processor's side of playback: what it hands its engine with each block, and what it does
// with no engine at all. The engine here only records what it was given.

#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zabo
{
namespace
{

struct RecordingEngine : PlaybackEngine
{
    struct Seen
    {
        int notes = 0;
        uint32_t lineIdentity = 0;
        int32_t lineCounter = 0;
        HostPosition host;
        double hostBpm = 0.0;
        float swing = 0.0f;
        bool bufferWasSilent = false;
    };

    void prepare (double rate, int block, const PlaybackControls&) override
    {
        preparedRate = rate;
        preparedBlock = block;
    }

    void process (const EngineBlock& block, juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept override
    {
        Seen s;
        s.notes = (int) block.line.notes.size();
        s.lineIdentity = block.lineIdentity;
        s.lineCounter = block.lineCounter;
        s.host = block.host;
        s.hostBpm = block.hostBpm;
        s.swing = block.swing;
        s.bufferWasSilent = buffer.getMagnitude (0, buffer.getNumSamples()) == 0.0f;
        last = s;
        ++blocks;
    }

    bool processBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override
    {
        ++bypassedBlocks;
        return handlesBypass;
    }

    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::optional<Seen> last;
    int blocks = 0;
    int bypassedBlocks = 0;
    bool handlesBypass = true;
};

struct EngineHandOff : ::testing::Test
{
    EngineHandOff()
    {
        auto owned = std::make_unique<RecordingEngine>();
        engine = owned.get();
        processor = std::make_unique<ZaboAudioProcessor> (std::move (owned));
        playHead.bpm = 128.0;
        playHead.playing = true;
        playHead.ppq = 6.5;
        processor->setPlayHead (&playHead);
    }

    ~EngineHandOff() override
    {
        processor->setPlayHead (nullptr);
    }

    void runBlock (int samples = 256)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();

        if (samples > 0)
            buffer.setSample (0, 0, 0.5f);     // what the host left in it

        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    test::FakePlayHead playHead;
    RecordingEngine* engine = nullptr;
    std::unique_ptr<ZaboAudioProcessor> processor;
};

TEST_F (EngineHandOff, EachBlockCarriesThePublishedLineTheHostAndTheParameters)
{
    processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (engine->preparedRate, 48000.0);
    EXPECT_EQ (engine->preparedBlock, 512);

    processor->apvts.getParameter (ParamIds::swing)->setValueNotifyingHost (1.0f);
    processor->regenerate();
    runBlock();

    ASSERT_TRUE (engine->last.has_value());
    const auto first = *engine->last;
    EXPECT_EQ (first.notes, (int) processor->getCurrentPattern().notes.size());
    EXPECT_EQ (first.lineCounter, processor->getPatternRing().lineCounter());
    EXPECT_TRUE (first.host.playing);
    EXPECT_EQ (first.host.ppq, 6.5);
    EXPECT_EQ (first.hostBpm, 128.0);
    EXPECT_EQ (processor->getHostBpm(), 128.0);
    EXPECT_TRUE (processor->isHostPlaying());
    EXPECT_FLOAT_EQ (first.swing, processor->apvts.getRawParameterValue (ParamIds::swing)->load());
    EXPECT_TRUE (first.bufferWasSilent);    // cleared before the engine renders into it

    // The same line published again keeps its identity; another line gets a new one. The
    // counter moves with every publication.
    processor->regenerate();
    runBlock();
    EXPECT_EQ (engine->last->lineIdentity, first.lineIdentity);
    EXPECT_EQ (engine->last->lineCounter, first.lineCounter + 1);

    processor->setSeed (processor->getSeed() == 7 ? 8 : 7);
    runBlock();
    EXPECT_NE (engine->last->lineIdentity, first.lineIdentity);
    EXPECT_GT (engine->last->lineCounter, first.lineCounter + 1);

    // A host that says it plays but gives no position counts as stopped.
    playHead.withPpq = false;
    runBlock();
    EXPECT_FALSE (engine->last->host.playing);
    EXPECT_FALSE (processor->isHostPlaying());

    // A block of no samples never reaches the engine.
    const auto blocks = engine->blocks;
    runBlock (0);
    EXPECT_EQ (engine->blocks, blocks);
}

TEST_F (EngineHandOff, BypassedBlocksGoToTheEngine)
{
    runBlock();
    ASSERT_TRUE (processor->isHostPlaying());

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (empty, midi);
    EXPECT_EQ (engine->bypassedBlocks, 1);
    EXPECT_TRUE (processor->isHostPlaying());      // no samples: nothing changes

    juce::AudioBuffer<float> buffer (2, 64);
    processor->processBlockBypassed (buffer, midi);
    EXPECT_EQ (engine->bypassedBlocks, 2);
    EXPECT_FALSE (processor->isHostPlaying());

    // An engine that leaves the bypass to the framework still sees it offered.
    engine->handlesBypass = false;
    processor->processBlockBypassed (buffer, midi);
    EXPECT_EQ (engine->bypassedBlocks, 3);
}

TEST (ProcessorWithoutEngine, IsSilentAndHasNoEditor)
{
    ZaboAudioProcessor processor;
    processor.prepareToPlay (44100.0, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    buffer.setSample (1, 5, 0.25f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);
    EXPECT_FALSE (processor.getCurrentPattern().notes.empty());    // it still writes lines
}

} // namespace
} // namespace zabo
