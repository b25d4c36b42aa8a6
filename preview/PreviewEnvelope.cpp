/*
 * Turns stage times into per-sample phase steps and starts or releases the envelope, which tick
 * then advances sample by sample. Call setSampleRate before applySettings, since the rates are
 * derived from sampleRate.
 */
#include "preview/PreviewEnvelope.h"

#include <algorithm>
#include <cmath>

namespace zabo
{

void PreviewEnvelope::setSampleRate (double newRate)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    // The heard sustain level glides over 12 ms so a change of sustain never clicks.
    sustainLevel.reset ((int) std::floor (sampleRate * 0.012));
}

void PreviewEnvelope::applySettings (const EnvelopeSettings& settings, bool includeCurve)
{
    attack = settings.attack;
    decay = settings.decay;
    sustain = settings.sustain;
    releaseTime = settings.release;

    if (includeCurve)
        curve = settings.curve;

    sustainLevel.setTargetValue (sustain);
    setParameters();
}

void PreviewEnvelope::setParameters()
{
    const auto rateFor = [this] (float seconds)
    {
        // For example, 0.1 s at 44100 Hz gives a step of about 0.0000227, so the stage spans 4410
        // samples.
        return seconds > 0.0f ? (float) (1.0 / ((double) seconds * sampleRate)) : 1.0f;
    };

    attackRate = rateFor (attack);
    decayRate = rateFor (decay);
    releaseRate = rateFor (releaseTime);
    // The curve is clamped, so the exponent runs from 0.25 to 4.
    decayExponent = std::pow (4.0f, juce::jlimit (-1.0f, 1.0f, curve));
}

void PreviewEnvelope::trigger() noexcept
{
    phase = 0.0f;
    output = 0.0f;
    state = attackStage;
}

void PreviewEnvelope::release() noexcept
{
    if (state == idle)
        return;

    // The release falls from the current output, even mid-attack.
    releaseStart = output;
    phase = 0.0f;
    state = releaseStage;
}

} // namespace zabo
