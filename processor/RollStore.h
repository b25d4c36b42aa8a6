#pragma once

// The saved rolls ("rolls.xml", shared by every instance of both programs on the computer) and
// the in-memory roll history behind "Previous roll" and "Next roll". Message thread only.
//
// Every change of the saved list is applied to what is on disk at that moment, under an
// inter-process lock, and the file is replaced through a temporary file: two instances (two
// plug-ins in one project, or a plug-in and the standalone) keep each other's rolls, and a crash
// mid-write never leaves half a file. After a successful write the in-memory list is what the
// file holds. A file this version cannot read is copied aside before it is first replaced; a file
// written by a newer version is never written.

#include "processor/Roll.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zabo
{

class RollStore
{
public:
    static constexpr int maxSaved   = 512;
    static constexpr int maxHistory = 64;

    /** Files larger than this are not read: 512 rolls take a small fraction of it. */
    static constexpr int64_t maxFileBytes = 4 * 1024 * 1024;

    /** Loads the rolls file. */
    RollStore();

    /** "rolls.xml" in Korvane/ZABO under the user's application-data folder. */
    static juce::File getRollsFile();

    /** Replaces the saved list from the file (an unreadable file gives an empty list). */
    void load();

    /** Rewrites the file from what it holds now (merged with this instance's list when it is
        unreadable). Returns false when the file could not be written, or must not be (newer). */
    bool save();

    /** Saves a copy stamped with the current time at the front, unless an equal roll is saved.
        Returns false when the change could not be written to the file: the roll is then not
        saved (unless the file is of a newer version, when it is kept for this session only). */
    bool addSaved (const Roll& roll);

    /** Removes the saved roll at that index (and any equal one on disk); an index out of range
        does nothing. Returns false when the change could not be written. */
    bool removeSavedAt (int index);

    /** Removes every saved roll equal to it; does nothing when none is saved. Returns false when
        the change could not be written. */
    bool removeSaved (const Roll& roll);

    bool isSaved (const Roll& roll) const;

    /** "F# HARM MINOR": the key's note name and the scale's display name. */
    static juce::String keyScaleText (const Roll& roll);

    // History.
    void pushHistory (const Roll& roll);
    void replaceCurrent (const Roll& roll);
    const Roll* goBack (const Roll& current);
    const Roll* goForward (const Roll& current);
    bool canGoBack() const noexcept       { return cursor > 0; }
    bool canGoForward() const noexcept    { return cursor >= 0 && cursor + 1 < (int) history.size(); }

    //==============================================================================
    // The file format, as small pure functions.

    enum class FileStatus
    {
        missing,        // no file (or a folder in its place)
        unreadable,     // not XML, too large, too deeply nested, or another root element
        newer,          // "ZaboRolls" with a version above 1: never read, never written
        ok
    };

    struct FileContents
    {
        FileStatus status = FileStatus::missing;
        std::vector<Roll> rolls;
    };

    static FileContents readFile (const juce::File& file);
    static FileContents parseDocument (const juce::XmlElement& root);
    static Roll rollFromXml (const juce::XmlElement& element);
    static std::unique_ptr<juce::XmlElement> createDocument (const std::vector<Roll>& rolls);

    //==============================================================================
    std::function<void()> onChange;     // after every change of the saved list
    std::vector<Roll> saved;            // newest first, at most maxSaved
    bool readOnly = false;              // the file is of a newer version: never written
    std::vector<Roll> history;          // oldest first, at most maxHistory
    int cursor = -1;                    // the current history entry; -1 while empty

private:
    enum class Outcome { written, failed, sessionOnly };

    /** Applies a change to the list on disk under the inter-process lock and writes the result. */
    Outcome commit (const std::function<void (std::vector<Roll>&)>& change);

    bool finish (Outcome outcome);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RollStore)
};

} // namespace zabo
