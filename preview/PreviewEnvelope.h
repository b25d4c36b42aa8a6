#pragma once

// The preview voice's envelope generator: attack, decay with a shaped curve, sustain, and a
// release that falls along a 2.4 power curve.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace zabo
{

/** Stage times in seconds, the sustain level and the decay curve of one envelope. */
struct EnvelopeSettings
{
    float attack  = 0.001f;
    float decay   = 0.1f;
    float sustain = 1.0f;
    float release = 0.1f;
    float curve   = 0.0f;   // -1..1: the decay follows phase^(4^curve)
};

class PreviewEnvelope
{
public:
    enum State : int32_t { idle = 0, attackStage = 1, decayStage = 2, sustainStage = 3, releaseStage = 4 };

    /** Takes the rate; the sustain ramp becomes 12 ms long and jumps to its target. */
    void setSampleRate (double newRate);

    /** Copies the settings, ramps the heard sustain to the new level and recomputes the rates. */
    void applySettings (const EnvelopeSettings& settings, bool includeCurve = true);

    /** Recomputes the per-sample phase increments from the stage times (a stage of 0 s takes one sample). */
    void setParameters();

    /** Restarts from silence in the attack stage. */
    void trigger() noexcept;

    /** Starts the release from the current output, unless idle. */
    void release() noexcept;

    /** Goes idle at once, with output 0. */
    void silence() noexcept { state = idle; phase = 0.0f; output = 0.0f; }

    /** Advances one sample and returns the new output. */
    float tick() noexcept;

    bool isIdle() const noexcept { return state == idle; }

    int32_t state = idle;
    float attack = 0.001f, decay = 0.1f;
    float sustain = 1.0f;
    float releaseTime = 0.1f;
    float curve = 0.0f;
    double sampleRate = 44100.0;
    float phase = 0.0f;
    float attackRate = 1.0f, decayRate = 1.0f, releaseRate = 1.0f;
    float decayExponent = 1.0f;
    float output = 0.0f;
    float releaseStart = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> sustainLevel;
};

// In the header so the voice's per-sample loop can inline it.
inline float PreviewEnvelope::tick() noexcept
{
    switch (state)
    {
        case attackStage:
            phase += attackRate;

            if (phase >= 1.0f)
            {
                state = decayStage;
                phase = 0.0f;
                output = 1.0f;
            }
            else
            {
                output = phase;
            }
            break;

        case decayStage:
        {
            phase += decayRate;
            const auto s = sustainLevel.getNextValue();

            if (phase >= 1.0f)
            {
                state = sustainStage;
                output = s;
            }
            else
            {
                const auto p = juce::jlimit (0.0f, 1.0f, phase);
                // pow (p, 1) is p exactly; skipping the call keeps the common straight decay cheap.
                const auto shaped = decayExponent == 1.0f ? p : std::pow (p, decayExponent);
                output = 1.0f - shaped * (1.0f - s);
            }
            break;
        }

        case sustainStage:
            output = sustainLevel.getNextValue();
            break;

        case releaseStage:
            phase += releaseRate;

            if (phase >= 1.0f)
            {
                state = idle;
                output = 0.0f;
            }
            else
            {
                output = std::pow (1.0f - juce::jlimit (0.0f, 1.0f, phase), 2.4f) * releaseStart;
            }
            break;

        default:
            output = 0.0f;
            break;
    }

    return output;
}

} // namespace zabo
