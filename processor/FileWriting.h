#pragma once

// Writing a file so that a failure is seen: JUCE 7.0.5's FileOutputStream ignores short writes, so
// the files whose loss costs the user something (saved rolls, a dragged MIDI file) are written
// through these instead. Also how the program's own files are read back before any parser sees
// them, and where one that cannot be read is set aside.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/types.h>

namespace zabo
{

/** Creates or opens a file for writing: ::open, unless a test has put a stand-in here to act out
    a disk that refuses new files. Used for every file the saved rolls write. */
extern int (*openForWriting) (const char* path, int flags, mode_t mode);

/** Moves a written temporary file over its target: ::rename, unless a test has put a stand-in
    here to act out a slow rename, or a temporary file that goes before it. */
extern int (*renameIntoPlace) (const char* from, const char* to);

/** Whether an error number means that the disk (or the user's quota) has no room left, for
    blocks or for new files. */
bool isDiskFullError (int error) noexcept;

/** The system's text for an error number, in lower case (for messages to the user). */
juce::String fileErrorText (int error);

/** Writes every byte to the open file, retrying interrupted and partial writes; false with the
    reason in error when the disk refuses (a write that makes no progress counts as a full disk). */
bool writeAll (int fd, const void* data, size_t numBytes, juce::String& error);

/** Flushes a file or a folder to the disk: ::fsync, unless a test has put a stand-in here to act
    out a disk that fails or to see what is flushed when. */
extern int (*syncToDisk) (int fd);

/** Flushes the file to the disk and closes it, both checked; the file is closed either way. */
bool syncAndClose (int fd, juce::String& error);

/** Flushes a folder's entries to the disk, so that a rename, a new file or a removal in it
    survives a power cut (a file's own sync does not cover its name). A file system that cannot
    sync a folder (EINVAL) counts as done. False with why in error when the disk refuses. */
bool syncFolder (const juce::File& folder, juce::String& error);

/** Makes the folder and any missing parents; the last failure's text, or empty. */
juce::String makeFolder (const juce::File& folder);

/** Whether an error text (fileErrorText, or the framework's) says the disk has no room. */
bool isDiskFullText (const juce::String& error);

/** Writes bytes to a file through a temporary file beside it (tempFile): every write, the
    flush and the sync are checked and the size verified before the rename, and the folder is
    synced after it, so a full disk, a size limit or a power cut never leaves a cut file, or the
    old one, in place of what was written. On failure the temporary file is removed, the target
    is untouched (or, when only the folder's sync failed, written but perhaps not lasting) and
    error says why. From its creation to its rename, the temporary file is held with an open file
    description lock, so that removeUnlessBeingWritten leaves it alone. */
bool writeFileChecked (const juce::File& target, const juce::File& tempFile,
                       const void* data, size_t numBytes, juce::String& error);

/** Removes a temporary file that writeFileChecked left behind (its write was killed midway),
    unless a write holds it now: only when its lock can be taken, which no clock decides, also
    where another computer writes the same network folder. A file no such lock can be taken on
    (a file system or a kernel without open file description locks) stays. True when removed. */
bool removeUnlessBeingWritten (const juce::File& tempFile);

/** Copies a regular file to a new file (which must not exist), with every write checked;
    on failure the copy is removed. */
bool copyFileChecked (const juce::File& source, const juce::File& destination, juce::String& error);

/** The file a path names after following symbolic links (at most 16): a dotfile manager's link
    keeps working when the file behind it is replaced. */
juce::File resolveLinks (const juce::File& file);

/** Ends a write: a file written in full (written) is flushed and closed as syncAndClose does, one
    that was not is only closed. True when the whole file reached the disk. */
bool closeAfterWriting (int fd, bool written, juce::String& error);

/** The bytes of a regular file of at most maxBytes (see readRegularFile: a FIFO in its place
    never blocks). False when it cannot be read, with why in problem, in words for the user (no
    permission, not a regular file, too large); opened tells whether it could be opened at all, so
    that a file too large to read can still be copied aside. */
bool readRegularFileChecked (const juce::File& file, int64_t maxBytes, std::vector<uint8_t>& data,
                             juce::String& problem, bool& opened);

/** Where a file of ours that cannot be read is set aside, so the user keeps it: beside it, with
    ".bak" added to its name ("(2)" and up before the ".bak" when that name is taken). */
juce::File setAsideFileFor (const juce::File& file);

/** Moves a file of ours that cannot be read out of the way, beside itself under the names
    setAsideFileFor gives (".bak", then "(2).bak" and up), in one rename that never replaces
    anything already there: when another process has just taken a name (a second instance setting
    the same file aside), the next one is tried. A rename, never a copy, so a FIFO or a folder in
    the file's place is never opened. True with the new place in setAside when the file was moved;
    false with the error number in error when it was not: ENOENT when the file is no longer there
    (another process moved or removed it first), which a caller counts as a file that is missing.
    The folder is synced after the move. For the standalone's settings file and the saved rolls' files of changes. */
bool moveAside (const juce::File& file, juce::File& setAside, int& error);

} // namespace zabo
