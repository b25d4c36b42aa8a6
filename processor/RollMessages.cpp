/*
 * Builds the notices shown to the user about saved rolls: a failed write, a lock held too long,
 * files set aside, and a rolls file at start that is newer or unreadable. Each returns a single
 * string built from file paths and fixed text; only the set-aside notice joins several parts.
 */
#include "RollMessages.h"

#include "processor/FileWriting.h"

namespace zabo::rollmessages
{

namespace
{
    // A set-aside message names this many files of changes at most.
    constexpr int maxNamesTold = 8;
}

juce::String writeFailed (const juce::File& rollsFile, const juce::String& why)
{
    // A failure text that isDiskFullText recognizes is replaced by a plain disk-full explanation;
    // any other reason is shown as given.
    return "Saved rolls could not be written to " + rollsFile.getFullPathName() + ": "
         + (isDiskFullText (why) ? juce::String ("the disk is full (no room is left on it for new files)") : why)
         + ". ZABO keeps your changes while it runs and tries again later.";
}

juce::String lockBusy (const juce::File& lockFile)
{
    return "Saved rolls could not be written yet: another program has kept " + lockFile.getFullPathName()
         + " locked for a while. ZABO keeps your changes and keeps trying.";
}

juce::String setAside (const juce::File& rollsFile, const juce::File& rollsSetAside,
                       const juce::Array<juce::File>& changesSetAside)
{
    juce::StringArray parts;

    // A default File means the rolls file was not set aside, so that part is left out; with
    // neither part, the notice is empty.
    if (rollsSetAside != juce::File())
        parts.add ("The saved rolls file " + rollsFile.getFullPathName() + " could not be read. It was set aside as "
                   + rollsSetAside.getFullPathName() + " and a new one was written.");

    if (changesSetAside.size() == 1)
    {
        parts.add ("A file of saved-roll changes could not be read. It was set aside as "
                   + changesSetAside.getFirst().getFullPathName() + ".");
    }
    else if (changesSetAside.size() > 1)
    {
        juce::StringArray names;

        // Only the first maxNamesTold names are listed; the folder is taken from the first file
        // alone.
        for (int i = 0; i < juce::jmin (maxNamesTold, changesSetAside.size()); ++i)
            names.add (changesSetAside.getReference (i).getFileName());

        auto part = juce::String (changesSetAside.size()) + " files of saved-roll changes could not be read. They were set aside in "
                  + changesSetAside.getFirst().getParentDirectory().getFullPathName() + ": "
                  + names.joinIntoString (", ");

        // With 11 files, eight are named and this adds "and 3 more".
        if (changesSetAside.size() > maxNamesTold)
            part << " and " << (changesSetAside.size() - maxNamesTold) << " more, each named as before with .bak added";

        parts.add (part + ".");
    }

    return parts.joinIntoString ("\n\n");
}

juce::String newerFileAtStart (const juce::File& rollsFile)
{
    return "The saved rolls file " + rollsFile.getFullPathName() + " was written by a newer version of ZABO, "
           "so its rolls are not shown here. The file is kept as it is; rolls you save now last only "
           "while ZABO runs.";
}

juce::String unreadableFileAtStart (const juce::File& rollsFile, const juce::String& problem, bool opened)
{
    auto notice = "The saved rolls file " + rollsFile.getFullPathName() + " could not be read ("
                + problem + "), so the list is empty. The file is kept: ";

    // Whether the file could be opened decides the advice: an opened file will be set aside under
    // the name setAsideFileFor gives; otherwise it stays in place.
    if (opened)
        notice << "before ZABO writes a new one, it sets it aside as "
               << setAsideFileFor (rollsFile).getFileName() << " beside it.";
    else
        notice << "ZABO leaves it as it is, and keeps the rolls you save beside it until it can be read "
                  "or is moved away.";

    return notice;
}

} // namespace zabo::rollmessages
