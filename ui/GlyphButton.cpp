/*
 * Paints one of several small icon buttons chosen by an int kind: previous and next arrows, a save
 * star, a list of saved rolls, a forget cross, a follow-project pair of arcs and a mute speaker.
 * The tooltip comes from the kind. Two flags set from outside change the look: lit switches the
 * star, follow and mute icons to the accent colours (and mute to its crossed-out shape), and
 * themed ink switches the idle colour to the theme's secondary text. An unknown kind gets no
 * tooltip and paints nothing.
 */
#include "GlyphButton.h"

#include "ui/DrawStar.h"
#include "ui/KRVLookAndFeel.h"

namespace zabo
{

GlyphButton::GlyphButton (int kindToDraw)
    : juce::Button ({}), kind (kindToDraw)
{
    setTooltip (tooltipForKind (kind));
}

GlyphButton::~GlyphButton() = default;

juce::String GlyphButton::tooltipForKind (int kind)
{
    switch (kind)
    {
        case previousRoll:  return "Previous roll";
        case nextRoll:      return "Next roll";
        case saveRoll:      return "Save this roll";
        case savedRolls:    return "Saved rolls";
        case forgetFile:    return "Forget this file";
        case followProject: return "Follow project: play in time with your DAW";
        case mute:          return "Mute the preview, without stopping it";
        default:            return {};
    }
}

// Repaints only on a change, so setting the same state again costs no paint.
void GlyphButton::setLit (bool shouldBeLit)
{
    if (lit != shouldBeLit)
    {
        lit = shouldBeLit;
        repaint();
    }
}

// There is no way back: once set, the idle colour stays the theme's.
void GlyphButton::setThemedInk()
{
    if (! themedInk)
    {
        themedInk = true;
        repaint();
    }
}

// The accent shows only on an enabled button; a disabled one keeps the idle colour at 35% alpha
// even when hovered.
juce::Colour GlyphButton::getInkColour (bool highlighted, bool down) const
{
    const auto enabled = isEnabled();

    if (enabled && (highlighted || down))
        return juce::Colour (krv::Colours::accent);

    const auto idle = themedInk ? krv::Colours::secondaryText() : juce::Colour (krv::Colours::cardLabel);
    return enabled ? idle : idle.withAlpha (0.35f);
}

// A lit glyph is the accent, brightened to accentLight while an enabled button is hovered or
// pressed; a disabled lit glyph stays the plain accent, not dimmed.
juce::Colour GlyphButton::getLitColour (bool highlighted, bool down) const
{
    if (! lit)
        return getInkColour (highlighted, down);

    const auto active = isEnabled() && (highlighted || down);
    return juce::Colour (active ? krv::Colours::accentLight : krv::Colours::accent);
}

// Degrees run clockwise from straight up (0.017453292 is π/180). p lies on the circle of radius r;
// (c, s) is the clockwise tangent, so the tip points clockwise, and the base spans 0.34 r either
// side along the radius. At 150 degrees p is below right of centre and the tip points down-left.
static void drawArrowHead (juce::Graphics& g, float cx, float cy, float r, float degrees)
{
    const auto t = degrees * 0.017453292f;
    const auto s = std::sin (t), c = std::cos (t);
    const juce::Point<float> p (cx + r * s, cy - r * c);
    const auto tip   = p + juce::Point<float> (c, s) * (0.55f * r);
    const auto outer = p + juce::Point<float> (s, -c) * (0.34f * r);
    const auto inner = p - juce::Point<float> (s, -c) * (0.34f * r);

    juce::Path head;
    head.addTriangle (tip, outer, inner);
    g.fillPath (head);
}

void GlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c  = getInkColour (highlighted, down);
    const auto cl = getLitColour (highlighted, down);

    // Insets of 5 pixels left and right and 3 pixels top and bottom, clamped at zero.
    const auto bw = (float) juce::jmax (getWidth() - 10, 0);
    const auto bh = (float) juce::jmax (getHeight() - 6, 0);
    const auto cx = 5.0f + bw / 2.0f;
    const auto cy = 3.0f + bh / 2.0f;

    switch (kind)
    {
        case previousRoll:
        case nextRoll:
        {
            // The triangle fills 78% of the height and 55% of the width, pointing left for
            // previous and right for next.
            const auto hh = bh * 0.78f / 2.0f;
            const auto hw = bw * 0.55f / 2.0f;
            juce::Path triangle;

            if (kind == previousRoll)
                triangle.addTriangle (cx + hw, cy - hh, cx + hw, cy + hh, cx - hw, cy);
            else
                triangle.addTriangle (cx - hw, cy - hh, cx - hw, cy + hh, cx + hw, cy);

            g.setColour (c);
            g.fillPath (triangle);
            break;
        }

        case saveRoll:
            drawStar (g, { 5.0f, 3.0f, bw, bh }, cl, lit);
            break;

        case savedRolls:
        {
            // The step makes the three 1.6-pixel bars span the height exactly: with bh = 14, step
            // = 6.2 and the bars start at 3, 9.2 and 15.4, the last ending at 17.
            const auto step = (bh - 4.8f) * 0.5f + 1.6f;
            g.setColour (c);

            for (int i = 0; i < 3; ++i)
                g.fillRect (juce::Rectangle<float> (5.0f, 3.0f + (float) i * step, bw, 1.6f));
            break;
        }

        case forgetFile:
        {
            const auto x1 = 5.0f + 0.26f * bw;
            const auto y1 = 3.0f + 0.26f * bh;
            const auto x2 = x1 + juce::jmax (bw - 0.52f * bw, 0.0f);
            const auto y2 = y1 + juce::jmax (bh - 0.52f * bh, 0.0f);
            g.setColour (c);
            g.drawLine (x1, y1, x2, y2, 1.6f);
            g.drawLine (x1, y2, x2, y1, 1.6f);
            break;
        }

        case followProject:
        {
            // Arcs run from 30 to 150 degrees and from 210 to 330 degrees, clockwise from up; each
            // arrow head sits at an arc's end, pointing on clockwise.
            const auto r = 0.4f * juce::jmin (bw, bh);
            juce::Path arcs;
            arcs.addCentredArc (cx, cy, r, r, 0.0f, 0.5235988f, 2.6179938f, true);
            arcs.addCentredArc (cx, cy, r, r, 0.0f, 3.6651914f, 5.7595863f, true);
            g.setColour (cl);
            g.strokePath (arcs, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            drawArrowHead (g, cx, cy, r, 150.0f);
            drawArrowHead (g, cx, cy, r, 330.0f);
            break;
        }

        case mute:
        {
            // The speaker draws in the middle 76% of the width; its body narrows from 46% to 40%
            // of that when lit, to leave room for the cross.
            const auto bw6 = bw - 0.24f * bw;
            const auto x0 = 5.0f + 0.12f * bw;
            const auto sw = bw6 * (lit ? 0.4f : 0.46f);

            juce::Path speaker;
            speaker.addRectangle (x0, cy - 0.19f * bh, 0.4f * sw, 0.38f * bh);
            speaker.startNewSubPath (x0 + 0.4f * sw, cy - 0.19f * bh);
            speaker.lineTo (x0 + sw, 3.0f);
            speaker.lineTo (x0 + sw, 3.0f + bh);
            speaker.lineTo (x0 + 0.4f * sw, cy + 0.19f * bh);
            speaker.closeSubPath();

            g.setColour (cl);
            g.fillPath (speaker);

            if (! lit)
            {
                for (int i = 0; i < 2; ++i)
                {
                    // Two waves of radius 0.26 bh and 0.46 bh, each spanning 35 to 145 degrees on
                    // the speaker's right side.
                    const auto radius = (0.26f + 0.2f * (float) i) * bh;
                    juce::Path wave;
                    wave.addCentredArc (x0 + sw + 0.12f * bw6, cy, radius, radius, 0.0f, 0.6108652f, 2.5307274f, true);
                    g.strokePath (wave, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
                }
            }
            else
            {
                // The cross has a half-size of 0.24 bh, set so its right edge sits 0.3 pixels
                // inside the speaker area's right end.
                const auto s = 0.24f * bh;
                const auto xc = x0 + bw6 - s - 0.3f;
                g.drawLine (xc - s, cy - s, xc + s, cy + s, 1.6f);
                g.drawLine (xc - s, cy + s, xc + s, cy - s, 1.6f);
            }
            break;
        }

        default:
            break;
    }
}

} // namespace zabo
