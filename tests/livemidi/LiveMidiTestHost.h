#pragma once

// A tiny host for the plug-in build's processor: a play head it moves block by block, and the
// MIDI events that come back, with the events the published line should produce.

#include "livemidi/LiveMidiEngine.h"
#include "processor/SortAndTrimNotes.h"
#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "support/MessagePump.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zabo::test
{

struct Ev
{
    int64_t sample = 0;     // absolute sample of the song
    int offset = 0;         // sample within its block
    bool on = false;
    int pitch = 0;
    int velocity = 0;
};

inline std::string describe (const std::vector<Ev>& evs)
{
    std::string s;
    for (const auto& e : evs)
        s += std::to_string (e.sample) + (e.on ? " on " : " off ") + std::to_string (e.pitch) + "; ";
    return s;
}

/** Same events in the same order; positions may differ by one sample (the host hands positions
    in quarter notes, so a tick can land a rounding error either side of a sample). */
inline bool sameEvents (const std::vector<Ev>& a, const std::vector<Ev>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i].sample - b[i].sample) > 1 || a[i].on != b[i].on || a[i].pitch != b[i].pitch
            || (a[i].on && a[i].velocity != b[i].velocity))
            return false;

    return true;
}

/** What contiguous blocks from song position 0 must send for a line: every start, and every end
    except those of notes that began before the first block (those end only in later blocks). */
inline std::vector<Ev> expectedFromStart (const Pattern& line, double ticksPerSample, int64_t total, int block)
{
    std::vector<Ev> out;

    for (int64_t k = -1; k * line.lengthTicks < total * ticksPerSample + line.lengthTicks; ++k)
    {
        for (const auto& n : line.notes)
        {
            const double on = (double) n.startTick + (double) k * line.lengthTicks;
            const double off = on + n.lengthTicks;
            const auto onSample = (int64_t) std::floor (on / ticksPerSample + 1.0e-6);
            const auto offSample = (int64_t) std::floor (off / ticksPerSample + 1.0e-6);

            if (on >= 0 && onSample < total)
                out.push_back ({ onSample, 0, true, n.pitch, juce::jlimit (1, 127, n.velocity) });

            if (off >= 0 && offSample < total && (on >= 0 || offSample >= block))
                out.push_back ({ offSample, 0, false, n.pitch, 0 });
        }
    }

    // Sample order, note-offs first at equal samples; otherwise the order of the scan.
    std::stable_sort (out.begin(), out.end(), [] (const Ev& a, const Ev& b)
                      { return a.sample < b.sample || (a.sample == b.sample && ! a.on && b.on); });
    return out;
}

class LiveHost : public juce::AudioPlayHead
{
public:
    LiveHost (double rate, std::optional<double> bpmToReport)
        : LiveHost (rate, bpmToReport, std::make_unique<LiveMidiEngine>())
    {
    }

    ~LiveHost() override { processor.setPlayHead (nullptr); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setPpqPosition (position);
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

    void pump() { pumpMessages (30); }

    void setBars (int bars)
    {
        auto* param = findParameter (processor.apvts, ParamIds::bars);
        ASSERT_NE (param, nullptr);
        param->setValueNotifyingHost (param->convertTo0to1 (bars == 1 ? 0.0f : (bars == 2 ? 1.0f : 2.0f)));
        pump();
    }

    Pattern publishedLine() const
    {
        auto line = processor.getCurrentPattern();
        sortAndTrimNotes (line.notes);
        return line;
    }

    /** The host's own tempo, at which its positions advance (126 for a host that reports none). */
    double tempo() const { return bpm.value_or (126.0); }
    double samplesPerQuarter() const { return sampleRate * 60.0 / tempo(); }
    double ticksPerSample() const { return 960.0 / samplesPerQuarter(); }
    double ppq() const { return (double) songSample / samplesPerQuarter(); }

    /** Samples after which the line's first note sounds (and has not ended yet). */
    int64_t samplesUntilNotesSound() const
    {
        const auto line = publishedLine();
        const auto& first = line.notes.front();
        return (int64_t) ((first.startTick + first.lengthTicks / 2) / ticksPerSample());
    }

    std::vector<int> heldPitches() const
    {
        std::vector<int> held;
        for (int p = 0; p < 128; ++p)
            if (engine.liveMidiState.heldNotes[p])
                held.push_back (p);
        return held;
    }

    struct Result
    {
        std::vector<Ev> events;
        std::vector<std::pair<int, juce::MidiMessage>> raw;
        operator std::vector<Ev>() const { return events; }
    };

    Result blockWithInput (int n, bool isPlaying, double ppqPosition, const juce::MidiBuffer& input, bool bypassed = false)
    {
        playing = isPlaying;
        position = ppqPosition;
        juce::AudioBuffer<float> audio (2, std::max (n, 1));
        audio.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            audio.clear (ch, 0, n);
        if (n > 0)
            audio.setSample (0, 0, 0.5f);   // the plug-in must leave its output silent

        juce::MidiBuffer midi (input);

        if (bypassed)
            processor.processBlockBypassed (audio, midi);
        else
            processor.processBlock (audio, midi);

        lastAudioMagnitude = n > 0 ? audio.getMagnitude (0, n) : 0.0f;

        Result r;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            r.raw.emplace_back (meta.samplePosition, m);

            if (m.getChannel() == 1 && (m.isNoteOn() || m.isNoteOff()))
                r.events.push_back ({ songSample + meta.samplePosition, meta.samplePosition, m.isNoteOn(),
                                      m.getNoteNumber(), m.isNoteOn() ? (int) m.getVelocity() : 0 });
        }

        songSample = (int64_t) std::llround (ppqPosition * samplesPerQuarter()) + n;
        return r;
    }

    std::vector<Ev> block (int n, bool isPlaying, double ppqPosition)
    {
        return blockWithInput (n, isPlaying, ppqPosition, {});
    }

    std::vector<Ev> bypassedBlock (int n)
    {
        return blockWithInput (n, playing, ppq(), {}, true);
    }

    /** Contiguous blocks from the current song position. */
    std::vector<Ev> play (int64_t samples, int blockSize)
    {
        std::vector<Ev> all;
        const auto end = songSample + samples;

        while (songSample < end)
        {
            const int n = (int) std::min<int64_t> (blockSize, end - songSample);
            const auto evs = block (n, true, ppq());
            all.insert (all.end(), evs.begin(), evs.end());
        }

        return all;
    }

    LiveMidiEngine& engine;         // the processor's, kept to look inside
    ZaboAudioProcessor processor;
    double sampleRate;
    std::optional<double> bpm;
    bool playing = true;
    double position = 0.0;
    int64_t songSample = 0;
    float lastAudioMagnitude = 0.0f;

private:
    LiveHost (double rate, std::optional<double> bpmToReport, std::unique_ptr<LiveMidiEngine> ownEngine)
        : engine (*ownEngine), processor (std::move (ownEngine)), sampleRate (rate), bpm (bpmToReport)
    {
        processor.setPlayHead (this);
        processor.prepareToPlay (sampleRate, 512);
        pump();
    }
};

} // namespace zabo::test
