#pragma once

// A standalone processor driven like an audio device drives it: prepared at a rate, fed blocks,
// optionally under a fake host play head, playing a line the test publishes.

#include "preview/PreviewEngine.h"
#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "PreviewTestLines.h"
#include "support/FakePlayHead.h"

#include <memory>

namespace zabo::test
{

struct PreviewRig
{
    PreviewRig (double sampleRate, int blockSize, const Pattern& line)
        : PreviewRig (sampleRate, blockSize, line, std::make_unique<PreviewEngine>())
    {
    }

    /** Sets a parameter to a plain value (a choice index or a float). */
    void set (const char* id, float value)
    {
        auto* p = findParameter (proc.apvts, id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void play() { proc.setPreviewRequested (true); }

    /** Renders the next n samples in blocks; returns the left channel. */
    std::vector<float> render (int n)
    {
        std::vector<float> out;
        out.reserve ((size_t) n);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (int done = 0; done < n; done += block)
        {
            const auto len = std::min (block, n - done);
            buffer.setSize (2, len, false, false, true);
            proc.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + len);
        }

        return out;
    }

    /** The engine the processor plays through: its voice, sequencer and event lists. */
    PreviewEngine& engine;
    ZaboAudioProcessor proc;
    double rate;
    int block;

private:
    PreviewRig (double sampleRate, int blockSize, const Pattern& line, std::unique_ptr<PreviewEngine> ownEngine)
        : engine (*ownEngine), proc (std::move (ownEngine)), rate (sampleRate), block (blockSize)
    {
        proc.setRateAndBufferSizeDetails (rate, block);
        proc.prepareToPlay (rate, block);
        proc.publishPattern (line);
    }
};

} // namespace zabo::test
