// Reading a whole file of outside input: only regular files, never more than the cap, and a
// FIFO in the file's place refused at once instead of blocking the reader.

#include "generator/FileReading.h"

#include "support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace
{

struct FileReading : ::testing::Test
{
    zabo::test::TemporaryFolder scratch;

    juce::File fileOf (size_t numBytes, const char* name)
    {
        auto f = scratch.folder.getChildFile (name);
        std::vector<char> bytes (numBytes, 'x');
        EXPECT_TRUE (numBytes == 0 ? f.create().wasOk()      // writing no data would delete it
                                   : f.replaceWithData (bytes.data(), bytes.size()));
        return f;
    }
};

TEST_F (FileReading, ReadsWholeFilesUpToTheCapAndRefusesEverythingElse)
{
    constexpr size_t cap = 1000;

    const auto fifo = scratch.folder.getChildFile ("fifo.mid");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { juce::File file; bool readable; size_t size; };
    const Case cases[] = {
        { fileOf (0, "empty"),          true,  0 },
        { fileOf (1, "one"),            true,  1 },
        { fileOf (cap, "at-cap"),       true,  cap },
        { fileOf (cap + 1, "over-cap"), false, 0 },
        { scratch.folder,               false, 0 },     // a folder
        { fifo,                         false, 0 },     // would block a plain open and read
        { scratch.folder.getChildFile ("missing"), false, 0 },
    };

    for (const auto& c : cases)
    {
        std::vector<uint8_t> data { 1, 2, 3 };
        const auto read = zabo::readRegularFile (c.file.getFullPathName().toRawUTF8(), cap, data);

        EXPECT_EQ (read, c.readable) << c.file.getFileName();

        if (c.readable)
        {
            EXPECT_EQ (data.size(), c.size) << c.file.getFileName();
            EXPECT_TRUE (std::all_of (data.begin(), data.end(), [] (uint8_t b) { return b == 'x'; }));
        }
    }
}

} // namespace
