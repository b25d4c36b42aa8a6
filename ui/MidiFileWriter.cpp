#include "MidiFileWriter.h"

#include "generator/Vocabulary.h"
#include "processor/FileWriting.h"
#include "processor/HostTempo.h"
#include "processor/SortAndTrimNotes.h"
#include "ui/DragFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>

namespace zabo
{

Pattern transposeIntoRange (const Pattern& pattern, int32_t shift)
{
    auto copy = pattern;

    if (shift == 0 || copy.notes.empty())
        return copy;

    auto lo = copy.notes.front().pitch;
    auto hi = lo;

    for (const auto& note : copy.notes)
    {
        lo = std::min (lo, note.pitch);
        hi = std::max (hi, note.pitch);
    }

    const auto apply = [&copy] (int32_t by)
    {
        for (auto& note : copy.notes)
            note.pitch += by;
        return copy;
    };

    while (shift > 0)
    {
        if (hi + shift <= 127)
            return apply (shift);

        shift -= 12;
    }

    while (shift < 0)
    {
        if (lo + shift >= 0)
            return apply (shift);

        shift += 12;
    }

    if (shift != 0 && hi + shift > 127)
        return copy;

    return apply (shift);
}

juce::String makeDragFileName (const Pattern& pattern, int32_t key, int32_t scale)
{
    const auto k = ((key % 12) + 12) % 12;
    const auto note = juce::String (noteName (k)).replace ("#", "-sharp");
    const auto scaleText = juce::String (scaleDisplayName (scale)).toLowerCase().replace (" ", "-");

    const auto name = "ZABO " + note + " " + scaleText + " "
                    + juce::String (pattern.bars) + (pattern.bars == 1 ? "bar " : "bars ")
                    + juce::String (pattern.seed) + ".mid";

    return juce::File::createLegalFileName (name);
}

juce::MidiMessageSequence buildDragSequence (const Pattern& pattern, double bpm)
{
    juce::MidiMessageSequence sequence;

    const auto at = [] (juce::MidiMessage message, juce::int64 tick)
    {
        message.setTimeStamp ((double) tick);
        return message;
    };

    const auto microsPerQuarter = (int) std::lround (60000000.0 / boundedHostTempo (bpm));
    sequence.addEvent (at (juce::MidiMessage::textMetaEvent (3, "ZABO bassline"), 0));
    sequence.addEvent (at (juce::MidiMessage::tempoMetaEvent (microsPerQuarter), 0));

    auto notes = pattern.notes;
    sortAndTrimNotes (notes);

    const auto length = (juce::int64) pattern.lengthTicks;

    for (const auto& note : notes)
    {
        const auto start = (juce::int64) note.startTick;
        const auto limit = start + 1 < length ? length : start + 1;
        const auto end = std::min (start + (juce::int64) note.lengthTicks, limit);
        const auto key = note.pitch & 0x7f;
        const auto velocity = (juce::uint8) juce::jlimit (1, 127, (int) note.velocity);

        sequence.addEvent (at (juce::MidiMessage::noteOn (1, key, velocity), start));
        sequence.addEvent (at (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), end));
    }

    sequence.updateMatchedPairs();
    sequence.addEvent (at (juce::MidiMessage::endOfTrack(), length));
    sequence.sort();
    return sequence;
}

bool writeDragMidiFile (const Pattern& pattern, const juce::File& target, double bpm)
{
    if (target.getFullPathName().isEmpty())
        return false;

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (ticksPerQuarter);
    midiFile.addTrack (buildDragSequence (pattern, bpm));

    juce::MemoryOutputStream bytes;

    if (! midiFile.writeTo (bytes, 1))
        return false;

    // The folder is opened once, without following a symlink in its place, and checked to be a
    // private folder of ours (see DragFolder.h); every step below is taken relative to it, so a
    // folder swapped for a link meanwhile never sends a write, a rename or a removal elsewhere.
    const int folder = openPrivateFolder (target.getParentDirectory());

    if (folder < 0)
        return false;

    const juce::ScopeGuard closeFolder { [folder] { ::close (folder); } };
    const auto name = target.getFileName();

    // A fresh temporary name beside the target (same folder, so the final rename is atomic),
    // created exclusively: never an existing file or a symlink, never appended to.
    juce::String tempName;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        const auto candidate = target.getFileNameWithoutExtension() + " temp"
                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".mid";
        fd = ::openat (folder, candidate.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd >= 0)
            tempName = candidate;
        else if (errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    const auto discard = [folder, &tempName]
    {
        ::unlinkat (folder, tempName.toRawUTF8(), 0);
        return false;
    };

    // Every byte written and flushed, checked; then what is on disk must be the whole file.
    juce::String error;
    if (! closeAfterWriting (fd, writeAll (fd, bytes.getData(), bytes.getDataSize(), error), error))
        return discard();

    struct stat written {};

    if (::fstatat (folder, tempName.toRawUTF8(), &written, AT_SYMLINK_NOFOLLOW) != 0
        || ! S_ISREG (written.st_mode) || written.st_size != (off_t) bytes.getDataSize())
        return discard();

    // The rename replaces a file of the same name (an earlier drag of the same line) in one step.
    if (::renameat (folder, tempName.toRawUTF8(), folder, name.toRawUTF8()) != 0)
        return discard();

    return true;
}

} // namespace zabo
