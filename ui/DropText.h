#pragma once

// The files that dropped text names. A drag source may offer a file only as text (text/plain
// holding its file:// URI or its path), and JUCE then delivers the text instead of a file list.

#include <juce_core/juce_core.h>

namespace zabo
{

/** The local files named by the text, one per line, in order: "file://" URIs (an empty host or
    "localhost", the path percent-decoded; also the short form "file:/path") and absolute paths.
    Blank lines and uri-list comments ("#...") are skipped, and so is every other line: relative
    paths, other schemes, other hosts, broken escapes, and escapes that decode to a NUL byte or to
    invalid UTF-8. */
juce::StringArray localPathsInText (const juce::String& text);

} // namespace zabo
