#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zabo
{

/** The five-pointed star of the saved-rolls rows and the save glyph: one point up, centred in the
    area, outer radius half the area's smaller side, inner radius 0.45 of it; filled, or outlined
    1.3 px wide. */
void drawStar (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, bool filled);

/** The star's outline as a closed path (what drawStar fills or strokes). */
juce::Path makeStarPath (juce::Rectangle<float> area);

} // namespace zabo
