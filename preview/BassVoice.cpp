#include "preview/BassVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zabo
{

BassVoice::BassVoice()
{
    // Ready to render from the start: the filter's per-channel state only exists once prepared,
    // and a host may call processBlock before prepareToPlay.
    prepare (44100.0);
}

void BassVoice::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxCutoff = (float) (0.45 * sampleRate);

    filter.reset();
    filterCutoff = -1.0f;   // the next sample sets the cutoff at the new rate

    for (auto* env : { &ampEnvelope, &filterEnvelope })
        env->setSampleRate (sampleRate);

    ampEnvelope.applySettings (ampSettings);
    filterEnvelope.applySettings (filterSettings);

    // The voice starts silent: a note that sounded before is not replayed from the sample's
    // start with nobody left to end it.
    ampEnvelope.silence();
    filterEnvelope.silence();

    ratio.reset ((int) std::floor (glide / 1000.0 * sampleRate));
    ratio.setCurrentAndTargetValue (1.0);
    level.reset ((int) std::floor (sampleRate * 0.006));
    level.setCurrentAndTargetValue (1.0f);

    position = 0.0;
    fadeState = noFade;
    fadeGain = 1.0f;
    fadeStep = (float) (1.0 / std::max (sampleRate * 0.0015, 1.0));

    clearShelfState();
    shelfGain = 0.0f;
    shelf.b0 = 1.0f;
    shelf.b1 = shelf.b2 = shelf.a1 = shelf.a2 = 0.0f;
}

void BassVoice::applyPreviewSettings()
{
    setAmpEnvelope (0.0f, 4000.0f, 1.0f, 60.0f, 0.0f);
    setFilterEnvelope (0.0f, 500.0f, 1.0f, 100.0f);
    setFilter (20000.0f, 0.0f, 0.0f, 0.0f);     // resonance 0 gives Q 0.7
    setDrive (0.0f);
    setEq (0.0f);
    setGlide (45.0f);
}

void BassVoice::setGain (float newGain) noexcept       { gain = juce::jlimit (0.0f, 1.5f, newGain); }
void BassVoice::setDrive (float amount) noexcept       { drive = juce::jlimit (0.0f, 1.0f, amount); }

void BassVoice::setFilter (float cutoffHz, float newResonance, float newEnvelopeAmount, float newKeyTracking) noexcept
{
    cutoff = juce::jlimit (20.0f, 20000.0f, cutoffHz);
    resonance = 0.7f + 9.3f * juce::jlimit (0.0f, 1.0f, newResonance);
    envelopeAmount = juce::jlimit (0.0f, 1.0f, newEnvelopeAmount);
    keyTracking = juce::jlimit (0.0f, 1.0f, newKeyTracking);
    filterCutoff = -1.0f;   // the next sample takes the new Q with its cutoff
}

void BassVoice::setAmpEnvelope (float attackMs, float decayMs, float sustain, float releaseMs, float curve)
{
    ampSettings = { attackMs / 1000.0f, decayMs / 1000.0f, juce::jlimit (0.0f, 1.0f, sustain),
                    releaseMs / 1000.0f, juce::jlimit (-1.0f, 1.0f, curve) };
    ampEnvelope.applySettings (ampSettings);
}

void BassVoice::setFilterEnvelope (float attackMs, float decayMs, float sustain, float releaseMs)
{
    filterSettings = { attackMs / 1000.0f, decayMs / 1000.0f, juce::jlimit (0.0f, 1.0f, sustain),
                       releaseMs / 1000.0f, filterSettings.curve };
    filterEnvelope.applySettings (filterSettings, false);
}

void BassVoice::setEq (float shelfDb) noexcept
{
    shelfDb = std::max (0.0f, shelfDb);

    if (juce::approximatelyEqual (shelfDb, shelfGain))
        return;

    shelfGain = shelfDb;

    // High shelf with slope 1 at 7 kHz (audio EQ cookbook).
    const double A = std::pow (10.0, shelfDb / 40.0);
    const double w = juce::MathConstants<double>::twoPi * 7000.0 / sampleRate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double twoRootAAlpha = 2.0 * std::sqrt (A) * alpha;
    const double a0 = (A + 1.0) - (A - 1.0) * cosW + twoRootAAlpha;

    shelf.b0 = (float) (A * ((A + 1.0) + (A - 1.0) * cosW + twoRootAAlpha) / a0);
    shelf.b1 = (float) (-2.0 * A * ((A - 1.0) + (A + 1.0) * cosW) / a0);
    shelf.b2 = (float) (A * ((A + 1.0) + (A - 1.0) * cosW - twoRootAAlpha) / a0);
    shelf.a1 = (float) (2.0 * ((A - 1.0) - (A + 1.0) * cosW) / a0);
    shelf.a2 = (float) (((A + 1.0) - (A - 1.0) * cosW - twoRootAAlpha) / a0);
}

void BassVoice::setGlide (float ms) noexcept
{
    ms = std::max (0.0f, ms);

    if (juce::approximatelyEqual (ms, glide))
        return;

    glide = ms;
    ratio.reset ((int) std::floor (ms / 1000.0 * sampleRate));
}

double BassVoice::pitchRatio (int32_t notePitch) const noexcept
{
    if (sample == nullptr)
        return 1.0;

    return std::pow (2.0, (notePitch - sample->rootNote) / 12.0) * sample->sampleRate / sampleRate;
}

void BassVoice::startNote (int32_t newPitch, float velocity, bool accent) noexcept
{
    level.setCurrentAndTargetValue (accent ? velocity * 1.25f : velocity);
    pitch = newPitch;
    position = 0.0;
    ratio.setCurrentAndTargetValue (pitchRatio (newPitch));
    ampEnvelope.trigger();
    filterEnvelope.trigger();
}

void BassVoice::clearShelfState() noexcept
{
    for (int c = 0; c < 2; ++c)
        shelf.x1[c] = shelf.x2[c] = shelf.y1[c] = shelf.y2[c] = 0.0f;
}

void BassVoice::noteOn (int32_t newPitch, float velocity, bool slide, bool accent) noexcept
{
    if (slide && isSounding())
    {
        // A glide: the sample keeps playing and the envelopes run on; only speed and level move.
        pitch = newPitch;
        ratio.setTargetValue (pitchRatio (newPitch));
        level.setTargetValue (accent ? velocity * 1.25f : velocity);
        return;
    }

    if (isSounding())
    {
        // Restarting the sample under a sounding note would click: fade it out first.
        pending = { newPitch, velocity, accent };
        fadeState = fadingOut;
        return;
    }

    filter.reset();
    clearShelfState();
    startNote (newPitch, velocity, accent);
    fadeState = fadingIn;
    fadeGain = 0.0f;
}

void BassVoice::noteOff() noexcept
{
    if (fadeState == fadingOut)
        fadeState = fadingIn;

    ampEnvelope.release();
    filterEnvelope.release();
}

forcedinline float BassVoice::readSample (const float* src, int n, double at) noexcept
{
    if (at < 0.0)
        return 0.0f;

    const auto i = (int64_t) at;

    if (i >= n)
        return 0.0f;

    const auto next = src[std::min<int64_t> (i + 1, n - 1)];
    return src[i] + (next - src[i]) * (float) (at - (double) i);
}

void BassVoice::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (sample == nullptr || sample->samples.getNumSamples() == 0 || sample->samples.getNumChannels() == 0)
        return;

    if (ampEnvelope.isIdle() && fadeState == noFade)
        return;

    const auto n = sample->samples.getNumSamples();
    const bool stereoSource = sample->samples.getNumChannels() >= 2;
    const auto* sourceLeft = sample->samples.getReadPointer (0);
    const auto* sourceRight = sample->samples.getReadPointer (stereoSource ? 1 : 0);
    const auto outChannels = buffer.getNumChannels();
    auto* outLeft = outChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* outRight = outChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // A one-channel sound feeds both channels the same samples; while the filter and shelf
    // states of the two channels are the same to the bit, so are their outputs: one channel is
    // computed and the other takes its result (and its state, after the run).
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    const bool sameChannels = ! stereoSource
                           && sameBits (filter.s1[0], filter.s1[1]) && sameBits (filter.s2[0], filter.s2[1])
                           && sameBits (shelf.x1[0], shelf.x1[1]) && sameBits (shelf.x2[0], shelf.x2[1])
                           && sameBits (shelf.y1[0], shelf.y1[1]) && sameBits (shelf.y2[0], shelf.y2[1]);

    for (int s = startSample; s < startSample + numSamples; ++s)
    {
        if (ampEnvelope.isIdle() && fadeState == noFade)
            break;

        if (fadeState == fadingOut)
        {
            fadeGain -= fadeStep;

            if (fadeGain <= 0.0f)
            {
                fadeGain = 0.0f;
                startNote (pending.pitch, pending.velocity, pending.accent);
                fadeState = fadingIn;
            }
        }
        else if (fadeState == fadingIn)
        {
            fadeGain += fadeStep;

            if (fadeGain >= 1.0f)
            {
                fadeGain = 1.0f;
                fadeState = noFade;
            }
        }

        if ((int64_t) position >= (int64_t) n - 1)
        {
            // Past the end of the file: silent, but the envelopes and ramps keep time.
            ampEnvelope.tick();
            filterEnvelope.tick();
            ratio.getNextValue();
            level.getNextValue();
            continue;
        }

        const auto r = ratio.getNextValue();
        const auto a = ampEnvelope.tick();
        const auto f = filterEnvelope.tick();

        auto left = readSample (sourceLeft, n, position);
        auto right = stereoSource ? readSample (sourceRight, n, position) : left;

        // The last few hundred source samples fade out so a file that ends under a long note
        // does not stop with a click.
        const auto w = std::max (96.0 * r, 256.0);
        const auto remaining = (double) (n - 1) - position;
        const auto endGain = w > remaining ? (float) juce::jlimit (0.0, 1.0, remaining / w) : 1.0f;

        if (drive > 0.001f)
        {
            const auto k = 1.0f + 6.0f * drive;
            const auto norm = 1.0f / std::tanh (k);
            left = std::tanh (k * left) * norm;
            right = std::tanh (k * right) * norm;
        }

        // The key-tracking factor changes only with the pitch, and the cutoff only when the
        // filter moves: both are recomputed only then (the pow and the filter's tangent are most
        // of a sample's cost), with exactly the values a per-sample computation gives.
        if (pitch != keyTrackedPitch || keyTracking != keyTrackedAmount)
        {
            keyTrackedPitch = pitch;
            keyTrackedAmount = keyTracking;
            keyTrackFactor = std::pow (2.0f, (float) (pitch - 60) * keyTracking / 12.0f);
        }

        auto fc = keyTrackFactor * cutoff + f * envelopeAmount * 8000.0f;
        fc = fc < 20.0f ? 20.0f : std::min (fc, maxCutoff);

        if (fc != filterCutoff)
        {
            filterCutoff = fc;
            filter.setCoefficients (fc, resonance, sampleRate);
        }

        left = filter.process (0, left);
        right = sameChannels ? left : filter.process (1, right);

        float* const channelValue[2] = { &left, &right };

        for (int c = 0; c < (sameChannels ? 1 : 2); ++c)
        {
            const auto x = *channelValue[c];
            const auto y = shelf.b0 * x + shelf.b1 * shelf.x1[c] + shelf.b2 * shelf.x2[c]
                         - shelf.a1 * shelf.y1[c] - shelf.a2 * shelf.y2[c];
            shelf.x2[c] = shelf.x1[c];
            shelf.x1[c] = x;
            shelf.y2[c] = shelf.y1[c];
            shelf.y1[c] = y;
            *channelValue[c] = y;
        }

        if (sameChannels)
            right = left;

        const auto out = level.getNextValue() * a * gain * fadeGain * endGain;

        if (outLeft != nullptr)
            outLeft[s] += out * left;

        if (outRight != nullptr)
            outRight[s] += out * right;

        position += r;
    }

    if (sameChannels)
    {
        filter.s1[1] = filter.s1[0];
        filter.s2[1] = filter.s2[0];
        shelf.x1[1] = shelf.x1[0];
        shelf.x2[1] = shelf.x2[0];
        shelf.y1[1] = shelf.y1[0];
        shelf.y2[1] = shelf.y2[0];
    }
}

} // namespace zabo
