#pragma once

// A typeface read from the bytes of a font file that the program carries, through FreeType, with
// no list of the system's fonts. JUCE's own way from bytes to a typeface on Linux first builds its
// list of every font file in the folders fontconfig names (each file opened once), which a
// desktop with thousands of fonts pays for in seconds at the first editor; this one opens nothing.
//
// Glyphs are read as JUCE's FreeType typeface reads them (unscaled, unhinted outlines in units of
// the font's ascender-to-descender height, the advance, the 'kern' table's pairs), so text looks
// exactly as it did when JUCE made the typeface. A character the font lacks takes the font's own
// missing-glyph shape, as before.

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace krv
{

class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    /** Copies the bytes. A typeface whose bytes FreeType cannot read has no glyphs (and a name
        that says so); it never fails otherwise. */
    EmbeddedTypeface (const void* data, size_t size);
    ~EmbeddedTypeface() override;

    /** Whether FreeType read the bytes as a font. */
    bool isValid() const noexcept;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar) override;

private:
    struct Face;                    // FreeType's library and face: its headers stay in the .cpp
    std::unique_ptr<Face> face;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};

} // namespace krv
