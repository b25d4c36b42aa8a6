// The editor opened at the three panel sizes in both themes: its size, the scale of the panel and
// the place of every child, checked against the fixed layout table of the 760 x 672 panel.

#include "EditorTestSupport.h"

#include <algorithm>

namespace zabo::test
{
namespace
{

// One row of the expected layout: a child's lookup name and its bounds in the unscaled 760 x 672
// panel, in the same coordinates that Component::getBounds returns for a child of the content.
struct ExpectedBounds
{
    const char* name;
    juce::Rectangle<int> bounds;
};

// Pairs each checked child with the name that expectedLayout uses for it, so the two lists can be
// matched row by row. Knobs and selectors are added only up to the count the editor has, and never
// more than six. A build with four knobs therefore yields knob0 to knob3 only, and the size check
// in expectLayout catches any child that is missing or extra.
std::vector<std::pair<const char*, const juce::Component*>> namedChildren (ZaboAudioProcessorEditor& e)
{
    EditorParts ui (e);
    std::vector<std::pair<const char*, const juce::Component*>> children {
        { "gearButton", &ui.gearButton },
        { "previousButton", &ui.previousButton },
        { "nextButton", &ui.nextButton },
        { "saveButton", &ui.saveButton },
        { "savedRollsButton", &ui.savedRollsButton },
        { "seedHitArea", &ui.seedHitArea },
        { "seedEditor", &ui.seedEditor },
        { "pianoRoll", &ui.pianoRoll },
        { "styleSelector", ui.styleSelector },
        { "rollButton", &ui.rollButton },
        { "dragArea", ui.dragArea },
        { "settingsPanel", ui.settingsPanel },
        { "rollBank", ui.rollBank },
    };

   #if ZABO_STANDALONE_BUILD
    // Standalone-only buttons are appended under the same flag as their rows in expectedLayout, so
    // both lists grow together.
    children.push_back ({ "muteButton", &ui.muteButton });
    children.push_back ({ "followButton", &ui.followButton });
    children.push_back ({ "previewButton", &ui.previewButton });
    children.push_back ({ "drumsButton", &ui.drumsButton });
   #endif

    static const char* const captionNames[] = { "caption0", "caption1", "caption2", "caption3", "caption4", "caption5" };
    static const char* const sliderNames[]  = { "knob0", "knob1", "knob2", "knob3", "knob4", "knob5" };
    // Selector names are positional: ui.selectors[i] gets selectorNames[i], so the editor's
    // selector order must match the KEY, SCALE, OCTAVE, RANGE, BARS, SOUND order of the table.
    static const char* const selectorNames[] = { "KEY", "SCALE", "OCTAVE", "RANGE", "BARS", "SOUND" };

    for (size_t i = 0; i < ui.knobs.size() && i < 6; ++i)
    {
        children.push_back ({ captionNames[i], &ui.knobs[i]->caption });
        children.push_back ({ sliderNames[i], &ui.knobs[i]->slider });
    }

    for (size_t i = 0; i < ui.selectors.size() && i < 6; ++i)
        children.push_back ({ selectorNames[i], ui.selectors[i] });

    return children;
}

// Builds the fixed table for the panel. Knob columns are 120 wide, and each slider is inset 8 px
// on both sides (x + 8, width 104). With six knobs the columns start at 20, so knob5 ends at 20 +
// 6 * 120 = 740, which leaves a 20 px margin. Selectors step by 240 from x = 28, three to a row.
std::vector<ExpectedBounds> expectedLayout()
{
    // settingsPanel and rollBank span the whole panel because they lie over it when shown; they
    // start hidden.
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
        // With four knobs the row starts at 140 so it is centred: 140 + 4 * 120 = 620, which
        // leaves 140 px on each side of the 760 panel.
        table.push_back ({ captions[i], { 140 + 120 * i, 388, 120, 16 } });
        table.push_back ({ sliders[i], { 148 + 120 * i, 404, 104, 90 } });
    }

    table.push_back ({ "KEY",    { 28, 506, 224, 52 } });
    table.push_back ({ "SCALE",  { 268, 506, 224, 52 } });
    table.push_back ({ "OCTAVE", { 508, 506, 224, 52 } });
    // The second row holds only two selectors, so it starts at 148 instead of 28 and sits centred
    // under the three above.
    table.push_back ({ "RANGE",  { 148, 566, 224, 52 } });
    table.push_back ({ "BARS",   { 388, 566, 224, 52 } });
   #endif

    return table;
}

// Compares every table row with the child of the same name. Bounds are read in the content's own
// coordinates, so one table holds at every scale. Each child must also be a direct child of
// ui.content. A failed ASSERT here returns from this helper only, not from the calling test.
void expectLayout (ZaboAudioProcessorEditor& e, const juce::String& context)
{
    EditorParts ui (e);
    const auto children = namedChildren (e);
    const auto table = expectedLayout();
    // EXPECT rather than ASSERT, so a count mismatch still lets every row be checked and reported
    // by name.
    EXPECT_EQ (children.size(), table.size()) << context;

    for (const auto& row : table)
    {
        const auto it = std::find_if (children.begin(), children.end(),
                                      [&] (const auto& c) { return juce::String (c.first) == row.name; });
        ASSERT_NE (it, children.end()) << row.name;
        ASSERT_NE (it->second, nullptr) << row.name;
        EXPECT_EQ (it->second->getBounds(), row.bounds) << context << " " << row.name << ": "
                                                        << it->second->getBounds().toString();
        EXPECT_EQ (it->second->getParentComponent(), &ui.content) << row.name;
    }
}

} // namespace

EDITOR_TEST (EditorLayout, EveryChildSitsAtItsPlaceAtEachSizeInBothThemes)
{
    // Each scale with the editor size it should give, the panel size times the scale: 0.75 gives
    // 570 x 504 and 1.25 gives 950 x 840.
    const struct { float scale; int width, height; } sizes[] = {
        { 0.75f, 570, 504 }, { 1.0f, 760, 672 }, { 1.25f, 950, 840 },
    };

    for (const auto& size : sizes)
    {
        for (const bool dark : { false, true })
        {
            const auto context = juce::String (buildName()) + " scale " + juce::String (size.scale) + (dark ? " dark" : " light");
            EditorHarness h (false);
            // Scale and theme are set on the processor before the editor is made, so the editor is
            // built with them.
            h.processor.setPanelScale (size.scale);
            h.processor.setDarkMode (dark);
            h.makeEditor();
            ASSERT_NE (h.editor, nullptr);
            // Puts the editor on the desktop and shows it, then lets queued messages run before
            // anything is measured.
            h.editor->addToDesktop (0);
            h.editor->setVisible (true);
            pumpMessages (20);

            auto& e = h.ed();
            auto& ui = h.parts();
            EXPECT_EQ (e.getWidth(), size.width) << context;
            EXPECT_EQ (e.getHeight(), size.height) << context;
            // The content keeps its 760 x 672 bounds at every scale. Only its transform scales it,
            // and that is why the editor's outer size changes while the child bounds do not.
            EXPECT_EQ (ui.content.getBounds(), juce::Rectangle<int> (0, 0, 760, 672)) << context;
            EXPECT_TRUE (ui.content.getTransform() == juce::AffineTransform::scale (size.scale)) << context;
            // krv::darkTheme is a global; this checks that the processor's dark-mode setting
            // reached it.
            EXPECT_EQ (krv::darkTheme, dark) << context;

            expectLayout (e, context);

            // On screen the panel is scaled: the roll button appears at its place times the scale.
            const auto shown = e.getLocalArea (&ui.rollButton, ui.rollButton.getLocalBounds().toFloat());
            // At 1.25 the roll button at x 210, width 120 shows at x 262.5, width 150; the 0.01
            // tolerance absorbs float rounding.
            EXPECT_NEAR (shown.getX(), 210.0f * size.scale, 0.01f) << context;
            EXPECT_NEAR (shown.getWidth(), 120.0f * size.scale, 0.01f) << context;

            // Nothing that starts hidden is showing.
            EXPECT_FALSE (ui.settingsPanel->isVisible());
            EXPECT_FALSE (ui.rollBank->isVisible());
            EXPECT_FALSE (ui.seedEditor.isVisible());
            EXPECT_FALSE (ui.varySlider.isVisible());
            EXPECT_FALSE (ui.forgetButton.isVisible());
        }
    }
}

// In the plug-in build, hostStatusArea takes the place of the standalone preview and drums
// buttons. It spans x 340 to 340 + 216 = 556, the same span those buttons cover. It sits 8 px
// inside their 54 px row: y 316 + 8 = 324, height 54 - 16 = 38.
EDITOR_TEST (EditorLayout, PlugInHostCardAndMissingPreviewControls)
{
    EditorHarness h;
   #if ZABO_STANDALONE_BUILD
    EXPECT_TRUE (h.parts().previewButton.isVisible());
    EXPECT_EQ (h.parts().knobs.size(), 6u);
    EXPECT_EQ (h.parts().selectors.size(), 6u);
   #else
    EXPECT_EQ (h.ed().inspect().hostStatusArea, juce::Rectangle<int> (340, 324, 216, 38));
    EXPECT_EQ (h.parts().knobs.size(), 4u);
    EXPECT_EQ (h.parts().selectors.size(), 5u);
   #endif
}

// Checks which parameter each knob and selector binds in this build, in order, because view lists
// are compared as ordered string arrays.
EDITOR_TEST (EditorLayout, ChildrenAreFoundByTheirIdsAndBindParametersOfThisBuild)
{
    EditorHarness h (false);
    auto& ui = h.parts();       // every child found by its id, of its type (or the test fails)
    const auto view = h.ed().inspect();

   #if ZABO_STANDALONE_BUILD
    const juce::StringArray knobs { ParamIds::density, ParamIds::length, ParamIds::slide, ParamIds::swing,
                                    ParamIds::volume, ParamIds::drumLevel };
    const juce::StringArray steppers { ParamIds::key, ParamIds::scale, ParamIds::baseOctave, ParamIds::octaveRange,
                                       ParamIds::bars, ParamIds::sound };
   #else
    const juce::StringArray knobs { ParamIds::density, ParamIds::length, ParamIds::slide, ParamIds::swing };
    const juce::StringArray steppers { ParamIds::key, ParamIds::scale, ParamIds::baseOctave, ParamIds::octaveRange,
                                       ParamIds::bars };
   #endif
    EXPECT_EQ (view.knobParameterIds, knobs);
    EXPECT_EQ (view.selectorParameterIds, steppers);
    // The style selector binds genre and is kept out of the stepper list.
    EXPECT_EQ (ui.styleSelector->getParameterId(), juce::String (ParamIds::genre));

    // Every parameter the editor binds is one of this build's.
    juce::StringArray bound (knobs);
    bound.addArray (steppers);
    bound.add (ParamIds::genre);
    // Besides the knob and stepper ids, the bound list includes genre and vary.
    bound.add (ParamIds::vary);

    for (auto& id : bound)
    {
        // Two separate checks: the id is in this build's parameterIds list, and the processor's
        // value tree really holds a parameter by that id.
        EXPECT_TRUE (std::any_of (parameterIds.begin(), parameterIds.end(), [&id] (const char* p) { return id == p; })) << id;
        EXPECT_NE (h.processor.apvts.getParameter (id), nullptr) << id;
    }

    // No two children of the panel share an id, and the ids are no text the user sees.
    juce::StringArray ids;

    // Only direct children of the content are checked for ids; components nested deeper are not
    // visited.
    for (auto* child : ui.content.getChildren())
    {
        const auto id = child->getComponentID();
        EXPECT_TRUE (id.isNotEmpty());
        EXPECT_FALSE (ids.contains (id)) << id;
        ids.add (id);

        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            // A button's visible text must differ from its component id.
            EXPECT_NE (button->getButtonText(), id);
        }
    }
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

// The editor itself wants keyboard focus and holds it once made, while none of the listed controls
// ask for focus.
EDITOR_TEST (EditorLayout, KeyboardFocusStaysWithTheEditor)
{
    EditorHarness h;
    auto& e = h.ed();
    auto& ui = h.parts();
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    EXPECT_TRUE (e.hasKeyboardFocus (false));

    std::vector<juce::Component*> noFocus { &ui.rollButton, &ui.gearButton, ui.dragArea, &ui.pianoRoll,
                                            &ui.previousButton, &ui.nextButton, &ui.saveButton, &ui.savedRollsButton,
                                            &ui.forgetButton, &ui.varySlider };
   #if ZABO_STANDALONE_BUILD
    for (auto* c : { (juce::Component*) &ui.previewButton, (juce::Component*) &ui.drumsButton,
                     (juce::Component*) &ui.followButton, (juce::Component*) &ui.muteButton })
        noFocus.push_back (c);
   #endif

    for (auto& knob : ui.knobs)
        noFocus.push_back (&knob->slider);

    for (auto& selector : ui.selectors)
        noFocus.push_back (selector);

    for (auto* c : noFocus)
        EXPECT_FALSE (c->getWantsKeyboardFocus()) << c->getName();

    // A press on the panel's empty part gives the focus back to the editor.
    ui.seedEditor.setVisible (true);
    ui.seedEditor.grabKeyboardFocus();
    ui.seedEditor.setVisible (false);
    clickAt (ui.content, { 10.0f, 650.0f });
    EXPECT_TRUE (e.hasKeyboardFocus (false));
}

} // namespace zabo::test
