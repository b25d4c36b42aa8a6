/*
 * Turns a FreeType outline into JUCE path contours, one contour at a time, reading each point once
 * and picking a line, a quadratic or a cubic segment from its curve tag. Points are scaled and y
 * is negated, so font units with y up become path units with y down. Everything goes onto the
 * caller's path; on a malformed contour or cubic run it returns false, and the segments already
 * appended stay in the path.
 */
#include "GlyphOutline.h"

namespace krv
{

namespace
{
    using Point = juce::Point<float>;

    Point midway (Point a, Point b)
    {
        return { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
    }
}

bool glyphOutlineToPath (const FT_Outline& outline, float scale, juce::Path& path)
{
    const auto at = [&outline, scale] (int i)
    {
        // Negating y flips FreeType's upward axis to JUCE's downward one: a point at (100, 200)
        // with scale 0.01 becomes (1, -2).
        return Point (scale * (float) outline.points[i].x, -scale * (float) outline.points[i].y);
    };

    const auto tag = [&outline] (int i)   { return FT_CURVE_TAG (outline.tags[i]); };

    int first = 0;

    for (int contour = 0; contour < outline.n_contours; ++contour)
    {
        const int last = outline.contours[contour];

        // Contour end indices must rise and stay inside the point array, or at() and tag() would
        // read out of range.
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
                // The first point already opened the subpath, so it is not drawn again as a
                // zero-length line.
                if (i != first)
                    path.lineTo (here);
            }
            else if (tag (i) == FT_CURVE_TAG_CONIC)
            {
                const int next = i == last ? first : i + 1;

                if (tag (next) == FT_CURVE_TAG_CONIC)
                {
                    // Two conics in a row: this curve ends at their implied midpoint, and the next
                    // conic starts from there.
                    path.quadraticTo (here, midway (here, at (next)));
                }
                else
                {
                    path.quadraticTo (here, at (next));
                    // The on-curve point that ends this curve is used up here, so the loop skips
                    // it. When i is last, next wraps to first and the contour closes.
                    ++i;
                }
            }
            else if (tag (i) == FT_CURVE_TAG_CUBIC)
            {
                const int second = i + 1;
                const int end = i == last - 1 ? first : i + 2;

                // A cubic needs two cubic control points and then an on-curve end. When the second
                // control point is the contour's last point, the end wraps to first.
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

} // namespace krv
