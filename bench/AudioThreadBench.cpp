// The audio thread's cost against the real-time budget: seconds of audio processed per second of
// computing, one core, 512-sample blocks at 44.1 kHz. The standalone build renders the preview
// (bass and drums); the plug-in build writes the live MIDI of a four-bar line while the host plays.

#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "ui/ZaboPlugin.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>

namespace
{
    // Measures how fast one ZaboPlugin renders audio blocks against the real-time budget. A stub
    // play head always reports playing at 126 BPM, at a position the loop updates before each
    // block. Parameters and, in the standalone build, the preview settings are applied before
    // prepareToPlay. 600 s of blocks are then processed while the MIDI events are counted. Last,
    // it prints the real-time factor and the cost of each block.
    struct PlayingHead : juce::AudioPlayHead
    {
        // Quarter notes from the start; main sets it so getPosition reports where the coming block
        // begins.
        double ppq = 0.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (126.0);
            info.setPpqPosition (ppq);
            return info;
        }
    };

    // index is a position in the parameter's own range, which convertTo0to1 turns into the
    // normalised value setValueNotifyingHost expects; an unknown id does nothing.
    void setChoice (zabo::ZaboAudioProcessor& p, const char* id, float index)
    {
        if (auto* param = p.apvts.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (index));
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr double secondsOfAudio = 600.0;

    zabo::ZaboPlugin processor;
    PlayingHead head;
    processor.setPlayHead (&head);

    // A busy line: four bars at full density.
    setChoice (processor, zabo::ParamIds::bars, 2.0f);
    if (auto* density = processor.apvts.getParameter (zabo::ParamIds::density))
        density->setValueNotifyingHost (1.0f);
    // Runs after both parameter changes, so it sees the four-bar, full-density settings.
    processor.regenerate();

   #if ZABO_STANDALONE_BUILD
    processor.setDrumsEnabled (true);
    processor.setPreviewRequested (true);
    processor.setFollowProject (false);
    const char* what = "preview (bass + drums)";
   #else
    const char* what = "live MIDI";
   #endif

    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // 600 × 44100 / 512 = 51679.6875, truncated to 51679 blocks.
    const auto blocks = (int64_t) (secondsOfAudio * sampleRate / blockSize);
    // 44100 × 60 / 126 = 21000 samples per quarter, the play head's tempo.
    const double samplesPerQuarter = sampleRate * 60.0 / 126.0;
    int64_t events = 0;

    const auto start = std::chrono::steady_clock::now();

    for (int64_t b = 0; b < blocks; ++b)
    {
        // For example, block 100 starts at sample 51200, so ppq is 51200 / 21000 ≈ 2.438.
        head.ppq = (double) (b * blockSize) / samplesPerQuarter;
        // Cleared each time so the count covers only this block's output.
        midi.clear();
        processor.processBlock (audio, midi);
        events += midi.getNumEvents();
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perBlockUs = elapsed.count() * 1.0e6 / (double) blocks;
    // 512 / 44100 s ≈ 11610 µs per block.
    const double budgetUs = blockSize / sampleRate * 1.0e6;

    std::printf ("%s: %.0f s of audio in %.3f s = %.0f x real time; %.2f us per %d-sample block "
                 "(budget %.0f us, %.3f %%); %lld MIDI events\n",
                 what, secondsOfAudio, elapsed.count(), secondsOfAudio / elapsed.count(),
                 perBlockUs, blockSize, budgetUs, 100.0 * perBlockUs / budgetUs, (long long) events);

    // head is destroyed before processor, so the pointer is cleared first.
    processor.setPlayHead (nullptr);
    return 0;
}
