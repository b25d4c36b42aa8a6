#pragma once

// The standalone preview's monophonic sampled bass: one decoded bass sound transposed to each
// note, gliding between notes that slide, shaped by an amp envelope, a key-tracked resonant
// low-pass with its own envelope, optional drive, and a high shelf at 7 kHz.

#include "preview/BassSample.h"
#include "preview/PreviewEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

namespace zabo
{

class BassVoice
{
public:
    /** Prepared for 44.1 kHz, so it renders safely even before the device's rate is known. */
    BassVoice();

    /** Audio setup: rate, filter, envelopes, glide and level ramps; the shelf becomes flat. */
    void prepare (double newSampleRate);

    /** The sound to play; null plays silence. The record must outlive its use by the voice. */
    void setSample (const BassSample* newSample) noexcept { sample = newSample; }
    const BassSample* getSample() const noexcept { return sample; }

    void setGain (float newGain) noexcept;                       // 0..1.5
    void setDrive (float amount) noexcept;                       // 0..1
    void setFilter (float cutoffHz, float resonance, float envelopeAmount, float keyTracking) noexcept;
    void setAmpEnvelope (float attackMs, float decayMs, float sustain, float releaseMs, float curve);
    void setFilterEnvelope (float attackMs, float decayMs, float sustain, float releaseMs);
    void setEq (float shelfDb) noexcept;                         // high shelf at 7 kHz, 0 dB or more
    void setGlide (float ms) noexcept;

    /** Starts a note, glides to it (slide onto a sounding note) or fades the sounding note out
        over 1.5 ms and then starts it. Velocity 0..1; an accent plays it 1.25 times louder. */
    void noteOn (int32_t pitch, float velocity, bool slide, bool accent) noexcept;

    /** Releases whatever sounds (the voice is monophonic) and drops a note waiting on a fade. */
    void noteOff() noexcept;

    /** Adds the voice into the buffer's first two channels for the given run of samples. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** Playback speed of a pitch: the root note shifted by the interval and by the file-to-device
        rate ratio; 1.0 without a sample. */
    double pitchRatio (int32_t pitch) const noexcept;

    bool isSounding() const noexcept { return ! ampEnvelope.isIdle() || fadeState != 0; }

    // Read-outs for tests and meters.
    double getPosition() const noexcept { return position; }
    double getCurrentRatio() const noexcept { return ratio.getCurrentValue(); }
    float getCurrentLevel() const noexcept { return level.getCurrentValue(); }
    int32_t getPitch() const noexcept { return pitch; }
    float getGain() const noexcept { return gain; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The fixed settings the standalone preview plays with: a plain low-pass at 0.45 x the
        rate, instant attack, full sustain, a 60 ms release, a flat shelf and a 45 ms glide. */
    void applyPreviewSettings();

private:
    void startNote (int32_t newPitch, float velocity, bool accent) noexcept;
    void clearShelfState() noexcept;
    static float readSample (const float* channelData, int numSamples, double at) noexcept;

    enum FadeState : int32_t { noFade = 0, fadingOut = 1, fadingIn = 2 };

    const BassSample* sample = nullptr;
    double sampleRate = 44100.0;
    double position = 0.0;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> ratio;
    int32_t pitch = 60;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level;
    float glide = 40.0f;
    PreviewEnvelope ampEnvelope, filterEnvelope;
    EnvelopeSettings ampSettings, filterSettings;
    /** The state-variable TPT low-pass of juce::dsp::StateVariableTPTFilter<float>, step for step
        the same arithmetic (so the same output to the bit), held here so that the voice's loop
        inlines it and can see its state: with a one-channel sound both channels run the same
        numbers, and render then filters one and copies it. Valid from construction. */
    struct LowPass
    {
        void setCoefficients (float cutoffHz, float q, double rate) noexcept
        {
            g  = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffHz / rate));
            R2 = static_cast<float> (1.0 / q);
            h  = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
        }

        void reset() noexcept
        {
            s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
        }

        float process (int channel, float input) noexcept
        {
            auto& ls1 = s1[channel];
            auto& ls2 = s2[channel];

            const auto yHP = h * (input - ls1 * (g + R2) - ls2);

            const auto yBP = yHP * g + ls1;
            ls1            = yHP * g + yBP;

            const auto yLP = yBP * g + ls2;
            ls2            = yBP * g + yLP;

            return yLP;
        }

        float g = 0.0f, h = 1.0f, R2 = 1.0f;
        float s1[2] {}, s2[2] {};
    } filter;

    float cutoff = 800.0f;
    float maxCutoff = 20000.0f;
    float resonance = 0.7f;     // Q
    float envelopeAmount = 0.5f;
    float keyTracking = 0.3f;

    // What render last gave the filter and the key tracking, so it recomputes them only when
    // their inputs change.
    float filterCutoff = -1.0f;
    int32_t keyTrackedPitch = -1;
    float keyTrackedAmount = -1.0f;
    float keyTrackFactor = 1.0f;

    struct Shelf
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
    } shelf;

    float shelfGain = 0.0f;
    float drive = 0.2f;
    float gain = 0.85f;
    int32_t fadeState = noFade;
    float fadeGain = 1.0f;
    float fadeStep = 1.0f;

    struct PendingNote
    {
        int32_t pitch = 60;
        float velocity = 1.0f;
        bool accent = false;
    } pending;
};

} // namespace zabo
