#pragma once

// The standalone program's settings file (~/.config/ZABO.settings: the audio device, the
// processor's state, the window's place), checked before JUCE 7.0.5's PropertiesFile reads it.
//
// PropertiesFile parses the file with the recursive XmlDocument (a file of 200,000 nested
// elements overflows the stack at every start), first the opening 8192 bytes alone (cut wherever
// they end, so a root tag running past them is read past the end of the text), then the whole
// file; the audio device setup stored in it is parsed again on its own (getXmlValue), and so is
// every stored value when the file is next written. It also reads two binary formats that this
// program never writes, one of them compressed without any bound. A file the check refuses is
// set aside before anything of JUCE's reads it, and the program starts with its defaults.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace zabo
{

/** Larger than any settings file the program writes (the processor's state is at most 1 MB, and
    base64 makes it 1.4 MB); a larger one is not read. */
constexpr int64_t maxSettingsFileBytes = 4 * 1024 * 1024;

/** More stored values than the program ever writes (it writes about six); PropertiesFile looks up
    every key it reads among those read before it, so a file of many thousands would take
    minutes to read. */
constexpr int maxSettingsValues = 256;

/** Why the bytes of a settings file must not be handed to PropertiesFile, in words for the user;
    empty when they can be: the XML file PropertiesFile writes (valid UTF-8, no zero byte, the
    declaration and the "PROPERTIES" root element at its start, safe to parse and nested no deeper
    than any file of ours, at most maxSettingsValues values), whose every stored value is again
    safe to parse as XML and whose processor state names no more bytes than it holds. */
juce::String findSettingsProblem (const void* data, size_t numBytes);

struct SettingsFileCheck
{
    enum class Status
    {
        missing,    // nothing there: PropertiesFile starts empty
        ok,         // safe to read
        refused     // must not be read (problem says why)
    };

    Status status = Status::missing;
    juce::String problem;
};

/** Checks the file at that path: missing when nothing is there (not even a broken link), also when
    it goes before it can be opened (another instance set it aside); refused
    when it is no regular file (a folder, a FIFO), cannot be read, is larger than
    maxSettingsFileBytes or findSettingsProblem finds a problem. */
SettingsFileCheck checkSettingsFile (const juce::File& file);

/** What the start-up made of the settings file. */
struct SettingsFileStart
{
    bool readable = true;           // the file may be read (it is fine, or missing)
    juce::File setAside;            // where a refused file was moved; none when it was not moved
    juce::String notice;            // what the user is told once the window shows; empty when all is well
};

/** Checks the settings file and, when the check refuses it, moves it aside (moveAside: beside
    itself, never over another file) so that the program starts with its defaults and writes a
    fresh one. A file that is gone by the time it is moved (two instances started at once, the
    other moved it first) counts as missing: nothing to tell, read and written as usual. When it
    cannot be moved, readable is false: the program must then neither read nor write it this
    session. */
SettingsFileStart prepareSettingsFile (const juce::File& file);

} // namespace zabo
