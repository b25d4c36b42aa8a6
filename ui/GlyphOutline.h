#pragma once

// A FreeType glyph outline as a JUCE path: shared by the embedded typefaces and by the installed
// fonts that give the letters the embedded ones lack, so both draw their shapes the same way.

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace krv
{

/** Appends the outline to the path, in font units times scale with y pointing down, every contour
    closed. An on-curve point ends a line, a conic (quadratic) control point between two on-curve
    points makes a curve, and two conic control points in a row meet at an implied on-curve point
    midway between them; a contour may begin with a control point. False for a cubic segment cut
    short or a contour that points outside the outline. */
bool glyphOutlineToPath (const FT_Outline& outline, float scale, juce::Path& path);

} // namespace krv
