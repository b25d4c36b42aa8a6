#include "MidiStyleModel.h"
#include "FileReading.h"
#include "IntegerText.h"
#include "Utf8Text.h"

#include "Vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace zabo
{

namespace
{
    // Data bytes of a hostile file may carry the top bit, so note numbers run 0..255 here.
    constexpr int numChannels = 16;
    constexpr int numRawNotes = 256;

    bool isNoteOnEvent (const uint8_t* d, int size) noexcept
    {
        return size >= 3 && (d[0] & 0xf0) == 0x90 && d[2] != 0;
    }

    // A note-on with velocity 0 ends a note like a note-off does.
    bool isNoteOffEvent (const uint8_t* d, int size) noexcept
    {
        return size >= 3 && ((d[0] & 0xf0) == 0x80 || ((d[0] & 0xf0) == 0x90 && d[2] == 0));
    }

    /** For every note-on of the track, the time of the event that ends it: the next note-off of
        the same note and channel, or the next note-on of that note, which ends the held one.
        Negative where nothing ends it.

        This is the pairing juce::MidiMessageSequence::updateMatchedPairs makes, found in one pass
        from the end instead of a forward scan per note that inserts note-offs into the list: on
        a few MiB of unended note-ons that scan takes minutes, and a dropped file must not freeze
        the window. */
    std::vector<double> findNoteEnds (const juce::MidiMessageSequence& track)
    {
        const int numEvents = track.getNumEvents();
        std::vector<double> ends ((size_t) numEvents, -1.0);
        std::vector<double> nextEnd ((size_t) (numChannels * numRawNotes), -1.0);

        for (int i = numEvents; --i >= 0;)
        {
            const auto& m = track.getEventPointer (i)->message;
            const auto* d = m.getRawData();
            const int size = m.getRawDataSize();
            const bool on = isNoteOnEvent (d, size);

            if (! on && ! isNoteOffEvent (d, size))
                continue;

            auto& slot = nextEnd[(size_t) ((d[0] & 0x0f) * numRawNotes + d[1])];

            if (on)
                ends[(size_t) i] = slot;

            slot = m.getTimeStamp();
        }

        return ends;
    }

    template <typename Number>
    Number clampTo (Number v, Number lo, Number hi) noexcept
    {
        return std::min (std::max (v, lo), hi);
    }

    int32_t clampInt (int32_t v, int32_t lo, int32_t hi) noexcept
    {
        return clampTo (v, lo, hi);
    }

    // Mathematical modulo: the remainder is 0..n-1 for negative values too.
    int32_t positiveModulo (int32_t v, int32_t n) noexcept
    {
        return ((v % n) + n) % n;
    }

    int32_t barOfStep (int32_t step) noexcept
    {
        return (step - positiveModulo (step, stepsPerBar)) / stepsPerBar;
    }

    // Splits at every separator and keeps empty pieces; an empty text has no pieces.
    std::vector<juce::String> splitKeepingEmpty (const juce::String& text, juce::juce_wchar separator)
    {
        std::vector<juce::String> pieces;

        if (text.isEmpty())
            return pieces;

        auto start = text.getCharPointer();

        for (auto p = start;; ++p)
        {
            const auto c = *p;

            if (c == 0 || c == separator)
            {
                pieces.push_back (juce::String (start, p));

                if (c == 0)
                    break;

                start = p + 1;
            }
        }

        return pieces;
    }
}

//==============================================================================
double ticksPerQuarterForTimeFormat (int timeFormat) noexcept
{
    const auto format = (uint16_t) timeFormat;

    if ((int16_t) format > 0)
        return (double) (int16_t) format;

    // SMPTE: the high byte is minus the frame rate, the low byte the ticks per frame; the file is
    // read as if it ran at 120 BPM, so a quarter note lasts half a second.
    const int framesPerSecond = - (int) (int8_t) (uint8_t) (format >> 8);
    const int ticksPerFrame = format & 0xff;
    const double ticks = (double) framesPerSecond * (double) ticksPerFrame * 0.5;

    return ticks > 0.0 ? ticks : (double) ticksPerQuarter;
}

int32_t readLeadingInt (const juce::String& text) noexcept
{
    // Only spaces lead the numbers of the text this program writes.
    auto p = text.toRawUTF8();

    while (*p == ' ')
        ++p;

    return saturateToInt32 (readSignedDigits (p));
}

void normaliseHistogram (float* histogram, int32_t n) noexcept
{
    if (histogram == nullptr || n <= 0)
        return;

    float sum = 0.0f;

    for (int32_t i = 0; i < n; ++i)
        sum += histogram[i];

    for (int32_t i = 0; i < n; ++i)
        histogram[i] = (sum > 0.0f) ? histogram[i] / sum : 1.0f / (float) n;
}

//==============================================================================
MidiStyleModel MidiStyleModel::loadFromFile (const juce::File& file)
{
    FileProblem problem;
    return loadFromFile (file, problem);
}

MidiStyleModel MidiStyleModel::loadFromFile (const juce::File& file, FileProblem& problem)
{
    MidiStyleModel model;
    model.sourceName = file.getFileNameWithoutExtension();
    problem = FileProblem::unusable;

    // Opened without waiting and checked to be a regular file before a byte is read: a FIFO or
    // a device named "*.mid" would block the reading thread forever. A file over the limit is
    // refused on its size, before a byte is read.
    std::vector<uint8_t> data;
    bool opened = false;

    if (! readRegularFile (file.getFullPathName().toRawUTF8(), (size_t) maxFileBytes, data, &opened))
    {
        if (opened)
            problem = FileProblem::tooLarge;

        return model;
    }

    model = loadFromData (data.data(), data.size(), model.sourceName);

    if (model.loaded && ! model.notes.empty())
        problem = FileProblem::none;

    return model;
}

std::vector<uint8_t> MidiStyleModel::rebuildMidiData (const void* data, size_t numBytes)
{
    const auto* d = static_cast<const uint8_t*> (data);

    auto read32 = [d] (size_t at) { return (uint32_t) d[at] << 24 | (uint32_t) d[at + 1] << 16 | (uint32_t) d[at + 2] << 8 | d[at + 3]; };
    auto read16 = [d] (size_t at) { return (uint16_t) (d[at] << 8 | d[at + 1]); };
    auto isId = [d] (size_t at, const char* id) { return std::memcmp (d + at, id, 4) == 0; };

    if (d == nullptr || numBytes < 14)
        return {};

    // The header opens the file, or follows a RIFF wrapper ("RMID") within its first words.
    size_t header = 0;

    if (isId (0, "RIFF"))
    {
        for (size_t at = 4; at <= 32 && at + 14 <= numBytes; at += 4)
        {
            if (isId (at, "MThd"))
            {
                header = at;
                break;
            }
        }
    }

    if (header + 14 > numBytes || ! isId (header, "MThd"))
        return {};

    const auto headerLength = read32 (header + 4);

    if (headerLength < 6 || headerLength > numBytes - header - 8)
        return {};

    auto format = read16 (header + 8);
    const auto timeFormat = read16 (header + 12);

    if (format > 2)
        return {};

    // Every complete "MTrk" chunk, in file order; chunks of other kinds are skipped as the
    // standard asks, and whatever follows the last complete chunk is ignored.
    std::vector<std::pair<size_t, uint32_t>> tracks;   // offset of the chunk, length of its data

    for (size_t at = header + 8 + headerLength; numBytes - at >= 8 && tracks.size() < 0xffff;)
    {
        const auto length = read32 (at + 4);

        if ((size_t) length > numBytes - at - 8)
            break;

        if (isId (at, "MTrk"))
            tracks.emplace_back (at, length);

        at += 8 + (size_t) length;
    }

    if (tracks.empty())
        return {};

    // A format 0 file holds one track; one that holds more is read as format 1.
    if (format == 0 && tracks.size() != 1)
        format = 1;

    std::vector<uint8_t> out;
    out.reserve (numBytes);

    const uint8_t head[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6,
                             (uint8_t) (format >> 8), (uint8_t) format,
                             (uint8_t) (tracks.size() >> 8), (uint8_t) tracks.size(),
                             (uint8_t) (timeFormat >> 8), (uint8_t) timeFormat };
    out.insert (out.end(), std::begin (head), std::end (head));

    for (const auto& [offset, length] : tracks)
        out.insert (out.end(), d + offset, d + offset + 8 + length);

    return out;
}

MidiStyleModel MidiStyleModel::loadFromData (const void* data, size_t numBytes, const juce::String& name)
{
    MidiStyleModel model;
    model.sourceName = name;

    if (data == nullptr || numBytes == 0 || numBytes > (size_t) maxFileBytes)
        return model;

    // JUCE's reader refuses a file with chunks of another kind, bytes after the last track or
    // more tracks than its header counts, all of which other programs write; it reads the same
    // file rebuilt from the header and the track chunks actually present.
    const auto rebuilt = rebuildMidiData (data, numBytes);

    if (rebuilt.empty())
        return model;

    juce::MemoryInputStream stream (rebuilt.data(), rebuilt.size(), false);
    juce::MidiFile file;

    // The notes are paired by collectNotes in one pass; the reader's own pairing would scan the
    // track once per note-on.
    if (! file.readFrom (stream, false))
        return model;

    return build (file, name);
}

std::vector<RawMidiNote> MidiStyleModel::collectNotes (const juce::MidiFile& file, double& ticksPerQuarterOut)
{
    const double tpq = ticksPerQuarterForTimeFormat (file.getTimeFormat());
    ticksPerQuarterOut = tpq;

    std::vector<RawMidiNote> notes;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto* track = file.getTrack (t);

        if (track == nullptr)
            continue;

        const auto ends = findNoteEnds (*track);

        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            const auto& m = track->getEventPointer (i)->message;
            const auto* d = m.getRawData();

            if (! isNoteOnEvent (d, m.getRawDataSize()))
                continue;

            RawMidiNote note;
            note.startTick = m.getTimeStamp();
            note.pitch = d[1];
            note.velocity = std::min ((int32_t) d[2], 127);

            const double end = ends[(size_t) i];
            note.lengthTicks = (end >= 0.0) ? end - note.startTick : tpq * 0.5;

            if (! (note.lengthTicks > 0.0))
                note.lengthTicks = tpq * 0.25;

            notes.push_back (note);
        }
    }

    std::stable_sort (notes.begin(), notes.end(), [] (const RawMidiNote& a, const RawMidiNote& b)
    {
        if (a.startTick != b.startTick)
            return a.startTick < b.startTick;

        return a.pitch < b.pitch;
    });

    return notes;
}

MidiStyleModel MidiStyleModel::build (const juce::MidiFile& file, const juce::String& name)
{
    MidiStyleModel model;
    model.sourceName = name;

    double tpq = ticksPerQuarter;
    const auto raw = collectNotes (file, tpq);

    if (raw.empty())
        return model;

    // Ticks can reach ~1e15 in a hostile file and the resolution can be half a tick per quarter:
    // the window, the extent and the step arithmetic stay in double, and a value becomes an int
    // only once it is known to lie in a small range.
    const double stepTicks = tpq * 0.25;
    const double barTicks = stepTicks * 16.0;
    const double windowStart = std::floor (raw.front().startTick / barTicks) * barTicks;

    double extent = 0.0;

    for (const auto& n : raw)
        extent = std::max (extent, n.startTick + n.lengthTicks - windowStart);

    const double e = std::ceil (extent / stepTicks - 0.001);

    if (! (e >= 1.0))
        return model;

    model.bars = (e <= 16.0) ? 1 : (e <= 32.0) ? 2 : 4;
    const int32_t numSteps = model.bars * stepsPerBar;

    std::vector<SourceNote> kept;

    for (const auto& n : raw)
    {
        const double position = (n.startTick - windowStart) / stepTicks;

        if (! (position > -1.0 && position < (double) numSteps + 1.0))
            continue;

        const auto step = (int32_t) std::lround (position);

        if (step < 0 || step >= numSteps)
            continue;

        SourceNote note;
        note.step = step;
        note.lengthSteps = std::max ((int32_t) std::lround (std::min (n.lengthTicks / stepTicks, (double) numSteps)), 1);
        note.pitch = clampInt (n.pitch, 0, 127);
        note.velocity = n.velocity;
        kept.push_back (note);
    }

    if (kept.empty())
        return model;

    // One note per step: of a chord or of overlapping copies the lowest survives, and of two
    // equal pitches the one that came first.
    std::stable_sort (kept.begin(), kept.end(), [] (const SourceNote& a, const SourceNote& b)
    {
        if (a.step != b.step)
            return a.step < b.step;

        return a.pitch < b.pitch;
    });

    kept.erase (std::unique (kept.begin(), kept.end(),
                             [] (const SourceNote& a, const SourceNote& b) { return a.step == b.step; }),
                kept.end());

    model.notes = std::move (kept);
    model.lowestPitch = std::min_element (model.notes.begin(), model.notes.end(),
                                          [] (const SourceNote& a, const SourceNote& b) { return a.pitch < b.pitch; })->pitch;
    model.root = detectRoot (model.notes);
    model.scale = detectScale (model.notes, model.root);
    analyse (model);
    model.loaded = true;
    return model;
}

//==============================================================================
int32_t MidiStyleModel::detectRoot (const std::vector<SourceNote>& notes)
{
    std::array<double, 12> weight {};

    for (const auto& n : notes)
        weight[(size_t) positiveModulo (n.pitch, 12)] += (double) n.lengthSteps;

    int32_t best = 0;

    for (int32_t pc = 1; pc < 12; ++pc)
        if (weight[(size_t) pc] > weight[(size_t) best] + 1e-9)
            best = pc;

    return best;
}

int32_t MidiStyleModel::detectScale (const std::vector<SourceNote>& notes, int32_t root)
{
    int32_t best = 0;
    int64_t bestCount = -1;
    size_t bestSize = 99;

    for (int32_t s = 0; s < numScales; ++s)
    {
        const auto& intervals = scaleIntervals (s);
        int64_t count = 0;

        for (const auto& n : notes)
        {
            const auto degree = positiveModulo ((int32_t) (((int64_t) n.pitch - root) % 12), 12);

            if (std::find (intervals.begin(), intervals.end(), degree) != intervals.end())
                ++count;
        }

        // A tie goes to the shorter scale (the pentatonic explains the same notes with fewer).
        if (count > bestCount || (count == bestCount && intervals.size() < bestSize))
        {
            best = s;
            bestCount = count;
            bestSize = intervals.size();
        }
    }

    return best;
}

void MidiStyleModel::analyse (MidiStyleModel& model)
{
    const auto& notes = model.notes;

    if (notes.empty())
        return;

    const auto n = notes.size();

    for (const auto& note : notes)
    {
        model.stepHistogram[positiveModulo (note.step, stepsPerBar)] += 1.0f;
        model.lengthHistogram[clampInt (note.lengthSteps, 1, 8)] += 1.0f;
    }

    for (size_t i = 1; i < n; ++i)
    {
        if (barOfStep (notes[i].step) != barOfStep (notes[i - 1].step))
            continue;

        const int64_t d = (int64_t) notes[i].step - notes[i - 1].step;

        if (d >= 1 && d <= 8)
            model.gapHistogram[d] += 1.0f;
    }

    // Velocities by count, most frequent first, ties to the lower velocity.
    std::vector<std::pair<int32_t, int64_t>> counts;   // velocity, count

    for (const auto& note : notes)
    {
        auto it = std::find_if (counts.begin(), counts.end(), [&] (const auto& c) { return c.first == note.velocity; });

        if (it == counts.end())
            counts.emplace_back (note.velocity, 1);
        else
            ++it->second;
    }

    std::stable_sort (counts.begin(), counts.end(), [] (const auto& a, const auto& b)
    {
        if (a.second != b.second)
            return a.second > b.second;

        return a.first < b.first;
    });

    float weights[4] {};

    for (size_t i = 0; i < 4; ++i)
    {
        if (i < counts.size())
        {
            model.topVelocities[i] = counts[i].first;
            weights[i] = (float) counts[i].second / (float) n;
        }
        else
        {
            model.topVelocities[i] = counts.front().first;
            weights[i] = 0.0f;
        }
    }

    const float weightSum = weights[0] + weights[1] + weights[2] + weights[3];

    if (weightSum > 0.0f)
        for (auto& w : weights)
            w /= weightSum;

    std::copy (std::begin (weights), std::end (weights), std::begin (model.topVelocityWeights));

    if (n >= 2)
    {
        int64_t repeats = 0, steps = 0, octaves = 0, leaps = 0;

        for (size_t i = 1; i < n; ++i)
        {
            const auto d = std::abs ((int64_t) notes[i].pitch - notes[i - 1].pitch);

            if (d == 0)               ++repeats;
            else if (d == 12)         ++octaves;
            else if (d >= 1 && d <= 5) ++steps;
            else                      ++leaps;
        }

        const auto pairs = (float) (n - 1);
        model.repeatShare = (float) repeats / pairs;
        model.stepShare   = (float) steps / pairs;
        model.octaveShare = (float) octaves / pairs;
        model.leapShare   = (float) leaps / pairs;
    }

    normaliseHistogram (model.stepHistogram, 16);
    normaliseHistogram (model.gapHistogram + 1, 8);
    normaliseHistogram (model.lengthHistogram + 1, 8);
}

//==============================================================================
juce::String MidiStyleModel::toStateText (const MidiStyleModel& model)
{
    if (! model.loaded || model.notes.empty())
        return {};

    // Built in a stream: appending to a juce::String is quadratic in JUCE 7.0.5.
    juce::MemoryOutputStream text;
    text << (int) model.bars << "|" << (int) model.root << "|" << (int) model.scale;

    for (const auto& n : model.notes)
        text << "|" << (int) n.step << "," << (int) n.lengthSteps << "," << (int) n.pitch << "," << (int) n.velocity;

    return text.toUTF8();
}

MidiStyleModel MidiStyleModel::fromStateText (const juce::String& text, const juce::String& name)
{
    MidiStyleModel model;
    model.sourceName = name;

    // juce::String keeps invalid UTF-8, and walking such a text can step past its end.
    if (! isValidUtf8 (text))
        return model;

    const auto pieces = splitKeepingEmpty (text, '|');

    if (pieces.size() < 4)
        return model;

    const auto bars = readLeadingInt (pieces[0]);
    model.bars = (bars < 1) ? 1 : (bars == 3) ? 2 : (bars > 4) ? 4 : bars;
    model.root = clampInt (readLeadingInt (pieces[1]), 0, 11);
    model.scale = clampInt (readLeadingInt (pieces[2]), 0, numScales - 1);

    const int32_t numSteps = model.bars * stepsPerBar;

    // A line holds at most one note per step: what lies beyond that many notes is not read.
    for (size_t i = 3; i < pieces.size() && (int32_t) model.notes.size() < numSteps; ++i)
    {
        const auto parts = splitKeepingEmpty (pieces[i], ',');

        if (parts.size() < 4)
            continue;

        SourceNote note;
        note.step        = clampInt (readLeadingInt (parts[0]), 0, numSteps - 1);
        note.lengthSteps = clampInt (readLeadingInt (parts[1]), 1, numSteps);
        note.pitch       = clampInt (readLeadingInt (parts[2]), 0, 127);
        note.velocity    = clampInt (readLeadingInt (parts[3]), 1, 127);
        model.notes.push_back (note);
    }

    if (model.notes.empty())
        return model;

    model.lowestPitch = std::min_element (model.notes.begin(), model.notes.end(),
                                          [] (const SourceNote& a, const SourceNote& b) { return a.pitch < b.pitch; })->pitch;
    analyse (model);
    model.loaded = true;
    return model;
}

} // namespace zabo
