#pragma once

// A typeface read from the bytes of a font file that the program carries, through FreeType, with
// no list of the system's fonts. JUCE's own way from bytes to a typeface on Linux first builds its
// list of every font file in the folders fontconfig names (each file opened once), which a
// desktop with thousands of fonts pays for in seconds at the first editor; this one opens nothing.
//
// Glyphs are read as JUCE's FreeType typeface reads them (unscaled, unhinted outlines in units of
// the font's ascender-to-descender height, the advance, the 'kern' table's pairs), so text looks
// exactly as it did when JUCE made the typeface.
//
// A letter the font lacks is taken from an installed font that has it (FallbackFonts), an em of
// that font drawn as an em of this one, on the same baseline. Until the answer has come, and when
// no installed font has the letter, it takes the font's own missing-glyph shape (the box).

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <unordered_set>

namespace krv
{

class FallbackFonts;

class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    /** Copies the bytes. A typeface whose bytes FreeType cannot read has no glyphs (and a name
        that says so); it never fails otherwise. */
    EmbeddedTypeface (const void* data, size_t size);
    ~EmbeddedTypeface() override;

    /** Whether FreeType read the bytes as a font. */
    bool isValid() const noexcept;

    /** The number under which the box is drawn for a letter whose answer is pending (a
        noncharacter, never looked up, so always the box). */
    static constexpr juce::juce_wchar boxLetter = 0xffff;

    float getStringWidth (const juce::String&) override;
    void getGlyphPositions (const juce::String&, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar) override;

private:
    /** The text with every letter above 128 made into a glyph, and those whose answer is still
        pending replaced by the box letter. */
    juce::String withLettersMade (const juce::String&);
    FallbackFonts& installedFonts();

    struct Face;                    // FreeType's library and face: its headers stay in the .cpp
    std::unique_ptr<Face> face;
    int weight = 400;               // OpenType's weight class: the weight asked of installed fonts
    std::unordered_set<juce::juce_wchar> made;          // the letters given a glyph so far
    std::shared_ptr<FallbackFonts> fallback;            // taken when a letter is first missing

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};

} // namespace krv
