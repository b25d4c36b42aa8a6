// How long reading a dropped MIDI file takes, by size, for the densest file there can be (note-ons
// only, three bytes each) and for a song-like file; the editor reads files up to 256 KiB on the
// message thread and larger ones on a thread of their own. Also what building the state texts
// costs for a large pin list, against appending to a juce::String as the code once did.

#include "generator/BasslineGenerator.h"
#include "generator/MidiStyleModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace
{
    using Bytes = std::vector<uint8_t>;

    void put32 (Bytes& b, uint32_t v) { for (int s = 24; s >= 0; s -= 8) b.push_back ((uint8_t) (v >> s)); }

    Bytes file (const std::vector<Bytes>& tracks)
    {
        Bytes out { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, (uint8_t) tracks.size(), 0x01, 0xe0 };

        for (const auto& t : tracks)
        {
            out.insert (out.end(), { 'M', 'T', 'r', 'k' });
            put32 (out, (uint32_t) t.size());
            out.insert (out.end(), t.begin(), t.end());
        }

        return out;
    }

    /** Unended note-ons with running status, three bytes each, up to about the given size. */
    Bytes densest (size_t bytes)
    {
        Bytes t { 0x00, 0x90, 36, 100 };

        while (t.size() + 3 < bytes - 30)
            t.insert (t.end(), { 0x01, (uint8_t) (36 + t.size() % 24), 100 });

        t.insert (t.end(), { 0x00, 0xff, 0x2f, 0x00 });
        return file ({ t });
    }

    /** Sixteen tracks of eighth notes with note-offs and a controller between them. */
    Bytes songLike (size_t bytes)
    {
        std::vector<Bytes> tracks (16);
        size_t total = 0;

        for (int i = 0; total < bytes; ++i)
        {
            auto& t = tracks[(size_t) (i % 16)];
            const auto pitch = (uint8_t) (30 + (i * 7) % 50);
            t.insert (t.end(), { 0x60, 0x90, pitch, 90, 0x60, 0x80, pitch, 0, 0x00, 0xb0, 7, (uint8_t) (i % 128) });
            total += 12;
        }

        for (auto& t : tracks)
            t.insert (t.end(), { 0x00, 0xff, 0x2f, 0x00 });

        return file (tracks);
    }

    double millisecondsToLoad (const Bytes& b)
    {
        double best = 1e9;

        for (int run = 0; run < 3; ++run)
        {
            const auto start = Clock::now();
            const auto model = zabo::MidiStyleModel::loadFromData (b.data(), b.size(), "bench");
            const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            best = std::min (best, ms);

            if (! model.loaded)
                std::printf ("  (not loaded)\n");
        }

        return best;
    }
}

int main()
{
    std::printf ("dropped file reading, best of 3 (ms)\n");

    for (size_t kib : { 64, 256, 1024, 4095 })
    {
        std::printf ("  %5zu KiB  densest %8.1f   song-like %8.1f\n", kib,
                     millisecondsToLoad (densest (kib * 1024)), millisecondsToLoad (songLike (kib * 1024)));
    }

    // 100 000 pins (about 1.5 MB of text) written both ways.
    std::vector<zabo::PinnedNote> pins (100000);

    for (size_t i = 0; i < pins.size(); ++i)
        pins[i] = { (int32_t) i, 40, 100, 240 };

    auto start = Clock::now();
    const auto streamed = zabo::pinsToStateText (pins);
    const auto streamedMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

    start = Clock::now();
    juce::String appended;

    for (size_t i = 0; i < pins.size(); ++i)
        appended << (i > 0 ? "," : "") << pins[i].step << ":" << pins[i].pitch << ":" << pins[i].velocity << ":" << pins[i].lengthTicks;

    const auto appendedMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

    std::printf ("pins text of %zu bytes: stream %.1f ms, juce::String appends %.1f ms (same text: %s)\n",
                 streamed.getNumBytesAsUTF8(), streamedMs, appendedMs, streamed == appended ? "yes" : "no");
    return 0;
}
