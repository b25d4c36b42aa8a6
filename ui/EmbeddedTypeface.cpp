#include "EmbeddedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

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

namespace
{
    using Point = juce::Point<float>;

    Point midway (Point a, Point b)
    {
        return { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
    }

    /** A glyph's outline as a path, in font units times scale with y pointing down, every contour
        closed. An on-curve point ends a line, a conic (quadratic) control point between two
        on-curve points makes a curve, and two conic control points in a row meet at an implied
        on-curve point midway between them; a contour may begin with a control point. False for
        a cubic segment cut short. */
    bool outlineToPath (const FT_Outline& outline, float scale, juce::Path& path)
    {
        const auto at = [&outline, scale] (int i)
        {
            return Point (scale * (float) outline.points[i].x, -scale * (float) outline.points[i].y);
        };

        const auto tag = [&outline] (int i)   { return FT_CURVE_TAG (outline.tags[i]); };

        int first = 0;

        for (int contour = 0; contour < outline.n_contours; ++contour)
        {
            const int last = outline.contours[contour];

            if (last < first || last >= outline.n_points)
                return false;

            // Where the contour starts: its first point when that lies on the curve; otherwise its
            // last point when that does, else the implied point between the two.
            auto start = at (first);

            if (tag (first) == FT_CURVE_TAG_CONIC)
                start = tag (last) == FT_CURVE_TAG_ON ? at (last) : midway (at (first), at (last));

            path.startNewSubPath (start);

            for (int i = first; i <= last; ++i)
            {
                const auto here = at (i);

                if (tag (i) == FT_CURVE_TAG_ON)
                {
                    if (i != first)
                        path.lineTo (here);
                }
                else if (tag (i) == FT_CURVE_TAG_CONIC)
                {
                    const int next = i == last ? first : i + 1;

                    if (tag (next) == FT_CURVE_TAG_CONIC)
                    {
                        path.quadraticTo (here, midway (here, at (next)));
                    }
                    else
                    {
                        path.quadraticTo (here, at (next));
                        ++i;
                    }
                }
                else if (tag (i) == FT_CURVE_TAG_CUBIC)
                {
                    const int second = i + 1;
                    const int end = i == last - 1 ? first : i + 2;

                    if (i >= last || tag (second) != FT_CURVE_TAG_CUBIC || tag (end) != FT_CURVE_TAG_ON)
                        return false;

                    path.cubicTo (here, at (second), at (end));
                    i += 2;
                }
            }

            path.closeSubPath();
            first = last + 1;
        }

        return true;
    }
}

EmbeddedTypeface::EmbeddedTypeface (const void* data, size_t size)
    : face (std::make_unique<Face> (data, size))
{
    if (auto* f = face->face)
    {
        const juce::String family (f->family_name), style (f->style_name);
        setCharacteristics (family.isNotEmpty() ? family : juce::String ("Embedded"),
                            style.isNotEmpty() ? style : juce::String ("Regular"),
                            (float) f->ascender / (float) (f->ascender - f->descender), L' ');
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

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    auto* f = face->face;

    if (f == nullptr || f->ascender == f->descender)
        return false;

    // A character the font lacks maps to glyph 0, the font's shape for a missing glyph.
    const auto glyphIndex = FT_Get_Char_Index (f, (FT_ULong) character);

    if (FT_Load_Glyph (f, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
         || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    // Font units become fractions of the font's height, ascender to descender.
    const auto unitsPerHeight = (float) (f->ascender - f->descender);
    const auto scale = 1.0f / unitsPerHeight;
    juce::Path shape;

    if (! outlineToPath (f->glyph->outline, scale, shape))
        return false;

    addGlyph (character, shape, (float) f->glyph->metrics.horiAdvance * scale);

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
