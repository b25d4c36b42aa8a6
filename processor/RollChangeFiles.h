#pragma once

// The files of changes beside the saved rolls: the changes a store could not write before it
// closed, each file written once under a name of its own (so without the lock), found, read
// within a bound, and gathered for a write in the order the changes were made.

#include "processor/RollList.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace zabo::rollchanges
{

/** The start of every file of changes' name: the time of the write (15 digits, so the names sort
    by it), the process id and a count follow. */
constexpr const char* prefix = "rolls.xml.changes-";

/** Writes the changes to a new file of changes beside the rolls file, through a temporary file
    and a rename (no lock needed: no two stores ever write the same name); one that did not reach
    its place (its temporary file taken before the rename) is written again. Its name holds
    nameTime (within what 15 digits write); without one, the wall clock's time. */
bool writeBeside (const juce::File& rollsFile, const std::vector<RollChange>& changes, juce::String& error,
                  juce::int64 nameTime);
bool writeBeside (const juce::File& rollsFile, const std::vector<RollChange>& changes, juce::String& error);

/** The files of changes waiting beside the rolls file, in name order (the order written). */
juce::Array<juce::File> findBeside (const juce::File& rollsFile);

enum class Status { read, newer, unreadable };

struct Contents
{
    Status status = Status::unreadable;
    std::vector<RollChange> changes;
    size_t bytesRead = 0;       // of the file's bytes
};

/** Reads a file of changes of at most rollformat::maxChangesFileBytes. One that a newer version
    wrote is known by its start and left alone: never read in full, and not read at all again in
    this process while it stays as it is (same path, file, size and modification time). */
Contents readFile (const juce::File& file);

struct Gathered
{
    std::vector<RollChange> changes;            // in the order they were made
    juce::Array<juce::File> taken, damaged;     // files of changes read, and those that cannot be
    bool more = false;                          // more files wait than one write reads
    juce::int64 newestNameTime = 0;             // the latest time the names of those taken hold
};

/** The changes kept beside the rolls file together with these, in the order they were made (the
    files' order, then these, for equal times; see RollList::orderAsMade). */
Gathered gather (const juce::File& rollsFile, const std::vector<RollChange>& alsoThese);

} // namespace zabo::rollchanges
