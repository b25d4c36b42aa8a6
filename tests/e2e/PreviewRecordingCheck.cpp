// Checks a recording of the standalone program's JACK output against the line the program showed.
//
//   zabo_preview_recording_check <settings file> <wav file> <marker file> <period in frames>
//
// The settings file is the one the standalone wrapper saved when its window was closed: its
// "filterState" is restored into a processor of this build, whose line is the line the program
// showed. The marker file (from zabo_jack_recorder) holds the frames at which the test script took
// its steps, in this order:
//   0 start the preview (drums off)    1 stop it       2 switch the drums on
//   3 start the preview again          4 stop it       5 the end of the recording
//
// What is checked, with the figures printed:
//   - silence before the first start, and after each stop a silence longer than a pass of the
//     line, which a line still playing never has (its rests are shorter), until the next start or
//     the end. How long the sound went on after each stop key is printed, not judged: a busy
//     machine may take a second or more to bring a key to the program, and the test script waits
//     for the sound to stop within a generous limit;
//   - the bass onsets of the first run against the line's note starts at 126 BPM: every note that
//     starts afresh (a slide glides without a new onset) starts within a few milliseconds of its
//     place and no sound starts anywhere else. An onset is where the output leaves exact silence:
//     the voice is silent before a note that follows a rest and passes through exactly zero at the
//     end of its 1.5 ms fade-out before a note that follows another one;
//   - the fundamental of the longest held note against its pitch;
//   - the drums of the second run: the second run minus the first (both start at tick 0 at the
//     start of a server period, so the bass cancels) holds a hit at every kick, clap and hat step.

#include "processor/SoundCatalogue.h"
#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "SavedStandaloneState.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    constexpr double bpm = 126.0;
    constexpr double onsetToleranceMs = 3.0;
    constexpr double matchWindowMs = 15.0;
    constexpr double pitchToleranceCents = 15.0;

    int failures = 0;

    void fail (const juce::String& message)
    {
        std::printf ("FAIL: %s\n", message.toRawUTF8());
        ++failures;
    }

    struct Recording
    {
        std::vector<float> left, right;
        double sampleRate = 0.0;

        int64_t size() const { return (int64_t) left.size(); }
        bool silentAt (int64_t i) const { return left[(size_t) i] == 0.0f && right[(size_t) i] == 0.0f; }
    };

    bool readRecording (const juce::File& file, Recording& rec)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples < 1)
            return false;

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        rec.sampleRate = reader->sampleRate;
        rec.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        const auto* r = buffer.getReadPointer (juce::jmin (1, buffer.getNumChannels() - 1));
        rec.right.assign (r, r + buffer.getNumSamples());
        return true;
    }

    // The line the program showed: its saved state restored into a processor of this build.
    bool readLine (const juce::File& settingsFile, zabo::Pattern& line, bool& drumsSaved, float& drumLevel)
    {
        juce::MemoryBlock chunk;

        if (! readSavedStandaloneState (settingsFile, chunk))
            return false;

        zabo::ZaboAudioProcessor processor;
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        line = processor.getCurrentPattern();
        drumsSaved = processor.areDrumsEnabled();
        drumLevel = juce::jlimit (0.0f, 1.0f, processor.apvts.getRawParameterValue (zabo::ParamIds::drumLevel)->load());
        std::printf ("line: seed %d, %d bar(s), %d notes\n", line.seed, line.bars, (int) line.notes.size());
        return true;
    }

    struct ExpectedOnset
    {
        double frame;       // from the start of the line
        int note;
    };

    // Every note whose note-on starts the voice afresh. A slide onto a note that is still held
    // glides into it without a new onset; a slide after a rest plays as a new note.
    std::vector<ExpectedOnset> onsetsOfOnePass (const zabo::Pattern& line, double framesPerTick)
    {
        std::vector<ExpectedOnset> onsets;
        const auto& notes = line.notes;

        for (size_t k = 0; k < notes.size(); ++k)
        {
            const bool held = k > 0 && notes[k - 1].startTick + notes[k - 1].lengthTicks > notes[k].startTick;

            if (! (notes[k].slide && held))
                onsets.push_back ({ notes[k].startTick * framesPerTick, (int) k });
        }

        return onsets;
    }

    // Frames at which the output leaves exact silence, within [from, to).
    std::vector<int64_t> detectOnsets (const Recording& rec, int64_t from, int64_t to)
    {
        std::vector<int64_t> onsets;

        for (auto i = std::max<int64_t> (from, 1); i < std::min (to, rec.size()); ++i)
            if (rec.silentAt (i - 1) && ! rec.silentAt (i))
                onsets.push_back (i);

        return onsets;
    }

    int64_t firstSound (const Recording& rec, int64_t from, int64_t to)
    {
        for (auto i = from; i < std::min (to, rec.size()); ++i)
            if (! rec.silentAt (i))
                return i;

        return -1;
    }

    void checkSilence (const Recording& rec, int64_t from, int64_t to, const char* what)
    {
        int64_t loud = 0;
        float peak = 0.0f;

        for (auto i = std::max<int64_t> (from, 0); i < std::min (to, rec.size()); ++i)
            if (! rec.silentAt (i))
            {
                ++loud;
                peak = std::max ({ peak, std::abs (rec.left[(size_t) i]), std::abs (rec.right[(size_t) i]) });
            }

        std::printf ("silence %s: %lld frames checked, %lld not silent (peak %g)\n", what,
                     (long long) std::max<int64_t> (0, std::min (to, rec.size()) - from), (long long) loud, (double) peak);

        if (loud > 0)
            fail (juce::String ("sound ") + what);
    }

    // The embedded kick one-shot as the drum groove plays it: peak-normalised to full scale.
    std::vector<float> readKick()
    {
        int size = 0;
        const auto* data = zabo::SoundCatalogue::getResourceByFileName ("KRVKICK909.wav", size);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (data != nullptr
            ? formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false))
            : nullptr);

        if (reader == nullptr || reader->lengthInSamples < 1 || reader->sampleRate != 44100.0)
            return {};

        juce::AudioBuffer<float> buffer ((int) juce::jmax (1u, reader->numChannels), (int) reader->lengthInSamples);
        buffer.clear();
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        float peak = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

        if (peak > 0.0001f)
            buffer.applyGain (1.0f / peak);

        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }

    // The fundamental of x by the YIN method (cumulative mean normalised difference), between
    // 27 Hz and 1 kHz; 0 when no period is found.
    double fundamental (const float* x, int count, double sampleRate)
    {
        const int minLag = (int) (sampleRate / 1000.0);
        const int maxLag = (int) (sampleRate / 27.0);
        const int width = count - maxLag - 1;

        if (width < 256)
            return 0.0;

        std::vector<double> d ((size_t) maxLag + 2, 0.0);

        for (int lag = 1; lag <= maxLag + 1; ++lag)
        {
            double sum = 0.0;

            for (int j = 0; j < width; ++j)
            {
                const double diff = (double) x[j] - (double) x[j + lag];
                sum += diff * diff;
            }

            d[(size_t) lag] = sum;
        }

        std::vector<double> cmnd (d.size(), 1.0);
        double running = 0.0;

        for (size_t lag = 1; lag < d.size(); ++lag)
        {
            running += d[lag];
            cmnd[lag] = running > 0.0 ? d[lag] * (double) lag / running : 1.0;
        }

        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            if (cmnd[(size_t) lag] < 0.15)
            {
                while (lag < maxLag && cmnd[(size_t) lag + 1] < cmnd[(size_t) lag])
                    ++lag;

                const double a = cmnd[(size_t) lag - 1], b = cmnd[(size_t) lag], c = cmnd[(size_t) lag + 1];
                const double denominator = a - 2.0 * b + c;
                const double shift = std::abs (denominator) > 1e-12 ? 0.5 * (a - c) / denominator : 0.0;
                return sampleRate / ((double) lag + shift);
            }
        }

        return 0.0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s <settings file> <wav file> <marker file> <period>\n", argv[0]);
        return 2;
    }

    zabo::Pattern line;
    bool drumsSaved = false;
    float drumLevel = 0.0f;

    if (! readLine (juce::File (argv[1]), line, drumsSaved, drumLevel))
    {
        std::printf ("FAIL: no saved state in %s\n", argv[1]);
        return 1;
    }

    Recording rec;

    if (! readRecording (juce::File (argv[2]), rec))
    {
        std::printf ("FAIL: cannot read the recording %s\n", argv[2]);
        return 1;
    }

    std::vector<int64_t> markers;
    int xruns = -1;
    {
        juce::StringArray lines;
        lines.addLines (juce::File (argv[3]).loadFileAsString());

        for (auto& l : lines)
        {
            if (l.startsWith ("xruns "))
                xruns = l.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            else if (l.startsWith ("marker "))
                markers.push_back (l.fromFirstOccurrenceOf (" ", false, false).getLargeIntValue());
        }
    }

    const int period = juce::String (argv[4]).getIntValue();
    const double sr = rec.sampleRate;
    std::printf ("recording: %lld frames at %g Hz (%.2f s), period %d, %d xrun(s) reported\n",
                 (long long) rec.size(), sr, (double) rec.size() / sr, period, xruns);

    if (markers.size() != 6 || period < 1 || line.notes.empty())
    {
        std::printf ("FAIL: %d markers (6 expected), an empty line or no period\n", (int) markers.size());
        return 1;
    }

    if (! drumsSaved)
        fail ("the saved state has the drums off, though DRUMS was clicked");

    const double framesPerTick = sr * 60.0 / (bpm * zabo::ticksPerQuarter);
    const double loopFrames = line.lengthTicks * framesPerTick;
    const auto ms = [sr] (double frames) { return frames * 1000.0 / sr; };

    // How long the sound went on after each stop key (the key's way to the program, the rest of
    // the block, the bass's 60 ms release; the drums stop at once), and the silence after it up to
    // the next step: longer than a pass of the line, so that the preview stopped rather than
    // resting between two notes of a line still playing.
    int64_t soundEnd[2] {};

    for (int run = 0; run < 2; ++run)
    {
        const auto stop = markers[run == 0 ? 1 : 4], next = std::min (markers[run == 0 ? 2 : 5], rec.size());
        soundEnd[run] = stop;

        for (auto i = stop; i < next; ++i)
            if (! rec.silentAt (i))
                soundEnd[run] = i + 1;

        std::printf ("stop %d: the sound ended %.1f ms after the key was sent, then %.2f s of silence (a pass is %.2f s)\n",
                     run + 1, ms ((double) (soundEnd[run] - stop)), (double) (next - soundEnd[run]) / sr, loopFrames / sr);

        if ((double) (next - soundEnd[run]) < loopFrames)
            fail (juce::String ("the silence after stop ") + juce::String (run + 1)
                  + " is shorter than a pass of the line: a rest of a line still playing looks the same");
    }

    checkSilence (rec, 0, markers[0], "before the preview starts");
    checkSilence (rec, soundEnd[0], markers[3], "from the first stop to the second start");

    // Run 1, bass only. The preview starts at tick 0 at the first frame of a server period, so
    // the line's start is the first sound minus the first note's place, snapped to a period.
    const auto passOnsets = onsetsOfOnePass (line, framesPerTick);
    const auto first1 = firstSound (rec, markers[0], markers[1]);

    if (first1 < 0)
    {
        fail ("no sound after the first start");
        return 1;
    }

    const auto detected = detectOnsets (rec, markers[0], markers[1]);
    const double window = sr * matchWindowMs / 1000.0;

    // The note starts of every pass that began before the stop, for a line starting at start.
    std::vector<double> expected;
    std::vector<int> expectedNote;
    const auto expectOnsets = [&] (int64_t start)
    {
        expected.clear();
        expectedNote.clear();

        for (int pass = 0; (double) start + pass * loopFrames < (double) markers[1]; ++pass)
            for (auto& o : passOnsets)
            {
                const double frame = (double) start + pass * loopFrames + o.frame;

                if (frame < (double) markers[1] - window)
                {
                    expected.push_back (frame);
                    expectedNote.push_back (o.note);
                }
            }
    };

    // Should the server have lost the first sounding period, the first sound comes a period late:
    // of the period starts next to the first guess, take the one that most note starts agree with.
    const double rawStart1 = (double) first1 - passOnsets.front().frame;
    int64_t start1 = 0;
    int mostAgreeing = -1;

    for (int shift : { 0, -1, 1, -2, 2, -3, 3 })
    {
        const auto candidate = ((int64_t) std::llround (rawStart1 / period) + shift) * period;
        expectOnsets (candidate);
        int agreeing = 0;

        for (auto e : expected)
            for (auto d : detected)
                if (std::abs ((double) d - e) <= sr * onsetToleranceMs / 1000.0)
                {
                    ++agreeing;
                    break;
                }

        if (agreeing > mostAgreeing)
        {
            mostAgreeing = agreeing;
            start1 = candidate;
        }
    }

    expectOnsets (start1);
    std::printf ("run 1: preview started %.1f ms after the key was sent; line start %lld (first sound %.2f ms after it)\n",
                 ms ((double) start1 - (double) markers[0]), (long long) start1, ms ((double) first1 - (double) start1 - passOnsets.front().frame));

    std::vector<bool> used (detected.size(), false);
    double worst = 0.0, sum = 0.0;
    int matched = 0;
    std::vector<double> afterRestErrors, afterNoteErrors;    // from silence; through the 1.5 ms fade

    for (size_t e = 0; e < expected.size(); ++e)
    {
        int best = -1;

        for (size_t d = 0; d < detected.size(); ++d)
            if (! used[d] && std::abs ((double) detected[d] - expected[e]) <= window
                && (best < 0 || std::abs ((double) detected[d] - expected[e]) < std::abs ((double) detected[(size_t) best] - expected[e])))
                best = (int) d;

        if (best < 0)
        {
            fail (juce::String ("no onset for note ") + juce::String (expectedNote[e]) + " at frame " + juce::String (expected[e], 1));
            continue;
        }

        used[(size_t) best] = true;
        const double error = ms ((double) detected[(size_t) best] - expected[e]);
        const bool afterRest = detected[(size_t) best] >= 2 && rec.silentAt (detected[(size_t) best] - 2);
        auto& kind = afterRest ? afterRestErrors : afterNoteErrors;
        kind.push_back (error);
        worst = std::max (worst, std::abs (error));
        sum += std::abs (error);
        ++matched;

        if (std::abs (error) > onsetToleranceMs)
            fail (juce::String ("note ") + juce::String (expectedNote[e]) + " starts " + juce::String (error, 2) + " ms off its place");
    }

    for (size_t d = 0; d < detected.size(); ++d)
        if (! used[d] && (double) detected[d] < (double) markers[1] - window)
            fail (juce::String ("a sound starts at frame ") + juce::String (detected[d]) + " where the line has no note");

    std::printf ("onsets: %d expected, %d detected, %d matched; error mean %.3f ms, worst %.3f ms (tolerance %.1f ms)\n",
                 (int) expected.size(), (int) detected.size(), matched, matched > 0 ? sum / matched : 0.0, worst, onsetToleranceMs);

    for (auto* kind : { &afterRestErrors, &afterNoteErrors })
        if (! kind->empty())
            std::printf ("  %s: %d, error %.3f to %.3f ms\n", kind == &afterRestErrors ? "after a rest" : "after a note (1.5 ms fade)",
                         (int) kind->size(), *std::min_element (kind->begin(), kind->end()), *std::max_element (kind->begin(), kind->end()));

    if (matched < 4)
        fail ("fewer than four onsets to compare");

    // The fundamental of the note held longest without a change of sound, in the first pass.
    {
        struct Candidate { int note; double from, to; };
        std::vector<Candidate> candidates;
        const auto& notes = line.notes;

        for (size_t k = 0; k < notes.size(); ++k)
        {
            const bool held = k > 0 && notes[k - 1].startTick + notes[k - 1].lengthTicks > notes[k].startTick;
            const double settleMs = notes[k].slide && held ? 80.0 : 40.0;    // past the glide or the fade-in
            double endTick = notes[k].startTick + notes[k].lengthTicks;

            if (k + 1 < notes.size())
                endTick = std::min (endTick, (double) notes[k + 1].startTick);

            endTick = std::min (endTick, (double) line.lengthTicks);
            const double from = notes[k].startTick * framesPerTick + settleMs * sr / 1000.0;
            const double to = std::min (endTick * framesPerTick - 0.010 * sr, from + 0.4 * sr);

            if (to - from >= 0.07 * sr)
                candidates.push_back ({ (int) k, from, to });
        }

        std::stable_sort (candidates.begin(), candidates.end(),
                          [] (const Candidate& a, const Candidate& b) { return a.to - a.from > b.to - b.from; });
        bool measured = false;

        for (auto& c : candidates)
        {
            const auto from = start1 + (int64_t) c.from, to = start1 + (int64_t) c.to;

            if (to >= markers[1])
                continue;

            double energy = 0.0;

            for (auto i = from; i < to; ++i)
                energy += (double) rec.left[(size_t) i] * rec.left[(size_t) i];

            if (std::sqrt (energy / (double) (to - from)) < 1e-3)
                continue;    // the sound has ended before the note (a short sample)

            const int pitch = line.notes[(size_t) c.note].pitch;
            const double wanted = 440.0 * std::pow (2.0, (pitch - 69) / 12.0);
            const double found = fundamental (rec.left.data() + from, (int) (to - from), sr);
            const double cents = found > 0.0 ? 1200.0 * std::log2 (found / wanted) : 1e9;
            std::printf ("pitch: note %d (MIDI %d, %.3f Hz) held %.0f ms: fundamental %.3f Hz, %+.2f cents (tolerance %.0f cents)\n",
                         c.note, pitch, wanted, ms ((double) (to - from)), found, cents, pitchToleranceCents);

            if (std::abs (cents) > pitchToleranceCents)
                fail ("the held note's fundamental does not match its pitch");

            measured = true;
            break;
        }

        if (! measured)
            fail ("no note is held long enough to measure its fundamental");
    }

    // Run 2, drums on: the same line from tick 0, so the difference to run 1 is the drum groove.
    const auto first2 = firstSound (rec, markers[3], markers[4]);

    if (first2 < 0)
    {
        fail ("no sound after the second start");
    }
    else
    {
        const int64_t start2 = (int64_t) std::llround ((double) first2 / period) * period;
        const auto length = std::min (markers[1] - start1, markers[4] - start2) - (int64_t) (0.05 * sr);
        std::vector<float> drums ((size_t) std::max<int64_t> (length, 0));

        for (int64_t i = 0; i < length; ++i)
            drums[(size_t) i] = rec.left[(size_t) (start2 + i)] - rec.left[(size_t) (start1 + i)];

        const double stepFrames = zabo::ticksPerStep * framesPerTick;
        const double barFrames = zabo::ticksPerBar * framesPerTick;
        int hits = 0, missing = 0;
        float quietest = 1e9f;

        for (int bar = 0; (bar + 1) * barFrames <= (double) length; ++bar)
        {
            for (int step = 0; step < 16; step += 2)    // kicks on the beats, claps on 2 and 4, hats between
            {
                const auto at = (int64_t) std::llround (bar * barFrames + step * stepFrames);
                const auto to = std::min<int64_t> (at + (int64_t) (0.02 * sr), length);
                float peak = 0.0f;

                for (auto i = at; i < to; ++i)
                    peak = std::max (peak, std::abs (drums[(size_t) i]));

                quietest = std::min (quietest, peak);
                ++hits;
                const float floorLevel = (step % 4 == 0) ? 0.25f : 0.05f;

                if (peak < floorLevel)
                {
                    ++missing;
                    fail (juce::String ("no drum hit at bar ") + juce::String (bar + 1) + " step " + juce::String (step)
                          + " (peak " + juce::String (peak, 4) + ")");
                }
            }
        }

        std::printf ("drums: run 2 line start %lld; %d drum steps checked over %d bar(s), %d missing, quietest hit peak %.3f\n",
                     (long long) start2, hits, hits / 8, missing, (double) quietest);

        // From each bar's first beat to its first hat only the kick sounds (the bar's other hits
        // have ended), so there the difference is the kick one-shot at 0.9 x the drum level when
        // the bass of the two runs cancels and the kick starts on its frame: a kick one frame off
        // leaves a difference of about a sixth of its peak. The bass cancels to the bit from the
        // second bar on; in the first bar of a run it may differ by up to about -64 dB.
        const auto kick = readKick();

        if (kick.empty())
        {
            fail ("cannot decode the embedded kick at 44.1 kHz");
        }
        else
        {
            const float gain = drumLevel * 0.9f;
            const auto span = std::min<int64_t> ((int64_t) (kick.size()), (int64_t) (2 * stepFrames));
            float worstDifference = 0.0f;
            int bars = 0;

            for (int bar = 0; bar * barFrames + (double) span <= (double) length; ++bar, ++bars)
            {
                const auto at = (int64_t) std::llround (bar * barFrames);

                for (int64_t i = 0; i < span; ++i)
                    worstDifference = std::max (worstDifference, std::abs (drums[(size_t) (at + i)] - gain * kick[(size_t) i]));
            }

            std::printf ("kick: %d bar start(s), %lld frames each: largest difference to the one-shot %.2g (%.1f dB below its peak %.3f)\n",
                         bars, (long long) span, (double) worstDifference,
                         20.0 * std::log10 (std::max (1e-12, (double) worstDifference / (double) gain)), (double) gain);

            if (bars < 1 || worstDifference > 0.01f * gain)
                fail ("the kick heard is not the kick one-shot from the line's start");
        }

        if (hits < 8)
            fail ("less than one bar of drums to check");
    }

    std::printf ("%s\n", failures == 0 ? "PASS" : "FAILED");
    return failures == 0 ? 0 : 1;
}
