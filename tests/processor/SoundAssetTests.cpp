// What the preview relies on in the embedded samples: every bass sound is a sustained C2 that
// starts at once and sits at the same level, and every drum one-shot decodes.

#include "processor/SoundCatalogue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using zabo::SoundCatalogue;

namespace
{
    constexpr double c2Hz = 65.40639132514966;   // MIDI 36, the root note the preview assumes

    struct Decoded
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    bool decode (const juce::String& fileName, Decoded& out)
    {
        int size = 0;
        const void* data = SoundCatalogue::getResourceByFileName (fileName, size);

        if (data == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

        if (reader == nullptr || reader->lengthInSamples < 1)
            return false;

        out.sampleRate = reader->sampleRate;
        out.samples.setSize ((int) juce::jmax (1u, reader->numChannels), (int) reader->lengthInSamples);
        return reader->read (&out.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    float peakOf (const juce::AudioBuffer<float>& buffer, int start, int count)
    {
        float peak = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, start, count));
        return peak;
    }

    // Magnitude of one frequency over a Hann-windowed stretch of channel 0 (Goertzel).
    double magnitudeAt (const juce::AudioBuffer<float>& buffer, int start, int count, double hz, double rate)
    {
        const double coeff = 2.0 * std::cos (juce::MathConstants<double>::twoPi * hz / rate);
        const float* x = buffer.getReadPointer (0, start);
        double s1 = 0.0, s2 = 0.0;

        for (int i = 0; i < count; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (count - 1));
            const double s0 = x[i] * window + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }

        return std::sqrt (juce::jmax (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
    }

    // The strongest frequency between 40 and 130 Hz: a coarse scan, then a fine one around
    // the best coarse bin. The range covers an octave either side of C2 and a fifth above it.
    double strongestLowFrequency (const juce::AudioBuffer<float>& buffer, int start, int count, double rate)
    {
        double best = 40.0, bestMagnitude = -1.0;

        for (double hz = 40.0; hz <= 130.0; hz += 0.5)
        {
            const double m = magnitudeAt (buffer, start, count, hz, rate);
            if (m > bestMagnitude) { bestMagnitude = m; best = hz; }
        }

        const double centre = best;
        for (double hz = centre - 0.5; hz <= centre + 0.5; hz += 0.01)
        {
            const double m = magnitudeAt (buffer, start, count, hz, rate);
            if (m > bestMagnitude) { bestMagnitude = m; best = hz; }
        }

        return best;
    }
}

TEST (SoundAssets, BassSoundsAreSustainedC2AtMinusSixDecibels)
{
    const auto& sounds = SoundCatalogue::getBassSounds();
    ASSERT_EQ (sounds.size(), 6u);

    for (const auto& entry : sounds)
    {
        SCOPED_TRACE (entry.name.toStdString());
        const auto fileName = entry.name.toLowerCase() + ".wav";   // "DEEP BASS" -> "deep bass.wav"

        Decoded d;
        ASSERT_TRUE (decode (fileName, d));
        const int length = d.samples.getNumSamples();

        EXPECT_EQ (d.sampleRate, 44100.0);
        EXPECT_GE (length, 4 * 44100) << "a held note must not run out of sample within 4 s";

        const double peakDb = juce::Decibels::gainToDecibels ((double) peakOf (d.samples, 0, length), -200.0);
        EXPECT_GE (peakDb, -7.5);
        EXPECT_LE (peakDb, -4.5);

        // Starts at once: sound within the first 5 ms, and no leading silence beyond 3 ms.
        EXPECT_GT (peakOf (d.samples, 0, 220), 0.05f);
        int firstAudible = 0;
        while (firstAudible < length && std::abs (d.samples.getSample (0, firstAudible)) < 0.001f)
            ++firstAudible;
        EXPECT_LE (firstAudible, 132);

        // Still sounding well into the hold, not just a decaying hit.
        EXPECT_GT (peakOf (d.samples, 3 * 44100, 44100 / 2), 0.1f);

        // Tuned to C2: the strongest low partial over a steady second lies within 5 cents.
        const double hz = strongestLowFrequency (d.samples, 44100, 44100, d.sampleRate);
        EXPECT_NEAR (1200.0 * std::log2 (hz / c2Hz), 0.0, 5.0) << "strongest low partial at " << hz << " Hz";
    }
}

TEST (SoundAssets, DrumOneShotsAreShortAndDecode)
{
    struct Case { const char* fileName; double maxSeconds; };
    const Case cases[] = { { "KRVKICK909.wav", 1.0 }, { "KRVCLAP909.wav", 1.0 }, { "KRVHATK909.wav", 0.25 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        Decoded d;
        ASSERT_TRUE (decode (c.fileName, d));
        EXPECT_EQ (d.sampleRate, 44100.0);
        EXPECT_LE (d.samples.getNumSamples(), (int) (c.maxSeconds * 44100.0));
        EXPECT_GT (peakOf (d.samples, 0, juce::jmin (d.samples.getNumSamples(), 441)), 0.25f) << "the hit is at the start";

        // The one-shot dies away: its last 5 ms are near silence, so a restart does not click.
        const int tail = 220;
        EXPECT_LT (peakOf (d.samples, d.samples.getNumSamples() - tail, tail), 0.02f);
    }
}
