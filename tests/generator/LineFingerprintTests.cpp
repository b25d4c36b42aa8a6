// Every style's lines pinned bit for bit: a hash over 3000 lines per style, across seeds, bars,
// keys, scales, octave spans, densities, lengths, slides and swings. A change to any draw, its
// order or its arithmetic changes the hash, so a refactor that keeps every saved roll sounding
// the same keeps these values.

#include "BasslineGenerator.h"
#include "Vocabulary.h"

#include <gtest/gtest.h>

using namespace zabo;

namespace
{
    uint64_t fingerprint (int genre)
    {
        uint64_t h = 1469598103934665603ULL;
        const auto mix = [&h] (int64_t v) { h ^= (uint64_t) v; h *= 1099511628211ULL; };

        for (int i = 1; i <= 3000; ++i)
        {
            GeneratorParams p;
            p.genre = genre;
            p.seed = i * 7919 % 999999 + 1;
            p.density = (float) (i % 11) / 10.0f;
            p.key = i % 12;
            p.scale = i % 6;
            p.octaves = 1 + i % 3;
            p.slide = (float) (i % 5) / 4.0f;
            p.bars = i % 3 == 0 ? 1 : (i % 3 == 1 ? 2 : 4);
            p.swing = (float) (i % 7) / 6.0f;
            p.length = (float) (i % 9) / 8.0f;
            p.baseNote = 24 + 12 * (i % 4);

            const auto line = BasslineGenerator::generate (p);

            for (const auto& n : line.notes)
            {
                mix (n.startTick);
                mix (n.lengthTicks);
                mix (n.pitch);
                mix (n.velocity);
                mix (n.slide ? 1 : 0);
            }

            mix (line.lengthTicks);
        }

        return h;
    }
}

TEST (LineFingerprints, EveryStyleWritesTheSameLinesAsEver)
{
    const uint64_t expected[6] = { 0x56fe49ddfc3783bdULL, 0x71d79c1423d946f0ULL, 0x3beb77ab7040e578ULL,
                                   0x75420af056cdbed2ULL, 0x6a866c23157ec99bULL, 0xfdd20808fe1fe6c5ULL };

    for (int genre = 0; genre < 6; ++genre)
    {
        SCOPED_TRACE (genreDisplayName (genre));
        EXPECT_EQ (fingerprint (genre), expected[genre]);
    }
}
