/*
 * Paints the settings button as a gear: a disc with eight teeth, filled in the accent colour while
 * hovered or pressed and in the secondary text colour otherwise, with a small centre hole painted
 * over in the panel background colour.
 */
#include "GearButton.h"

#include "ui/KRVLookAndFeel.h"

namespace zabo
{

GearButton::GearButton()
    : juce::Button ("Settings")
{
    setTooltip ("Settings");
}

void GearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A 3-pixel margin on each side, clamped at zero so a tiny button gets no negative size; r is
    // half the shorter side, e.g. a 26 × 20 button gives 20 × 14 and r = 7.
    const auto bw = (float) juce::jmax (getWidth() - 6, 0);
    const auto bh = (float) juce::jmax (getHeight() - 6, 0);
    const juce::Point<float> centre (3.0f + bw / 2.0f, 3.0f + bh / 2.0f);
    const auto r = juce::jmin (bw, bh) / 2.0f;

    juce::Path gear;
    gear.addEllipse (centre.x - 0.62f * r, centre.y - 0.62f * r, 1.24f * r, 1.24f * r);

    constexpr float halfWidth = 0.1427997f;
    // Angles run clockwise from straight up (y points down), so the first tooth points up and the
    // others follow every 45 degrees.
    const auto polar = [] (float rho, float theta) { return juce::Point<float> (rho * std::sin (theta), -rho * std::cos (theta)); };

    for (int i = 0; i < 8; ++i)
    {
        const auto a = (float) i * juce::MathConstants<float>::twoPi * 0.125f;
        juce::Path tooth;
        tooth.startNewSubPath (polar (0.55f * r, a - halfWidth));
        tooth.lineTo (polar (0.98f * r, a - halfWidth));
        tooth.lineTo (polar (0.98f * r, a + halfWidth));
        tooth.lineTo (polar (0.55f * r, a + halfWidth));
        tooth.closeSubPath();
        gear.addPath (tooth, juce::AffineTransform::translation (centre.x, centre.y));
    }

    // Each tooth starts at 0.55 r, inside the 0.62 r disc; non-zero winding fills that overlap,
    // where even-odd filling would leave a gap.
    gear.setUsingNonZeroWinding (true);
    g.setColour ((highlighted || down) ? juce::Colour (krv::Colours::accent) : krv::Colours::secondaryText());
    g.fillPath (gear);

    // The hole is painted over, not cut out, so it shows the panel colour rather than what lies
    // behind the button.
    g.setColour (krv::Colours::panelBackground());
    g.fillEllipse (centre.x - 0.26f * r, centre.y - 0.26f * r, 0.52f * r, 0.52f * r);
}

} // namespace zabo
