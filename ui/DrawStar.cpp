/*
 * Builds a five-pointed star from ten points that alternate between the outer and inner radius,
 * and fills or strokes it. drawStar always draws the outline from makeStarPath.
 */
#include "DrawStar.h"

#include <cmath>

namespace zabo
{

juce::Path makeStarPath (juce::Rectangle<float> area)
{
    const auto cx = area.getX() + area.getWidth() * 0.5f;
    const auto cy = area.getY() + area.getHeight() * 0.5f;
    // The smaller side sets the radius, so the star stays inside a non-square area.
    const auto outer = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const auto inner = outer * 0.45f;
    constexpr float pi = 3.1415927f;

    juce::Path star;

    for (int i = 0; i < 10; ++i)
    {
        const auto radius = (i % 2 == 0) ? outer : inner;
        // Each step turns 36 degrees; the minus pi/2 puts point 0 at (cx, cy - outer), straight
        // up, since screen y grows downward.
        const auto angle = (float) i * pi / 5.0f - pi / 2.0f;
        const juce::Point<float> p (cx + std::cos (angle) * radius, cy + std::sin (angle) * radius);

        if (i == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }

    star.closeSubPath();
    return star;
}

void drawStar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool filled)
{
    const auto star = makeStarPath (area);
    g.setColour (colour);

    if (filled)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.3f));
}

} // namespace zabo
