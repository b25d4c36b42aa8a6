#include "EmbeddedTypeface.h"
#include "FallbackFonts.h"
#include "GlyphOutline.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>

namespace krv
{

/** A FreeType library of the typeface's own and the face read from its copy of the bytes. */
struct EmbeddedTypeface::Face
{
    Face (const void* data, size_t size)
        : bytes (data, size)
    {
        if (FT_Init_FreeType (&library) != 0)
        {
            library = nullptr;
            return;
        }

        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (bytes.getData()), (FT_Long) bytes.getSize(), 0, &face) != 0)
        {
            face = nullptr;
            return;
        }

        // Characters are looked up by code point; a font without a Unicode map keeps its first map.
        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap (face, face->charmaps[0]);
    }

    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face (face);

        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    juce::MemoryBlock bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Face)
};

EmbeddedTypeface::EmbeddedTypeface (const void* data, size_t size)
    : face (std::make_unique<Face> (data, size))
{
    if (auto* f = face->face)
    {
        const juce::String family (f->family_name), style (f->style_name);
        setCharacteristics (family.isNotEmpty() ? family : juce::String ("Embedded"),
                            style.isNotEmpty() ? style : juce::String ("Regular"),
                            (float) f->ascender / (float) (f->ascender - f->descender), L' ');

        if (const auto* os2 = static_cast<const TT_OS2*> (FT_Get_Sfnt_Table (f, FT_SFNT_OS2)))
            if (os2->usWeightClass >= 100 && os2->usWeightClass <= 1000)
                weight = os2->usWeightClass;
    }
    else
    {
        setCharacteristics ("Unreadable embedded font", "Regular", 1.0f, L' ');
    }
}

EmbeddedTypeface::~EmbeddedTypeface() = default;

bool EmbeddedTypeface::isValid() const noexcept
{
    return face->face != nullptr;
}

float EmbeddedTypeface::getStringWidth (const juce::String& text)
{
    return CustomTypeface::getStringWidth (withLettersMade (text));
}

void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    CustomTypeface::getGlyphPositions (withLettersMade (text), glyphs, xOffsets);
}

juce::String EmbeddedTypeface::withLettersMade (const juce::String& text)
{
    auto* f = face->face;

    if (f == nullptr)
        return text;

    // Every letter below 128 is the font's own (or drawn as its box): nothing to ask. Above, the
    // letters met for the first time.
    std::vector<juce::juce_wchar> unmade, missing;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (c >= 128 && made.count (c) == 0 && std::find (unmade.begin(), unmade.end(), c) == unmade.end())
            unmade.push_back (c);
    }

    if (unmade.empty())
        return text;

    for (const auto c : unmade)
        if (FT_Get_Char_Index (f, (FT_ULong) c) == 0 && FallbackFonts::mayLookUp (c))
            missing.push_back (c);

    // The letters of the text that the font lacks are asked for together, and waited for a
    // little: usually they are drawn right the first time.
    if (! missing.empty())
        installedFonts().request (missing, weight, FallbackFonts::waitForAnswersMs);

    std::vector<juce::juce_wchar> pending;

    for (const auto c : unmade)
        if (! loadGlyphIfPossible (c))
            pending.push_back (c);

    if (pending.empty())
        return text;

    // A letter still being looked up is drawn as the box for now, under the box's own number, so
    // that no cache of JUCE's keeps the box under the letter's (the letter's shape is made when
    // its answer has come, and the texts are laid out again then).
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 4 * pending.size());

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        result += juce::String::charToString (std::find (pending.begin(), pending.end(), c) != pending.end() ? boxLetter : c);
    }

    return result;
}

FallbackFonts& EmbeddedTypeface::installedFonts()
{
    if (fallback == nullptr)
        fallback = FallbackFonts::getInstance();

    return *fallback;
}

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    auto* f = face->face;

    if (f == nullptr || f->ascender == f->descender)
        return false;

    // A character the font lacks maps to glyph 0, the font's shape for a missing glyph; the box
    // letter always does.
    const auto glyphIndex = character == boxLetter ? 0u : FT_Get_Char_Index (f, (FT_ULong) character);
    const auto unitsPerHeight = (float) (f->ascender - f->descender);

    if (glyphIndex == 0 && character != boxLetter && FallbackFonts::mayLookUp (character))
    {
        FallbackFonts::Glyph glyph;

        switch (installedFonts().find (character, weight, glyph))
        {
            case FallbackFonts::Answer::pending:
                return false;

            case FallbackFonts::Answer::found:
            {
                // An em of the other font is an em of this one, on the same baseline.
                const auto em = (float) f->units_per_EM / unitsPerHeight;
                glyph.shape.applyTransform (juce::AffineTransform::scale (em));
                addGlyph (character, glyph.shape, glyph.advance * em);
                made.insert (character);
                return true;
            }

            case FallbackFonts::Answer::none:
                break;
        }
    }

    if (FT_Load_Glyph (f, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
         || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    // Font units become fractions of the font's height, ascender to descender.
    const auto scale = 1.0f / unitsPerHeight;
    juce::Path shape;

    if (! glyphOutlineToPath (f->glyph->outline, scale, shape))
        return false;

    addGlyph (character, shape, (float) f->glyph->metrics.horiAdvance * scale);
    made.insert (character);

    // The pairs of the font's 'kern' table that begin with this character.
    if (FT_HAS_KERNING (f))
    {
        FT_UInt rightGlyph = 0;

        for (auto right = FT_Get_First_Char (f, &rightGlyph); rightGlyph != 0; right = FT_Get_Next_Char (f, right, &rightGlyph))
        {
            FT_Vector kerning {};

            if (FT_Get_Kerning (f, glyphIndex, rightGlyph, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                addKerningPair (character, (juce::juce_wchar) right, (float) kerning.x / unitsPerHeight);
        }
    }

    return true;
}

} // namespace krv
