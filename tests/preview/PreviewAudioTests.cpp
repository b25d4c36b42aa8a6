// The preview as heard: the processor renders a known line offline and the tests look at the
// audio itself (onsets, pitch, silence, the mute fade, the drum hits), then at the transport
// that the editor and a host see (play request, following, tempo, play head).

#include "PreviewRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zabo;
using zabo::test::FakePlayHead;
using zabo::test::line;
using zabo::test::note;
using zabo::test::PreviewRig;

namespace
{

/** Samples where the sound starts after at least `gap` samples of exact silence. */
std::vector<int> onsets (const std::vector<float>& x, int gap)
{
    std::vector<int> result;
    int silent = gap;

    for (int i = 0; i < (int) x.size(); ++i)
    {
        if (x[(size_t) i] != 0.0f)
        {
            if (silent >= gap)
                result.push_back (i);

            silent = 0;
        }
        else
        {
            ++silent;
        }
    }

    return result;
}

/** The fundamental of a steady periodic stretch, by normalised autocorrelation: the shortest
    lag, between 0.4 and 1.6 times the expected period, whose correlation comes within 2 % of
    the best one, refined by a parabola. 0 when nothing correlates. */
double fundamental (const float* x, int length, double rate, double expectedHz)
{
    const auto period = rate / expectedHz;
    const auto minLag = (int) (period * 0.4), maxLag = (int) (period * 1.6) + 2;
    const auto n = length - maxLag;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);

    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double xy = 0, xx = 0, yy = 0;

        for (int i = 0; i < n; ++i)
        {
            xy += (double) x[i] * x[i + lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + lag] * x[i + lag];
        }

        r[(size_t) lag] = xx > 0 && yy > 0 ? xy / std::sqrt (xx * yy) : 0.0;
    }

    double best = 0;

    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);

    if (best < 0.9)
        return 0.0;

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];

        if (b >= 0.98 * best && b >= a && b >= c)
        {
            const auto denom = a - 2 * b + c;
            const auto shift = denom != 0 ? 0.5 * (a - c) / denom : 0.0;
            return rate / (lag + shift);
        }
    }

    return 0.0;
}

double midiHz (int pitch) { return 440.0 * std::pow (2.0, (pitch - 69) / 12.0); }

} // namespace

TEST (PreviewAudio, NotesStartOnTheirTicksAndEndAfterTheirRelease)
{
    // 126 BPM, 44.1 kHz: one tick is 21.875 samples. Each note lasts a sixteenth (5250 samples),
    // then releases over 60 ms (2646 samples) into silence.
    PreviewRig rig (44100.0, 512, line (1, { note (0, 240, 36), note (960, 240, 38), note (1920, 240, 41),
                                             note (2880, 240, 43) }));
    rig.play();
    const auto out = rig.render (84000 + 21000);
    const auto found = onsets (out, 1000);
    const int expected[] = { 0, 21000, 42000, 63000, 84000 };

    ASSERT_EQ (found.size(), std::size (expected));

    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_GE (found[i], expected[i] - 1) << i;
        EXPECT_LE (found[i], expected[i] + 3) << i;

        // The last sound of the note: its note-off plus the release and the 1.5 ms fade.
        int last = found[i];

        for (int s = found[i]; s < found[i] + 15000 && s < (int) out.size(); ++s)
            if (out[(size_t) s] != 0.0f)
                last = s;

        EXPECT_NEAR (last, expected[i] + 5250 + 2646, 70) << i;
    }
}

TEST (PreviewAudio, AHeldNoteSoundsAtItsPitchAtEitherDeviceRate)
{
    const struct { double rate; int pitch; } cases[] = {
        { 44100.0, 31 }, { 44100.0, 36 }, { 44100.0, 43 }, { 44100.0, 48 },
        { 48000.0, 31 }, { 48000.0, 36 }, { 48000.0, 43 }, { 48000.0, 48 },
    };

    for (const auto& c : cases)
    {
        PreviewRig rig (c.rate, 512, line (1, { note (0, 3840, c.pitch) }));
        rig.play();
        const auto out = rig.render ((int) (c.rate * 0.6));
        const auto start = (int) (c.rate * 0.3);
        const auto hz = fundamental (out.data() + start, 8192, c.rate, midiHz (c.pitch));

        EXPECT_NEAR (hz / midiHz (c.pitch), 1.0, 0.003) << "pitch " << c.pitch << " at " << c.rate << " Hz: " << hz;
    }
}

TEST (PreviewAudio, WhatEndsASoundingNoteEndsItsSound)
{
    // A long note from beat 2 sounds; then something ends it. After the 60 ms release (and the
    // 1.5 ms fade) the output is exactly silent. With the bass at 0 and drums on, a stop cuts the
    // drums at once. After a device restart the preview runs on from tick 0, so the note only
    // comes back on beat 2.
    enum Action { stopPreview, publishEmptyLine, publishOtherLine, restartDevice };
    const struct { const char* name; Action action; bool drumsOnly; int silentAfter; } cases[] = {
        { "stop", stopPreview, false, 2646 + 70 },
        { "stop cuts the drums at once", stopPreview, true, 0 },
        { "an empty line is published", publishEmptyLine, false, 2646 + 70 },
        { "another line is published", publishOtherLine, false, 2646 + 70 },
        { "the device restarts", restartDevice, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreviewRig rig (44100.0, 512, line (1, { note (960, 2880, 36) }));

        if (c.drumsOnly)
        {
            rig.set (ParamIds::volume, 0.0f);
            rig.set (ParamIds::drumLevel, 1.0f);
            rig.proc.setDrumsEnabled (true);
        }

        rig.play();
        const auto before = rig.render (21504);     // just after the note, the kick and the clap of beat 2
        ASSERT_NE (before.back(), 0.0f);

        if (c.action == stopPreview)
            rig.proc.togglePreview();
        else if (c.action == publishEmptyLine)
            rig.proc.publishPattern (line (1, {}));
        else if (c.action == publishOtherLine)
            rig.proc.publishPattern (line (1, { note (2880, 480, 43) }));
        else
            rig.proc.prepareToPlay (44100.0, 512);

        const auto after = rig.render (20000);

        for (int i = c.silentAfter; i < (int) after.size(); ++i)
            ASSERT_EQ (after[(size_t) i], 0.0f) << "sample " << i << " after";

        EXPECT_EQ (rig.proc.isPreviewRunning(), c.action != stopPreview);
    }
}

TEST (PreviewAudio, TheSameLinePublishedAgainLeavesTheNoteSounding)
{
    // A regenerate with unchanged inputs (after applying a roll, loading a file, restoring a
    // state) publishes the same notes again: the long note from beat 2 must sound on at its full
    // level to its end, also when only the kept-note mark of a note changed.
    const Pattern heard = line (1, { note (960, 2880, 36) });
    Pattern pinned = heard;
    pinned.notes[0].pinned = true;

    for (const Pattern* again : std::initializer_list<const Pattern*> { &heard, &pinned })
    {
        PreviewRig rig (44100.0, 512, heard);
        rig.play();
        const auto before = rig.render (21504);
        const auto level = std::abs (before.back());
        ASSERT_GT (level, 0.0f);

        rig.proc.publishPattern (*again);
        const auto after = rig.render (40000);     // the note lasts until about sample 84000

        float quietest = 1.0f;

        for (size_t i = 0; i < after.size(); i += 441)
        {
            float peak = 0.0f;

            for (size_t k = i; k < std::min (after.size(), i + 441); ++k)
                peak = std::max (peak, std::abs (after[k]));

            quietest = std::min (quietest, peak);
        }

        EXPECT_GT (quietest, 0.05f) << (again == &pinned ? "pinned mark" : "identical");
    }
}

TEST (PreviewAudio, MuteFadesSmoothlyWithinFiveMilliseconds)
{
    // 48 kHz, 64-sample blocks: 5 ms is 240 samples, so the gain falls by 64/240 per block and
    // by 1/240 per sample, reaching 0 at the fourth block; unmuting climbs back the same way.
    const auto longNote = line (1, { note (0, 3840, 36) });
    PreviewRig reference (48000.0, 64, longNote), muted (48000.0, 64, longNote);
    reference.play();
    muted.play();

    const auto refOut = reference.render (28800);
    std::vector<float> out = muted.render (9600);
    muted.proc.setMuted (true);
    const auto during = muted.render (9600);
    out.insert (out.end(), during.begin(), during.end());
    muted.proc.setMuted (false);
    const auto back = muted.render (9600);
    out.insert (out.end(), back.begin(), back.end());

    for (int i = 0; i < 9600; ++i)
        ASSERT_EQ (out[(size_t) i], refOut[(size_t) i]) << i;

    for (int i = 9600 + 256; i < 19200; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;

    for (int i = 19200 + 256; i < 28800; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], refOut[(size_t) i]) << i;

    // The gain heard in the fades: never a step beyond 1/240 per sample.
    double previous = 1.0;

    for (int i = 9600; i < 9600 + 256; ++i)
    {
        if (std::abs (refOut[(size_t) i]) < 1e-3f)
            continue;

        const auto gain = (double) out[(size_t) i] / refOut[(size_t) i];
        EXPECT_LE (gain, previous + 1e-6) << i;
        EXPECT_GE (gain, previous - (1.0 / 240.0) * 2.0 - 1e-4) << i;  // two samples apart at most between kept points
        previous = gain;
    }

    previous = 0.0;

    for (int i = 19200; i < 19200 + 256; ++i)
    {
        if (std::abs (refOut[(size_t) i]) < 1e-3f)
            continue;

        const auto gain = (double) out[(size_t) i] / refOut[(size_t) i];
        EXPECT_GE (gain, previous - 1e-6) << i;
        previous = gain;
    }
}

TEST (PreviewAudio, DrumsHitOnTheirStepsAtAnySwing)
{
    // One voice at a time (the other two emptied), bass at 0, drum level 1: the output must be the
    // voice's one-shot times its gain, restarted on each of its steps. 44.1 kHz output from
    // 44.1 kHz one-shots reads every source sample exactly.
    const struct { int voice; float swing; std::vector<int> steps; float gain; } cases[] = {
        { DrumGroove::kick, 0.0f, { 0, 4, 8, 12 }, 0.9f },
        { DrumGroove::clap, 0.0f, { 4, 12 }, 0.55f },
        { DrumGroove::hat, 0.0f, { 2, 6, 10, 14 }, 0.38f },
        { DrumGroove::kick, 0.5f, { 0, 4, 8, 12 }, 0.9f },
        { DrumGroove::hat, 0.5f, { 2, 6, 10, 14 }, 0.38f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (DrumGroove::voiceName (c.voice) + " swing " + juce::String (c.swing));
        PreviewRig rig (44100.0, 512, line (1, { note (0, 240, 36) }));
        auto& groove = rig.engine.drumGroove;
        const auto oneShot = groove.voices[c.voice].samples;
        ASSERT_GT (oneShot.getNumSamples(), 1000);
        EXPECT_NEAR (oneShot.getMagnitude (0, 0, oneShot.getNumSamples()), 1.0f, 1e-6f);   // peak-normalised

        for (int v = 0; v < DrumGroove::numVoices; ++v)
            if (v != c.voice)
                groove.voices[v].samples.setSize (0, 0);

        rig.set (ParamIds::volume, 0.0f);
        rig.set (ParamIds::drumLevel, 1.0f);
        rig.set (ParamIds::swing, c.swing);
        rig.proc.setDrumsEnabled (true);
        rig.play();
        const auto out = rig.render (84000);

        float peak = 0.0f;

        for (auto v : out)
            peak = std::max (peak, std::abs (v));

        EXPECT_NEAR (peak, c.gain, 1e-5f);

        for (size_t h = 0; h < c.steps.size(); ++h)
        {
            const auto start = c.steps[h] * 5250;
            const auto next = h + 1 < c.steps.size() ? c.steps[h + 1] * 5250 : 84000;
            const auto span = std::min (next - start - 2, oneShot.getNumSamples() - 2);
            bool matched = false;

            for (int shift = -1; shift <= 1 && ! matched; ++shift)
            {
                if (start + shift < 0)
                    continue;

                float err = 0.0f;

                for (int k = 0; k < span; ++k)
                    err = std::max (err, std::abs (out[(size_t) (start + shift + k)] - c.gain * oneShot.getSample (0, k)));

                matched = err < 1e-5f;
            }

            EXPECT_TRUE (matched) << "hit on step " << c.steps[h];
        }

        // Nothing before the first hit of a voice that does not start the bar.
        if (c.steps.front() > 0)
        {
            for (int i = 0; i < c.steps.front() * 5250 - 1; ++i)
                ASSERT_EQ (out[(size_t) i], 0.0f) << i;
        }
    }
}

TEST (PreviewTransport, PlayRequestFollowsTheHostAndTheUser)
{
    // Block by block: what the host does, whether the user clicks PREVIEW, and whether the
    // preview runs after the block.
    struct Step { bool hostPlaying; bool click; bool running; };
    const struct { const char* name; bool follow; bool withPlayHead; std::vector<Step> steps; } cases[] = {
        { "following: host start and stop set the request once, the user may change it between", true, true,
          { { false, false, false }, { true, false, true }, { true, false, true }, { false, false, false },
            { false, true, true }, { false, false, true }, { true, false, true }, { true, true, false },
            { true, false, false }, { false, false, false } } },
        { "not following: only the user starts and stops", false, true,
          { { true, false, false }, { true, true, true }, { false, false, true }, { true, true, false } } },
        { "no play head: the preview runs on its own clock", true, false,
          { { false, false, false }, { false, true, true }, { false, false, true }, { false, true, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreviewRig rig (44100.0, 512, line (1, { note (0, 480, 36) }));
        FakePlayHead head;

        if (c.withPlayHead)
            rig.proc.setPlayHead (&head);

        rig.proc.setFollowProject (c.follow);

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            head.playing = c.steps[i].hostPlaying;
            head.ppq += 512.0 * 126.0 / 60.0 / 44100.0;

            if (c.steps[i].click)
                rig.proc.togglePreview();

            rig.render (512);
            EXPECT_EQ (rig.proc.isPreviewRunning(), c.steps[i].running) << "block " << i;
        }

        rig.proc.setPlayHead (nullptr);
    }
}

TEST (PreviewTransport, TempoAndPlayheadComeFromTheHostWhenItHasThem)
{
    // The host's tempo is stored as reported. Following the playing host, the preview runs at
    // that tempo whatever it is (its positions come at it); on its own clock it keeps to 20 to
    // 400 BPM. The play head after one 512-sample block from quarter note 2 of a one-bar line
    // (from tick 0 when not following).
    const struct { std::optional<double> bpm; bool follow; double storedBpm; double usedBpm; } cases[] = {
        { 90.0, true, 90.0, 90.0 }, { 500.0, true, 500.0, 500.0 }, { 19.0, true, 19.0, 19.0 },
        { 401.0, true, 401.0, 401.0 }, { std::nullopt, true, 126.0, 126.0 }, { 0.0, true, 0.0, 126.0 },
        { 500.0, false, 500.0, 126.0 }, { 90.0, false, 90.0, 90.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.bpm ? std::to_string (*c.bpm) : std::string ("no")) + " BPM" + (c.follow ? ", following" : ""));
        PreviewRig rig (44100.0, 512, line (1, { note (0, 480, 36) }));
        FakePlayHead head;
        head.bpm = c.bpm;
        head.playing = true;
        head.ppq = 2.0;
        rig.proc.setPlayHead (&head);
        rig.proc.setFollowProject (c.follow);

        if (! c.follow)
            rig.play();

        rig.render (512);

        EXPECT_EQ (rig.proc.getHostBpm(), c.storedBpm);
        EXPECT_EQ (rig.engine.previewSequencer.tempo, c.usedBpm);
        EXPECT_TRUE (rig.proc.isPreviewRunning());
        const auto expected = ((c.follow ? 1920.0 : 0.0) + 512.0 * c.usedBpm / 60.0 * 960.0 / 44100.0) / 3840.0;
        EXPECT_NEAR (rig.proc.getPlayheadFraction(), expected, 1e-6);

        // Following, the next block joins on without a relocation: the held note is not cut.
        if (c.follow)
        {
            head.ppq += 512.0 * c.usedBpm / 60.0 / 44100.0;
            rig.render (512);
            EXPECT_TRUE (rig.engine.previewSequencer.locked);
            EXPECT_NEAR (rig.proc.getPlayheadFraction(), expected + 512.0 * c.usedBpm / 60.0 * 960.0 / 44100.0 / 3840.0, 1e-6);
        }

        rig.proc.setPlayHead (nullptr);
    }
}

TEST (PreviewTransport, MuteGainMovesAFullFadeIn5Milliseconds)
{
    // muteGain after each block once muted, then once unmuted again.
    const struct { double rate; int block; std::vector<float> down; } cases[] = {
        { 48000.0, 512, { 0.0f, 0.0f } },
        { 48000.0, 64, { 1.0f - 64.0f / 240.0f, 1.0f - 128.0f / 240.0f, 1.0f - 192.0f / 240.0f, 0.0f, 0.0f } },
        { 44100.0, 100, { 1.0f - 100.0f / 220.0f, 1.0f - 200.0f / 220.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        PreviewRig rig (c.rate, c.block, line (1, { note (0, 3840, 36) }));
        rig.play();
        rig.render (c.block * 4);
        rig.proc.setMuted (true);

        for (size_t i = 0; i < c.down.size(); ++i)
        {
            rig.render (c.block);
            EXPECT_NEAR (rig.engine.muteGain, c.down[i], 1e-5f) << c.rate << "/" << c.block << " block " << i;
        }

        rig.proc.setMuted (false);
        auto previous = rig.engine.muteGain;

        for (size_t i = 0; i < c.down.size(); ++i)
        {
            rig.render (c.block);
            EXPECT_GE (rig.engine.muteGain, previous);
            previous = rig.engine.muteGain;
        }

        EXPECT_EQ (rig.engine.muteGain, 1.0f);
    }
}

TEST (PreviewAudio, RendersBassAndDrumsExactlyAsTheyAlwaysHave)
{
    // Fingerprints (FNV-1a over the bits of both channels) of eight seconds of a busy line with
    // slides, accents and swung drums, at two rates and block sizes: making the voice and the
    // groove cheaper must not change a single bit of what they render.
    const struct { double rate; int block; uint64_t expected; } cases[] = {
        { 44100.0, 512, 12782952310121990367ull },
        { 48000.0, 333, 4075870022002400291ull },
    };

    for (const auto& c : cases)
    {
        auto busy = zabo::test::everyStepLine (2);

        for (size_t i = 0; i < busy.notes.size(); ++i)
        {
            auto& n = busy.notes[i];
            n.velocity = 60 + (int) (i * 37 % 68);
            n.slide = i % 5 == 3;
            n.lengthTicks = i % 3 == 0 ? 300 : 120;     // some run legato into the next
        }

        // Prepared twice, as after a host changed its setup, so the first preparation's ramps
        // are settled and the fingerprint does not hang on how the processor was constructed.
        PreviewRig rig (c.rate, c.block, busy);
        rig.proc.prepareToPlay (c.rate, c.block);
        rig.set (ParamIds::swing, 0.4f);
        rig.set (ParamIds::sound, 2.0f);
        rig.proc.setDrumsEnabled (true);
        rig.play();

        uint64_t hash = 1469598103934665603ull;
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;

        for (int done = 0; done < (int) (c.rate * 8.0); done += c.block)
        {
            rig.proc.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < c.block; ++i)
                {
                    const auto value = buffer.getSample (ch, i);
                    uint32_t bits = 0;
                    std::memcpy (&bits, &value, sizeof (bits));
                    hash = (hash ^ bits) * 1099511628211ull;
                }
            }
        }

        EXPECT_EQ (hash, c.expected) << c.rate;
    }
}

TEST (PreviewAudio, BlocksBeforePrepareToPlaySoundAsPreparedAt44100)
{
    // Some hosts (the standalone wrapper among them) may process before preparing: the voice must
    // already be ready, with the preview's own settings, not render through unprepared state.
    const auto busy = zabo::test::everyStepLine (1);

    const auto renderBoth = [&busy] (bool prepare)
    {
        ZaboAudioProcessor proc (std::make_unique<PreviewEngine>());

        if (prepare)
            proc.prepareToPlay (44100.0, 512);

        proc.publishPattern (busy);
        proc.setPreviewRequested (true);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int b = 0; b < 200; ++b)
        {
            proc.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
        }

        return out;
    };

    const auto unprepared = renderBoth (false);
    const auto prepared = renderBoth (true);

    ASSERT_EQ (unprepared.size(), prepared.size());
    EXPECT_GT (*std::max_element (prepared.begin(), prepared.end()), 0.1f);

    // Equal but for the first 12 ms of the first note, where a freshly prepared voice still
    // ramps its sustain level in (a fraction of a percent).
    for (size_t i = 0; i < prepared.size(); ++i)
        ASSERT_NEAR (unprepared[i], prepared[i], 0.003f) << "sample " << i % 512 << " of block " << i / 1024;
}
