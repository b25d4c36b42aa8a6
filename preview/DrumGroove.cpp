/*
 * Plays a three-voice drum groove from one-shot samples. hasHit reads a fixed one-bar table of
 * sixteen steps, and trigger rewinds a voice to position 0. render adds every voice with a
 * position of 0 or more into the buffer, stepping through the source at sourceRate / sampleRate
 * with linear interpolation. A voice stops (position -1) once it passes its end. loadSample
 * decodes and peak-normalises each one-shot, using the file name that resourceNameFor matched to
 * the voice. prepare sets the rate and silences all voices.
 */
#include "preview/DrumGroove.h"

#include "processor/SoundCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace zabo
{

namespace
{
    // One bar of sixteenths per voice: kick on the beats, clap on 2 and 4, hat on the off-beats.
    constexpr bool stepPatterns[DrumGroove::numVoices][16] = {
        { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 },
        { 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 },
        { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 },
    };

    // Keeps only the listed files that the catalogue holds, sorts them, then gives each voice the
    // first remaining name that contains its voice name; a voice with no match keeps an empty
    // name.
    std::array<juce::String, DrumGroove::numVoices> matchVoicesToFiles()
    {
        juce::StringArray candidates;

        for (const auto* fileName : { "KRVCLAP909.wav", "KRVHATK909.wav", "KRVKICK909.wav" })
        {
            int size = 0;

            if (SoundCatalogue::getResourceByFileName (fileName, size) != nullptr)
                candidates.add (fileName);
        }

        candidates.sort (true);

        std::array<juce::String, DrumGroove::numVoices> names;

        for (int v = 0; v < DrumGroove::numVoices; ++v)
        {
            const auto voice = DrumGroove::voiceName (v);

            for (int i = 0; i < candidates.size(); ++i)
            {
                if (candidates[i].contains (voice))
                {
                    names[(size_t) v] = candidates[i];
                    // Removing the match means no file can serve two voices; the break is needed
                    // because index i is stale after the removal.
                    candidates.remove (i);
                    break;
                }
            }
        }

        return names;
    }
}

bool DrumGroove::hasHit (int voice, int step) noexcept
{
    if (voice < 0 || voice >= numVoices || step < 0 || step > 15)
        return false;

    return stepPatterns[voice][step];
}

void DrumGroove::trigger (int voice) noexcept
{
    // A voice without a loaded sound keeps a negative position, so render keeps skipping it.
    if (voice < 0 || voice >= numVoices || voices[voice].samples.getNumSamples() == 0)
        return;

    voices[voice].position = 0.0;
}

void DrumGroove::stopAll() noexcept
{
    for (auto& v : voices)
        v.position = -1.0;
}

void DrumGroove::prepare (double newSampleRate) noexcept
{
    // render divides by this rate, so zero or a negative value falls back to 44.1 kHz.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    stopAll();
}

bool DrumGroove::isPlaying (int voice) const noexcept
{
    return voice >= 0 && voice < numVoices && voices[voice].position >= 0.0;
}

void DrumGroove::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const auto outChannels = buffer.getNumChannels();

    for (auto& v : voices)
    {
        const auto len = v.samples.getNumSamples();

        if (v.position < 0.0 || len == 0 || v.samples.getNumChannels() == 0)
            continue;

        // Source samples per output sample: a 48 kHz one-shot on a 44.1 kHz device gives 48000 /
        // 44100 ≈ 1.088.
        const auto step = v.sourceRate / sampleRate;

        // With the level at zero, nothing is added to the buffer, but the position still advances
        // by the whole run.
        if (level <= 0.0f)
        {
            // Switched off: the hit runs on silently, so it is over when the drums come back.
            v.position += step * numSamples;

            if (v.position >= len)
                v.position = -1.0;

            continue;
        }

        const auto g = level * v.gain;
        const auto lastChannel = v.samples.getNumChannels() - 1;

        // The buffer's pointers are taken once per run rather than per sample. A one-shot of one
        // channel (all of ours) is read once per sample and added to every output channel; one
        // of several channels goes channel by channel, every channel walking the same positions.
        // (Without output channels the position still walks the run, as it would with them.)
        auto position = v.position;

        const auto readAt = [len] (const float* src, double at) noexcept
        {
            // The loops only read while at < len and positions are never negative, so src[i] is in
            // range; at 10.25 this gives 0.75·src[10] + 0.25·src[11].
            const auto i = (int) at;
            const auto frac = (float) (at - i);
            const auto next = i + 1 < len ? src[i + 1] : 0.0f;     // the last sample leads into silence
            return src[i] + (next - src[i]) * frac;
        };

        constexpr int maxSharedOutputs = 8;

        // The fixed outs array holds at most 8 pointers, so a wider buffer takes the per-channel
        // path even for a mono sound.
        if (lastChannel == 0 && outChannels <= maxSharedOutputs)
        {
            const auto* src = v.samples.getReadPointer (0);
            float* outs[maxSharedOutputs] {};

            for (int c = 0; c < outChannels; ++c)
                outs[c] = buffer.getWritePointer (c);

            for (int s = startSample; s < startSample + numSamples && position < len; ++s)
            {
                const auto value = g * readAt (src, position);

                for (int c = 0; c < outChannels; ++c)
                    outs[c][s] += value;

                position += step;
            }
        }
        else
        {
            // This runs at least once even with no output channels. Each channel restarts from
            // v.position and walks the same steps, so the final position is the same whichever
            // channel ends the loop.
            for (int c = 0; c < std::max (outChannels, 1); ++c)
            {
                const auto* src = v.samples.getReadPointer (std::min (c, lastChannel));
                auto* out = c < outChannels ? buffer.getWritePointer (c) : nullptr;
                position = v.position;

                for (int s = startSample; s < startSample + numSamples && position < len; ++s)
                {
                    if (out != nullptr)
                        out[s] += g * readAt (src, position);

                    position += step;
                }
            }
        }

        v.position = position;

        if (v.position >= len)
            v.position = -1.0;
    }
}

juce::String DrumGroove::voiceName (int voice)
{
    switch (voice)
    {
        case kick: return "KICK";
        case clap: return "CLAP";
        case hat:  return "HAT";
        default:   return {};
    }
}

juce::String DrumGroove::resourceNameFor (int voice)
{
    // A function-local static, so the name matching runs once and all later calls share its
    // result.
    static const auto names = matchVoicesToFiles();     // built once, safely against concurrent first use
    return voice >= 0 && voice < numVoices ? names[(size_t) voice] : juce::String();
}

bool DrumGroove::loadSample (int voice, const void* data, int size, juce::AudioFormatManager& formatManager)
{
    if (voice < 0 || voice >= numVoices || data == nullptr || size <= 0)
        return false;

    auto stream = std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (std::move (stream)));

    // Rejects an empty file and any length that cannot be held in the int the buffer uses.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    const auto length = (int) reader->lengthInSamples;
    // Forces at least one channel even if the reader reports none.
    juce::AudioBuffer<float> buffer (reader->numChannels > 0 ? (int) reader->numChannels : 1, length);
    buffer.clear();
    reader->read (&buffer, 0, length, 0, true, true);

    float peak = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, length));

    // Every one-shot peaks at full scale, so the fixed voice gains set the balance.
    if (peak > 0.0001f)
        buffer.applyGain (1.0f / peak);

    auto& slot = voices[voice];
    slot.samples = std::move (buffer);
    slot.sourceRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    // A freshly loaded sound stays silent until the next trigger.
    slot.position = -1.0;
    return true;
}

} // namespace zabo
