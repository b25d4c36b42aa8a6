// The panel's own painting: background with gradient and grain, the header with the title, the
// seed card, the vary row's texts, the drop overlay, the dividers, the footer and the frame; in
// ZABO FX also the "FX" badge and the host status card. The children paint themselves on top.

#include "ui/ZaboAudioProcessorEditor.h"
#include "ui/KRVLookAndFeel.h"

#include "generator/Vocabulary.h"
#include "ui/Fonts.h"

#include <BinaryData.h>

#include <cmath>
#include <vector>

namespace zabo
{

namespace
{
    struct PanelColours
    {
        juce::Colour bg, ink, mutedInk, divider, frame;
    };

    PanelColours panelColours()
    {
        // The cards and the accent are the same in both themes; these follow the theme.
        if (krv::darkTheme)
            return { juce::Colour (krv::Colours::panelDark), juce::Colour (krv::Colours::inkDark),
                     juce::Colour (krv::Colours::secondaryDark), juce::Colour (krv::Colours::trackDark),
                     juce::Colour (krv::Colours::frameDark) };

        return { juce::Colour (krv::Colours::panelLight), juce::Colour (krv::Colours::inkLight),
                 juce::Colour (krv::Colours::secondaryLight), juce::Colour (krv::Colours::trackLight),
                 juce::Colour (krv::Colours::frameLight) };
    }

    const juce::Colour accent      (krv::Colours::accent);
    const juce::Colour cardFill    (krv::Colours::cardFill);
    const juce::Colour cardOutline (krv::Colours::cardOutline);
    const juce::Colour cardLabel   (krv::Colours::cardLabel);
    const juce::Colour cardValue   (krv::Colours::cardValue);

    void drawCard (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto x = (float) area.getX(), y = (float) area.getY();
        const auto w = (float) area.getWidth(), h = (float) area.getHeight();

        g.setColour (cardFill);
        g.fillRoundedRectangle ({ x, y, w, h }, 4.0f);
        g.setColour (cardOutline);
        g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, 4.0f, 1.0f);
    }
}

namespace
{
    /** The grain image, decoded once per process, and the backgrounds rendered from it. Lives
        until JUCE shuts down; used on the message thread only. */
    class PanelBackgroundCache : public juce::DeletedAtShutdown
    {
    public:
        PanelBackgroundCache() = default;
        ~PanelBackgroundCache() override   { clearSingletonInstance(); }

        juce::Image get (int width, int height, float pixelScale, juce::Colour bg)
        {
            for (const auto& entry : entries)
                if (entry.width == width && entry.height == height && entry.pixelScale == pixelScale && entry.bg == bg)
                    return entry.image;

            if (! grainLoaded)
            {
                grain = juce::ImageFileFormat::loadFrom (BinaryData::grain_overlay_png, BinaryData::grain_overlay_pngSize);
                grainLoaded = true;
            }

            // Three sizes in two themes; an odd display scale could add more, so the oldest goes.
            if (entries.size() >= 8)
                entries.erase (entries.begin());

            entries.push_back ({ width, height, pixelScale, bg, render (width, height, pixelScale, bg) });
            return entries.back().image;
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PanelBackgroundCache)

    private:
        juce::Image render (int w, int h, float pixelScale, juce::Colour bg) const
        {
            juce::Image image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) w * pixelScale)),
                               juce::jmax (1, (int) std::ceil ((float) h * pixelScale)), false);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (pixelScale));

            g.fillAll (bg);

            juce::ColourGradient gradient (bg.brighter (0.1f), 0.0f, 0.0f, bg.darker (0.1f), 0.0f, (float) h, false);
            gradient.addColour (0.45, bg);
            g.setGradientFill (gradient);
            g.fillRect (0, 0, w, h);

            if (grain.isValid())
            {
                g.setOpacity (0.055f);
                g.drawImage (grain, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h),
                             juce::RectanglePlacement::fillDestination);
            }

            return image;
        }

        struct Entry
        {
            int width, height;
            float pixelScale;
            juce::Colour bg;
            juce::Image image;
        };

        juce::Image grain;
        bool grainLoaded = false;
        std::vector<Entry> entries;

        JUCE_DECLARE_NON_COPYABLE (PanelBackgroundCache)
    };

    JUCE_IMPLEMENT_SINGLETON (PanelBackgroundCache)
}

juce::Image renderedPanelBackground (int width, int height, float pixelScale, juce::Colour bg)
{
    return PanelBackgroundCache::getInstance()->get (width, height, pixelScale, bg);
}

juce::String seedCardSummary (int numNotes, int key, int scale)
{
    const auto keyName = (key >= 0 && key < 12) ? noteName (key) : "C";
    return juce::String (numNotes) + " NOTES   " + keyName + " " + scaleDisplayName (scale);
}

void drawLogoText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                   juce::Justification justification, float strokeThickness, float angleDegrees)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), justification, 1, 1.0f);

    juce::Path path;
    glyphs.createPath (path);

    if (std::abs (angleDegrees) > 0.01f)
    {
        const auto centre = path.getBounds().getCentre();
        path.applyTransform (juce::AffineTransform::rotation (angleDegrees * 0.017453292f, centre.x, centre.y));
    }

    if (! path.isEmpty())
        g.fillPath (path);

    // The stroke makes the letters heavier than the bold face alone.
    g.strokePath (path, juce::PathStrokeType (strokeThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void ZaboAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Shows only where the panel does not reach (the panel paints every pixel of its own area).
    g.excludeClipRegion (content.getBoundsInParent());
    g.fillAll (panelColours().bg);
}

void ZaboAudioProcessorEditor::paintContent (juce::Graphics& g)
{
    const auto w = content.getWidth();
    const auto h = content.getHeight();
    const auto colours = panelColours();

    // Background: plain, gradient, grain, rendered once per size and theme (the rescaled grain is
    // by far the dearest thing the panel paints, and the play head repaints under it 30 times a
    // second). The image is made at the context's pixel scale, so drawing it back is a plain copy.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (w >= 1 && h >= 1 && pixelScale > 0.0f)
        g.drawImageTransformed (renderedPanelBackground (w, h, pixelScale, colours.bg),
                                juce::AffineTransform::scale (1.0f / pixelScale));

    // The header (title and seed card) lies above everything the play head repaints; its text
    // and the copy of the line it shows are left alone when the region to paint misses it.
    const auto headerHeight = juce::jmin (h, 112);

    if (g.clipRegionIntersects ({ 0, 0, w, headerHeight }))
        paintHeader (g, headerHeight);

    paintVaryRow (g);

    // While a file is dragged over the window; the children paint over it, and the text is the
    // drop hint's, over the piano roll.
    if (dropHighlight)
    {
        g.setColour (juce::Colour (krv::Colours::withAlpha (krv::Colours::accent, 0x1a)));
        g.fillRect (0, 0, w, h);
        g.setColour (accent);
        g.drawRect (juce::Rectangle<float> (6.0f, 6.0f, (float) juce::jmax (w - 12, 0), (float) juce::jmax (h - 12, 0)), 2.0f);
    }

   #if ! ZABO_STANDALONE_BUILD
    if (hostStatusArea.getWidth() >= 1 && hostStatusArea.getHeight() >= 1)
    {
        drawCard (g, hostStatusArea);

        const auto x1 = hostStatusArea.getX() + 14;
        const auto innerWidth = juce::jmax (hostStatusArea.getWidth() - 28, 0);
        const auto areaHeight = hostStatusArea.getHeight();
        const auto playing = processorRef.isHostPlaying();

        const auto dotCell = juce::jmin (innerWidth, 14);
        g.setColour (playing ? accent : cardLabel.withAlpha (0.5f));
        g.fillEllipse ((float) (x1 + (dotCell - 11) / 2), (float) (hostStatusArea.getY() + (areaHeight - 11) / 2), 11.0f, 11.0f);

        const auto gap = juce::jmin (innerWidth - dotCell, 10);
        const auto textX = x1 + dotCell + gap;
        g.setColour (playing ? cardValue : cardLabel);
        g.setFont (krv::Fonts::semiBold (13.0f));
        g.drawText (playing ? "HOST PLAYING" : "HOST STOPPED", textX, hostStatusArea.getY(),
                    juce::jmax (innerWidth - dotCell - gap, 0), areaHeight, juce::Justification::centredLeft, true);
    }
   #endif

    g.setColour (colours.divider);
    g.fillRect (juce::Rectangle<int> (20, 108, w - 40, 1));
    g.fillRect (juce::Rectangle<int> (20, 626, w - 40, 1));

    g.setColour (colours.mutedInk);
    g.setFont (krv::Fonts::semiBold (13.0f));
    g.drawText ("DEVELOPED BY KORVANE", 0, 632, w, 28, juce::Justification::centred, true);

    g.setColour (colours.frame);
    g.drawRect (juce::Rectangle<int> (0, 0, w, h), 1);
}

void ZaboAudioProcessorEditor::paintHeader (juce::Graphics& g, int headerHeight)
{
    const auto w = content.getWidth();
    const auto colours = panelColours();

    // Header geometry: a left column for the title, the rest for the seed card.
    const auto inner = juce::jmax (w - 40, 0);
    const auto leftWidth = juce::jmin (inner, 400);
    const auto rightWidth = inner - leftWidth;

    juce::Rectangle<int> header (0, 0, w, headerHeight);
    header.removeFromTop (8);
    const auto titleArea = header.removeFromTop (72).withX (20).withWidth (leftWidth);
    const auto subtitleHeight = juce::jmin (22, header.getHeight());

    g.setColour (colours.ink);
    const auto titleFont = krv::Fonts::bold (78.0f);
    drawLogoText (g, "ZABO", titleFont, titleArea, juce::Justification::centredLeft, 3.8f, -2.5f);

   #if ! ZABO_STANDALONE_BUILD
    {
        // The "FX" badge sits 18 px after the title, or ends on the left column's edge when the
        // title leaves no room for it.
        const auto titleWidth = (int) titleFont.getStringWidthFloat ("ZABO");
        const auto badgeX = titleWidth + 96 <= leftWidth + 20 ? titleWidth + 38 : leftWidth - 38;
        const juce::Rectangle<int> badge (badgeX, 30, 58, 34);

        g.setColour (accent);
        g.fillRoundedRectangle (badge.toFloat(), 5.0f);
        g.setColour (juce::Colour (krv::Colours::accentInk));
        g.setFont (krv::Fonts::bold (24.0f));
        g.drawText ("FX", badge, juce::Justification::centred, true);
    }
   #endif

    g.setColour (accent);
    g.setFont (krv::Fonts::bold (17.0f));
   #if ZABO_STANDALONE_BUILD
    const juce::String subtitle ("BASSLINES ON TAP");
   #else
    const juce::String subtitle ("BASSLINES ON TAP. LIVE MIDI OUT.");
   #endif
    g.drawText (subtitle, juce::Rectangle<float> (20.0f, 80.0f, (float) leftWidth, (float) subtitleHeight),
                juce::Justification::centredLeft, true);

    // Seed card.
    const auto [line, params] = processorRef.getShownLine();

    {
        const auto cardWidth = juce::jmin (rightWidth, 230);
        const auto x0 = 20 + leftWidth + rightWidth - cardWidth;
        drawCard (g, { x0, 20, cardWidth, 74 });

        const auto x = x0 + 12;
        const auto textWidth = juce::jmax (cardWidth - 24, 0);

        g.setColour (cardLabel);
        g.setFont (krv::Fonts::semiBold (13.0f));
        g.drawText ("SEED", x, 27, textWidth, 16, juce::Justification::centredLeft, true);

        // While the seed field is open it shows the number itself.
        if (! seedEditor.isVisible())
        {
            g.setColour (cardValue);
            g.setFont (krv::Fonts::semiBold (22.0f));
            g.drawText (juce::String (line.seed), x, 43, textWidth, 25, juce::Justification::centredLeft, true);
        }

        g.setColour (cardLabel);
        g.setFont (krv::Fonts::semiBold (13.0f));
        g.drawFittedText (seedCardSummary ((int) line.notes.size(), params.key, params.scale),
                          juce::Rectangle<int> (x, 68, textWidth, 19), juce::Justification::centredLeft, 1, 0.8f);
    }
}

void ZaboAudioProcessorEditor::paintVaryRow (juce::Graphics& g)
{
    // Also skipped when the region to paint misses the row (the play head's strips do): the file
    // name is fitted to its space letter by letter.
    if (varyRowArea.getWidth() < 1 || varyRowArea.getHeight() < 1 || ! isInSourceMode()
        || ! g.clipRegionIntersects (varyRowArea))
        return;

    const auto colours = panelColours();
    auto r = varyLabelArea;

    g.setColour (accent);
    g.setFont (krv::Fonts::bold (11.0f));
    g.drawText ("FROM MIDI", r.removeFromLeft (juce::jmin (r.getWidth(), 78)), juce::Justification::centredLeft, true);

    // A long file name keeps its end, where names usually differ.
    g.setColour (colours.ink);
    g.setFont (krv::Fonts::semiBold (12.0f));
    const auto& sourceName = processorRef.getStyleModel().sourceName;
    auto name = sourceName;

    while (name.length() >= 5
           && (int) std::ceil (g.getCurrentFont().getStringWidthFloat (name)) > r.getWidth() - 56)
        name = name.substring (1);

    if (name != sourceName)
        name = "..." + name;

    g.drawText (name, r.withWidth (juce::jmax (r.getWidth() - 46, 0)), juce::Justification::centredLeft, true);

    g.setColour (colours.mutedInk);
    g.drawText ("VARY", r.removeFromRight (46), juce::Justification::centredRight, true);

    g.setColour (colours.ink);
    g.drawText (juce::String (juce::roundToInt (processorRef.getVary() * 100.0f)) + "%", varyValueArea,
                juce::Justification::centredLeft, true);
}

} // namespace zabo
