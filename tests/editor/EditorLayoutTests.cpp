// The editor opened at the three panel sizes in both themes: its size, the scale of the panel and
// the place of every child, checked against the fixed layout table of the 760 x 672 panel.

#include "EditorTestSupport.h"

namespace zabo::test
{
namespace
{

struct ExpectedBounds
{
    const char* name;
    juce::Rectangle<int> bounds;
};

std::vector<std::pair<const char*, const juce::Component*>> namedChildren (ZaboAudioProcessorEditor& e)
{
    std::vector<std::pair<const char*, const juce::Component*>> children {
        { "gearButton", &e.gearButton },
        { "previousButton", &e.previousButton },
        { "nextButton", &e.nextButton },
        { "saveButton", &e.saveButton },
        { "savedRollsButton", &e.savedRollsButton },
        { "seedHitArea", &e.seedHitArea },
        { "seedEditor", &e.seedEditor },
        { "pianoRoll", &e.pianoRoll },
        { "styleSelector", e.styleSelector.get() },
        { "rollButton", &e.rollButton },
        { "dragArea", e.dragArea.get() },
        { "settingsPanel", e.settingsPanel.get() },
        { "rollBank", e.rollBank.get() },
    };

   #if ZABO_STANDALONE_BUILD
    children.push_back ({ "muteButton", &e.muteButton });
    children.push_back ({ "followButton", &e.followButton });
    children.push_back ({ "previewButton", &e.previewButton });
    children.push_back ({ "drumsButton", &e.drumsButton });
   #endif

    static const char* const captionNames[] = { "caption0", "caption1", "caption2", "caption3", "caption4", "caption5" };
    static const char* const sliderNames[]  = { "knob0", "knob1", "knob2", "knob3", "knob4", "knob5" };
    static const char* const selectorNames[] = { "KEY", "SCALE", "OCTAVE", "RANGE", "BARS", "SOUND" };

    for (size_t i = 0; i < e.knobs.size() && i < 6; ++i)
    {
        children.push_back ({ captionNames[i], &e.knobs[i]->caption });
        children.push_back ({ sliderNames[i], &e.knobs[i]->slider });
    }

    for (size_t i = 0; i < e.selectors.size() && i < 6; ++i)
        children.push_back ({ selectorNames[i], e.selectors[i].get() });

    return children;
}

std::vector<ExpectedBounds> expectedLayout()
{
    std::vector<ExpectedBounds> table {
        { "gearButton",       { 464, 34, 34, 34 } },
        { "previousButton",   { 623, 25, 24, 18 } },
        { "nextButton",       { 650, 25, 24, 18 } },
        { "saveButton",       { 677, 25, 24, 18 } },
        { "savedRollsButton", { 704, 25, 24, 18 } },
        { "seedHitArea",      { 522, 43, 206, 25 } },
        { "seedEditor",       { 520, 42, 210, 25 } },
        { "pianoRoll",        { 20, 124, 720, 176 } },
        { "styleSelector",    { 20, 316, 180, 54 } },
        { "rollButton",       { 210, 316, 120, 54 } },
        { "dragArea",         { 566, 316, 174, 54 } },
        { "settingsPanel",    { 0, 0, 760, 672 } },
        { "rollBank",         { 0, 0, 760, 672 } },
    };

   #if ZABO_STANDALONE_BUILD
    table.push_back ({ "muteButton",    { 569, 25, 24, 18 } });
    table.push_back ({ "followButton",  { 596, 25, 24, 18 } });
    table.push_back ({ "previewButton", { 340, 316, 110, 54 } });
    table.push_back ({ "drumsButton",   { 460, 316, 96, 54 } });

    const char* const captions[] = { "caption0", "caption1", "caption2", "caption3", "caption4", "caption5" };
    const char* const sliders[]  = { "knob0", "knob1", "knob2", "knob3", "knob4", "knob5" };

    for (int i = 0; i < 6; ++i)
    {
        table.push_back ({ captions[i], { 20 + 120 * i, 388, 120, 16 } });
        table.push_back ({ sliders[i], { 28 + 120 * i, 404, 104, 90 } });
    }

    table.push_back ({ "KEY",    { 28, 506, 224, 52 } });
    table.push_back ({ "SCALE",  { 268, 506, 224, 52 } });
    table.push_back ({ "OCTAVE", { 508, 506, 224, 52 } });
    table.push_back ({ "RANGE",  { 28, 566, 224, 52 } });
    table.push_back ({ "BARS",   { 268, 566, 224, 52 } });
    table.push_back ({ "SOUND",  { 508, 566, 224, 52 } });
   #else
    const char* const captions[] = { "caption0", "caption1", "caption2", "caption3" };
    const char* const sliders[]  = { "knob0", "knob1", "knob2", "knob3" };

    for (int i = 0; i < 4; ++i)
    {
        table.push_back ({ captions[i], { 140 + 120 * i, 388, 120, 16 } });
        table.push_back ({ sliders[i], { 148 + 120 * i, 404, 104, 90 } });
    }

    table.push_back ({ "KEY",    { 28, 506, 224, 52 } });
    table.push_back ({ "SCALE",  { 268, 506, 224, 52 } });
    table.push_back ({ "OCTAVE", { 508, 506, 224, 52 } });
    table.push_back ({ "RANGE",  { 148, 566, 224, 52 } });
    table.push_back ({ "BARS",   { 388, 566, 224, 52 } });
   #endif

    return table;
}

void expectLayout (ZaboAudioProcessorEditor& e, const juce::String& context)
{
    const auto children = namedChildren (e);
    const auto table = expectedLayout();
    EXPECT_EQ (children.size(), table.size()) << context;

    for (const auto& row : table)
    {
        const auto it = std::find_if (children.begin(), children.end(),
                                      [&] (const auto& c) { return juce::String (c.first) == row.name; });
        ASSERT_NE (it, children.end()) << row.name;
        ASSERT_NE (it->second, nullptr) << row.name;
        EXPECT_EQ (it->second->getBounds(), row.bounds) << context << " " << row.name << ": "
                                                        << it->second->getBounds().toString();
        EXPECT_EQ (it->second->getParentComponent(), &e.content) << row.name;
    }
}

} // namespace

EDITOR_TEST (EditorLayout, EveryChildSitsAtItsPlaceAtEachSizeInBothThemes)
{
    const struct { float scale; int width, height; } sizes[] = {
        { 0.75f, 570, 504 }, { 1.0f, 760, 672 }, { 1.25f, 950, 840 },
    };

    for (const auto& size : sizes)
    {
        for (const bool dark : { false, true })
        {
            const auto context = juce::String (buildName()) + " scale " + juce::String (size.scale) + (dark ? " dark" : " light");
            EditorHarness h (false);
            h.processor.setPanelScale (size.scale);
            h.processor.setDarkMode (dark);
            h.makeEditor();
            ASSERT_NE (h.editor, nullptr);
            h.editor->addToDesktop (0);
            h.editor->setVisible (true);
            pumpMessages (20);

            auto& e = h.ed();
            EXPECT_EQ (e.getWidth(), size.width) << context;
            EXPECT_EQ (e.getHeight(), size.height) << context;
            EXPECT_EQ (e.content.getBounds(), juce::Rectangle<int> (0, 0, 760, 672)) << context;
            EXPECT_TRUE (e.content.getTransform() == juce::AffineTransform::scale (size.scale)) << context;
            EXPECT_EQ (krv::darkTheme, dark) << context;

            expectLayout (e, context);

            // On screen the panel is scaled: the roll button appears at its place times the scale.
            const auto shown = e.getLocalArea (&e.rollButton, e.rollButton.getLocalBounds().toFloat());
            EXPECT_NEAR (shown.getX(), 210.0f * size.scale, 0.01f) << context;
            EXPECT_NEAR (shown.getWidth(), 120.0f * size.scale, 0.01f) << context;

            // Nothing that starts hidden is showing.
            EXPECT_FALSE (e.settingsPanel->isVisible());
            EXPECT_FALSE (e.rollBank->isVisible());
            EXPECT_FALSE (e.seedEditor.isVisible());
            EXPECT_FALSE (e.varySlider.isVisible());
            EXPECT_FALSE (e.forgetButton.isVisible());
        }
    }
}

EDITOR_TEST (EditorLayout, PlugInHostCardAndMissingPreviewControls)
{
    EditorHarness h;
   #if ZABO_STANDALONE_BUILD
    EXPECT_TRUE (h.ed().previewButton.isVisible());
    EXPECT_EQ (h.ed().knobs.size(), 6u);
    EXPECT_EQ (h.ed().selectors.size(), 6u);
   #else
    EXPECT_EQ (h.ed().hostStatusArea, juce::Rectangle<int> (340, 324, 216, 38));
    EXPECT_EQ (h.ed().knobs.size(), 4u);
    EXPECT_EQ (h.ed().selectors.size(), 5u);
   #endif
}

EDITOR_TEST (EditorLayout, StoredPanelScalesAreLimitedToTheOfferedRange)
{
    const struct { float stored; int width, height; } cases[] = {
        { 0.5f, 570, 504 }, { 3.0f, 950, 840 }, { 1.1f, 836, 739 }, { 0.75f, 570, 504 }, { 1.25f, 950, 840 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (editorBoundsForScale (c.stored), juce::Rectangle<int> (c.width, c.height)) << c.stored;

        EditorHarness h (false);
        h.processor.setPanelScale (c.stored);
        h.makeEditor();
        EXPECT_EQ (h.editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (h.editor->getHeight(), c.height) << c.stored;
    }
}

EDITOR_TEST (EditorLayout, KeyboardFocusStaysWithTheEditor)
{
    EditorHarness h;
    auto& e = h.ed();
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    EXPECT_TRUE (e.hasKeyboardFocus (false));

    std::vector<juce::Component*> noFocus { &e.rollButton, &e.gearButton, e.dragArea.get(), &e.pianoRoll,
                                            &e.previousButton, &e.nextButton, &e.saveButton, &e.savedRollsButton,
                                            &e.forgetButton, &e.varySlider };
   #if ZABO_STANDALONE_BUILD
    for (auto* c : { (juce::Component*) &e.previewButton, (juce::Component*) &e.drumsButton,
                     (juce::Component*) &e.followButton, (juce::Component*) &e.muteButton })
        noFocus.push_back (c);
   #endif

    for (auto& knob : e.knobs)
        noFocus.push_back (&knob->slider);

    for (auto& selector : e.selectors)
        noFocus.push_back (selector.get());

    for (auto* c : noFocus)
        EXPECT_FALSE (c->getWantsKeyboardFocus()) << c->getName();

    // A press on the panel's empty part gives the focus back to the editor.
    e.seedEditor.setVisible (true);
    e.seedEditor.grabKeyboardFocus();
    e.seedEditor.setVisible (false);
    clickAt (e.content, { 10.0f, 650.0f });
    EXPECT_TRUE (e.hasKeyboardFocus (false));
}

} // namespace zabo::test
