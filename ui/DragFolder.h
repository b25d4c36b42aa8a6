#pragma once

// The folder that dragged MIDI files are written into, and its clean-up.
//
// The system's temporary folder is shared by every user of a Linux machine, so the files go into
// a folder of this user's own: "ZABO" under $XDG_RUNTIME_DIR when that is set and private to the
// user, else "ZABO-<uid>" in the temporary folder. The folder is created with owner-only access
// and is used only while it is a real directory (not a symlink) owned by this user and closed to
// everybody else; a folder that fails that test is never written to or cleaned.
//
// Where others may write to the temporary folder (a TMPDIR without the sticky bit), they can swap
// a folder of ours for a symlink at any moment. So the test is made on an open descriptor of the
// folder (opened without following a link), and every file inside is examined, written and removed
// relative to that descriptor, never again by its path.

#include <juce_core/juce_core.h>

namespace zabo
{

/** The drag folder of this user (it may not exist yet). */
juce::File getDragFolder();

/** The choice behind getDragFolder: "ZABO" under the runtime folder when it is usable (set,
    absolute, a real directory owned by this user with no access for others), else
    "ZABO-<uid>" inside the temporary folder. */
juce::File chooseDragFolder (const juce::String& runtimeFolder, const juce::File& temporaryFolder);

/** Opens the folder for work inside it (openat, unlinkat, renameat ...): a descriptor, which the
    caller closes, when the path is a real directory (a symlink in its place is not followed) owned
    by this user, with no access for group or others; else -1. */
int openPrivateFolder (const juce::File& folder);

/** True when openPrivateFolder accepts the folder. */
bool isPrivateFolder (const juce::File& folder);

/** Creates the folder with owner-only access when it is missing, and narrows the access of a
    folder of ours that is wider. Returns false (and leaves the path alone) when the path is a
    symlink, not a directory, or belongs to somebody else. */
bool prepareDragFolder (const juce::File& folder);

/** The folder to write a dragged file into: the preferred folder when prepareDragFolder accepts
    it, else a fresh private folder ("ZABO-<uid>-XXXXXX", made with mkdtemp) inside the temporary
    folder, so a folder that another user took over (or a read-only runtime folder) never turns
    dragging off. An invalid File when neither can be had. */
juce::File usableDragFolder (const juce::File& preferred, const juce::File& temporaryFolder);

/** usableDragFolder for this user's drag folder; the fresh folder, once made, is used for the
    rest of the process while it stays private. Message thread only. */
juce::File getUsableDragFolder();

/** The fresh folder getUsableDragFolder made in this process, or an invalid File. */
juce::File getFallbackDragFolder();

/** True for the names this program gives its dragged files ("ZABO ... .mid"). */
bool isDragFileName (const juce::String& fileName);

/** Deletes the dragged files of this program in the folder that are older than one hour:
    regular files (not symlinks) of this user whose names are of our naming. Does nothing when
    the folder is not private (missing, a symlink, somebody else's). Returns the number deleted. */
int purgeOldDragFiles (const juce::File& folder, juce::int64 nowMillis);

/** True for the name of a fresh private folder of this user ("ZABO-<uid>-" and six characters). */
bool isFreshDragFolderName (const juce::String& folderName);

/** The fresh private folders that earlier runs made in the temporary folder when the usual one
    was taken: in each folder of this user's naming that is a real directory (not a symlink), owned
    by this user and closed to others, the dragged files older than one hour are deleted
    (purgeOldDragFiles), and then the folder itself when it is empty and nothing changed in it for
    an hour (so a folder another running instance still uses stays), provided the name still
    holds the folder that was examined. The folder given as inUse (this process's own) keeps its
    place. Returns the number of folders removed. */
int purgeStaleFreshDragFolders (const juce::File& temporaryFolder, juce::int64 nowMillis, const juce::File& inUse);

/** Cleans this user's drag folder and the fresh folders of earlier runs; the editor calls it once
    when it opens. */
void purgeOldDragFiles();

} // namespace zabo
