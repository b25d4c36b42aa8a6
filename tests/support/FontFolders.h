#pragma once

// Folders of font files for the checks that ZABO reads no font folder: JUCE's font folder
// (JUCE_FONT_PATH) pointed at one of the system's font files, linked rather than copied.

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace zabo::test
{

/** The system's font files (TrueType, OpenType and the bitmap and Type 1 kinds fontconfig lists). */
inline juce::Array<juce::File> systemFontFiles()
{
    juce::Array<juce::File> files;

    for (const auto* folder : { "/usr/share/fonts", "/usr/local/share/fonts" })
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), true, "*", juce::File::findFiles))
            if (entry.getFile().hasFileExtension ("ttf;otf;pfb;pcf"))
                files.add (entry.getFile());

    return files;
}

/** Makes the folder hold `count` font files: hard links of these (copies where a link cannot be
    made), each used again under a new name when there are fewer. Returns how many were made. */
inline int fillWithFontFiles (const juce::File& folder, const juce::Array<juce::File>& fonts, int count)
{
    folder.createDirectory();
    int made = 0;

    for (int i = 0; made < count && i < count * 2 && ! fonts.isEmpty(); ++i)
    {
        const auto& source = fonts.getReference (i % fonts.size());
        const auto target = folder.getChildFile (juce::String::formatted ("%04d-", i) + source.getFileName());

        if (::link (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0
             || source.copyFileTo (target))
            ++made;
    }

    return made;
}

} // namespace zabo::test
