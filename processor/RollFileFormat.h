#pragma once

// The saved rolls' two files as XML: "rolls.xml" (the list, with when each roll last changed and
// the removals remembered) and the files of changes a closing store leaves beside it. Written with
// JUCE's XML writer; read only after the bytes have been checked (valid UTF-8, no nesting or
// entity the reader cannot take). Pure functions: no store, no lock, no disk but readFile's read.

#include "processor/Roll.h"
#include "processor/RollList.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zabo::rollformat
{

/** Files larger than this are not read: 512 rolls take a small fraction of it. */
constexpr int64_t maxFileBytes = 4 * 1024 * 1024;

enum class FileStatus
{
    missing,        // no file (or a folder in its place)
    unreadable,     // not XML, too large, too deeply nested, or another root element
    newer,          // "ZaboRolls" with a version above 1: never read, never written
    ok
};

/** The rolls (with when each last changed) and the removals remembered in the file. */
struct FileContents : RollList
{
    FileStatus status = FileStatus::missing;
    juce::String problem;       // why an unreadable file could not be read, for the user
    bool opened = false;        // the file could be opened and read (so it can be copied aside)
};

FileContents readFile (const juce::File& file);

/** The contents of the file's bytes: UTF-8 text up to the first zero byte, checked before the
    XML reader sees it (see isSafeXmlText). */
FileContents parseBytes (const void* data, size_t numBytes);
FileContents parseDocument (const juce::XmlElement& root);
Roll rollFromXml (const juce::XmlElement& element);

/** The document of the list: a "Roll" element per roll (an older version reads these alone),
    then a "Removed" element per removal remembered. */
std::unique_ptr<juce::XmlElement> createDocument (const RollList& list);

/** The document of rolls each last changed when it was saved, with no removals. */
std::unique_ptr<juce::XmlElement> createDocument (const std::vector<Roll>& rolls);

//==============================================================================
// Files of changes.

constexpr int maxChangesPerFile = 4096;

/** A file of changes is small: the most a store writes to one (maxChangesPerFile changes of the
    longest values) takes about 1.2 MB. A larger one is not read. */
constexpr int64_t maxChangesFileBytes = 2 * 1024 * 1024;

/** The changes in a file of changes; false when it cannot be read (newer tells one written by a
    newer version, to be left alone). At most maxChangesPerFile are read. */
bool parseChanges (const void* data, size_t numBytes, std::vector<RollChange>& changes, bool& newer);
std::unique_ptr<juce::XmlElement> createChangesDocument (const std::vector<RollChange>& changes);

/** The version the start of a file of changes gives: that of its root element, when the bytes
    show its whole start tag after nothing but an XML declaration and white space (1 when the tag
    has no version). Nothing when the start does not tell; the whole file then decides. */
std::optional<juce::int64> changesVersionAtStart (const void* data, size_t numBytes);

} // namespace zabo::rollformat
