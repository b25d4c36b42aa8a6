// The bass voice on synthetic sounds: pitch ratio, glide, the fade between notes, accent,
// release and the fade at the end of a file.

#include "preview/BassVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zabo;

namespace
{

BassSample constantSample (int length, double rate = 44100.0, float value = 0.5f)
{
    BassSample s;
    s.samples.setSize (1, length);
    s.samples.clear();

    for (int i = 0; i < length; ++i)
        s.samples.setSample (0, i, value);

    s.sampleRate = rate;
    s.rootNote = 36;
    return s;
}

struct VoiceRig
{
    explicit VoiceRig (const BassSample& sound, double rate = 44100.0)
    {
        voice.prepare (rate);
        voice.applyPreviewSettings();
        voice.setGain (1.0f);
        voice.setSample (&sound);
    }

    /** Renders n samples and returns them (left channel). */
    std::vector<float> render (int n)
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        voice.render (buffer, 0, n);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
    }

    BassVoice voice;
};

} // namespace

TEST (BassVoice, PitchRatioShiftsTheRootByTheNoteAndTheRateRatio)
{
    const struct { double fileRate, deviceRate; int pitch; double expected; } cases[] = {
        { 44100.0, 48000.0, 48, 1.8375 },
        { 44100.0, 44100.0, 36, 1.0 },
        { 44100.0, 44100.0, 43, std::pow (2.0, 7.0 / 12.0) },
        { 48000.0, 44100.0, 24, 0.5 * 48000.0 / 44100.0 },
    };

    for (const auto& c : cases)
    {
        const auto sound = constantSample (16, c.fileRate);
        VoiceRig rig (sound, c.deviceRate);
        EXPECT_NEAR (rig.voice.pitchRatio (c.pitch), c.expected, 1e-12) << c.pitch << " at " << c.deviceRate;
    }

    BassVoice silent;
    silent.prepare (48000.0);
    EXPECT_EQ (silent.pitchRatio (60), 1.0);
}

TEST (BassVoice, SlideGlidesLinearlyOverTheGlideTimeWithoutRestarting)
{
    const auto sound = constantSample (100000);
    VoiceRig rig (sound);
    const auto target = std::pow (2.0, 7.0 / 12.0);

    rig.voice.noteOn (36, 0.8f, false, false);
    rig.render (1000);
    const auto positionBefore = rig.voice.getPosition();

    rig.voice.noteOn (43, 0.8f, true, false);
    rig.render (992);       // half of floor (44100 * 0.045) = 1984 samples
    EXPECT_NEAR (rig.voice.getCurrentRatio(), 1.0 + (target - 1.0) * 0.5, 1e-9);
    rig.render (992);
    EXPECT_NEAR (rig.voice.getCurrentRatio(), target, 1e-12);
    EXPECT_GT (rig.voice.getPosition(), positionBefore + 1984.0);    // the sample played on
    EXPECT_EQ (rig.voice.getPitch(), 43);
}

TEST (BassVoice, ANewNoteFadesTheSoundingOneOutFirstAndANoteOffDropsIt)
{
    const auto sound = constantSample (100000);

    {
        VoiceRig rig (sound);
        rig.voice.noteOn (36, 0.8f, false, false);
        rig.render (1000);
        rig.voice.noteOn (40, 0.8f, false, false);
        rig.render (66);    // 1.5 ms at 44.1 kHz is 66.15 samples: still fading out
        EXPECT_EQ (rig.voice.getPitch(), 36);
        rig.render (1);
        EXPECT_EQ (rig.voice.getPitch(), 40);
        EXPECT_LT (rig.voice.getPosition(), 2.0);   // the new note starts from the file's start
    }
    {
        VoiceRig rig (sound);
        rig.voice.noteOn (36, 0.8f, false, false);
        rig.render (1000);
        rig.voice.noteOn (40, 0.8f, false, false);
        rig.render (30);
        rig.voice.noteOff();
        const auto tail = rig.render (2646 + 100);  // the 60 ms release and a little more
        EXPECT_EQ (rig.voice.getPitch(), 36);
        EXPECT_FALSE (rig.voice.isSounding());
        EXPECT_EQ (tail.back(), 0.0f);
    }
}

TEST (BassVoice, AccentPlaysAQuarterLouder)
{
    const auto sound = constantSample (1000);
    const struct { float velocity; bool accent; float level; } cases[] = {
        { 0.9f, true, 1.125f }, { 0.8f, false, 0.8f }, { 1.0f, true, 1.25f },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (sound);
        rig.voice.noteOn (36, c.velocity, false, c.accent);
        EXPECT_FLOAT_EQ (rig.voice.getCurrentLevel(), c.level);
    }
}

TEST (BassVoice, ReleaseFallsAlongThe2Point4PowerCurve)
{
    const auto sound = constantSample (100000);
    VoiceRig rig (sound);
    rig.voice.noteOn (36, 1.0f, false, false);
    const auto held = rig.render (5000).back();
    ASSERT_GT (held, 0.4f);

    rig.voice.noteOff();
    const auto release = rig.render (1323);     // half of 60 ms
    EXPECT_NEAR (release.back() / held, std::pow (0.5, 2.4), 0.002);
}

TEST (BassVoice, TheLastSamplesOfTheFileFadeOutLinearly)
{
    // 10000 source samples at ratio 1.0: the last 256 fade out; the voice then stays silent.
    const auto sound = constantSample (10000);
    VoiceRig rig (sound);
    rig.voice.noteOn (36, 1.0f, false, false);
    const auto out = rig.render (12000);
    const auto full = out[9000];

    EXPECT_NEAR (out[9999 - 256 - 8] / full, 1.0f, 0.01f);
    EXPECT_NEAR (out[9999 - 128] / full, 0.5f, 0.02f);
    EXPECT_NEAR (out[9999 - 64] / full, 0.25f, 0.02f);

    for (int i = 10000; i < 12000; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;

    EXPECT_TRUE (rig.voice.isSounding());   // still sounding until the note is released
}

namespace
{

/** A stereo sound with some movement in it, so every stage of the voice shows in the output. */
BassSample movingStereoSample (int length)
{
    BassSample s;
    s.samples.setSize (2, length);

    for (int i = 0; i < length; ++i)
    {
        s.samples.setSample (0, i, (float) std::sin (i * 0.031) * 0.6f);
        s.samples.setSample (1, i, (float) std::sin (i * 0.017 + 1.0) * 0.5f);
    }

    s.sampleRate = 44100.0;
    s.rootNote = 36;
    return s;
}

/** FNV-1a over the bit patterns of both output channels of a scripted performance: notes,
    a slide, a note cut by the next, releases, in runs of odd lengths. */
uint64_t renderFingerprint (BassVoice& voice)
{
    juce::AudioBuffer<float> buffer (2, 48000);
    buffer.clear();

    const struct { int at; int pitch; float velocity; bool slide; bool accent; bool off; } script[] = {
        { 0, 36, 0.8f, false, false, false },     { 3001, 43, 0.9f, true, true, false },
        { 7777, 0, 0.0f, false, false, true },    { 9000, 48, 0.5f, false, false, false },
        { 9500, 31, 1.0f, false, true, false },   { 20011, 55, 0.7f, true, false, false },
        { 30000, 0, 0.0f, false, false, true },   { 30100, 24, 0.6f, false, false, false },
        { 41234, 0, 0.0f, false, false, true },
    };

    int cursor = 0;

    for (const auto& e : script)
    {
        voice.render (buffer, cursor, e.at - cursor);
        cursor = e.at;

        if (e.off)
            voice.noteOff();
        else
            voice.noteOn (e.pitch, e.velocity, e.slide, e.accent);
    }

    voice.render (buffer, cursor, buffer.getNumSamples() - cursor);

    uint64_t hash = 1469598103934665603ull;

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            uint32_t bits = 0;
            const auto value = buffer.getSample (c, i);
            std::memcpy (&bits, &value, sizeof (bits));

            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }

    return hash;
}

} // namespace

TEST (BassVoice, RendersExactlyAsItAlwaysHas)
{
    // Fingerprints of the output with the preview's fixed settings and with a moving, key-tracked,
    // driven filter and a shelf, at two rates: caching the filter's coefficients must not change
    // a single bit of it.
    const auto stereo = movingStereoSample (60000);
    auto mono = stereo;
    mono.samples.setSize (1, mono.samples.getNumSamples(), true);

    const struct { double rate; bool moving; bool oneChannel; uint64_t expected; } cases[] = {
        { 44100.0, false, false, 18329503617943945294ull },
        { 48000.0, false, false, 16371446981921488827ull },
        { 44100.0, true,  false, 11721259911470633796ull },
        { 48000.0, true,  false, 2868277448441375408ull },
        { 44100.0, false, true,  9792159814668109871ull },
        { 44100.0, true,  true,  17462076780781584807ull },
    };

    for (const auto& c : cases)
    {
        // Prepared twice, as after a host changed its setup: the first preparation's ramps are
        // then settled, so the fingerprint does not hang on how the voice was constructed.
        BassVoice voice;
        voice.prepare (44100.0);
        voice.prepare (c.rate);
        voice.applyPreviewSettings();
        voice.setGain (1.0f);

        if (c.moving)
        {
            voice.setFilter (900.0f, 0.4f, 0.6f, 0.5f);
            voice.setFilterEnvelope (5.0f, 300.0f, 0.3f, 80.0f);
            voice.setDrive (0.3f);
            voice.setEq (4.0f);
        }

        voice.setSample (c.oneChannel ? &mono : &stereo);
        EXPECT_EQ (renderFingerprint (voice), c.expected) << c.rate << (c.moving ? " moving" : " preview")
                                                          << (c.oneChannel ? ", one channel" : "");
    }
}
