#pragma once

// What the saved rolls tell the user: why a write failed, that another program keeps the lock,
// what a write set aside, and what was found in the file at start. Each text names the files it
// speaks of, in full.

#include <juce_core/juce_core.h>

namespace zabo::rollmessages
{

/** A write that failed, and why (a full disk told in plain words). */
juce::String writeFailed (const juce::File& rollsFile, const juce::String& why);

/** Another program has kept the lock file locked for a while. */
juce::String lockBusy (const juce::File& lockFile);

/** The one message that tells what a write set aside: an unreadable rolls file (when
    rollsSetAside is a file) and the files of changes that could not be read (the first eight
    named). */
juce::String setAside (const juce::File& rollsFile, const juce::File& rollsSetAside,
                       const juce::Array<juce::File>& changesSetAside);

/** The rolls file as found at start: written by a newer version, or unreadable (opened: it could
    be read at all, so it will be set aside before a new one is written). */
juce::String newerFileAtStart (const juce::File& rollsFile);
juce::String unreadableFileAtStart (const juce::File& rollsFile, const juce::String& problem, bool opened);

} // namespace zabo::rollmessages
