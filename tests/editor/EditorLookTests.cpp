// The editor as a user meets it beyond its own panel: the selector menus, tooltips and the message
// box drawn in the program's look in both themes (screenshots and pixel probes), the saved-rolls
// scroll bar, the drop hint over the piano roll, the keyboard focus when the window first shows,
// and the ways out of the settings overlay.

#include "EditorTestSupport.h"

#include "support/ThemeProbes.h"
#include "ui/InfoMessage.h"

namespace zabo::test
{
namespace
{

/** How many pixels of the area are within the tolerance of the colour. */
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y).getARGB(), colour, tolerance))
                ++n;

    return n;
}

/** The top-level window of an open popup menu, if one is open. */
juce::Component* findMenuWindow (juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* c = desktop.getComponent (i);

        if (c != &editor && c->isVisible() && dynamic_cast<juce::AlertWindow*> (c) == nullptr
            && dynamic_cast<juce::TooltipWindow*> (c) == nullptr && c->getPeer() != editor.getPeer())
            return c;
    }

    return nullptr;
}

const char* themeName (bool dark)   { return dark ? "dark" : "light"; }

/** A shown editor for checks made in the light theme and then in the dark one; the light theme
    is put back after the editor has gone. */
struct ThemedEditor : ThemeGuard, EditorHarness
{
    /** Runs the check with the editor in each theme in turn, to the first fatal failure. */
    template <typename Check>
    void inBothThemes (Check&& check)
    {
        for (const auto dark : { false, true })
        {
            ed().setDarkMode (dark);
            check (dark);

            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
};

} // namespace

EDITOR_TEST (EditorLook, SelectorMenusTakeTheEditorsLookInBothThemes)
{
    ThemedEditor h;
    auto& e = h.ed();
    auto& ui = h.parts();

    h.inBothThemes ([&] (bool dark)
    {
        auto* selector = ui.styleSelector;
        selector->showChoiceMenu();

        juce::Component* menu = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { menu = findMenuWindow (e); return menu != nullptr && menu->getHeight() > 40; }, 2000));
        pumpMessages (50);

        EXPECT_EQ (&menu->getLookAndFeel(), &ui.lookAndFeel);
        const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
        screenshot (*menu, juce::String ("menu-") + themeName (dark));

        // The menu's own colours, not JUCE's slate blue: the fill, the light text, the current
        // (ticked) item's tint.
        const auto all = image.getBounds();
        EXPECT_GT (countNear (image, all, krv::Colours::menuFill, 1), all.getWidth() * all.getHeight() / 3) << themeName (dark);
        EXPECT_GT (countNear (image, all, krv::Colours::cardValue, 8), 20) << themeName (dark);
        EXPECT_EQ (countNear (image, all, 0xff263238, 6), 0) << themeName (dark);   // V4's dark menu fill

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([&] { return findMenuWindow (e) == nullptr; }, 2000));
    });
}

EDITOR_TEST (EditorLook, TooltipsUseTheEmbeddedFaceAndTheTableColours)
{
    ThemedEditor h;
    auto& e = h.ed();
    auto& ui = h.parts();

    h.inBothThemes ([&] (bool dark)
    {
        // A tip breaks only where its text does: two lines of text, two lines of tip.
        const auto tip = ui.rollButton.getTooltip();
        ASSERT_EQ (juce::StringArray::fromLines (tip).size(), 2);
        ui.tooltipWindow.displayTip (e.localPointToGlobal (juce::Point<int> (100, 400)), tip);
        ASSERT_TRUE (pumpUntil ([&] { return ui.tooltipWindow.isVisible(); }, 1000));

        const auto lineHeight = krv::Fonts::regular (14.0f).getHeight();
        EXPECT_LT ((float) ui.tooltipWindow.getHeight(), 3.0f * lineHeight + 14.0f) << themeName (dark);
        EXPECT_TRUE (e.getLocalBounds().contains (ui.tooltipWindow.getBounds()));

        const auto image = ui.tooltipWindow.createComponentSnapshot (ui.tooltipWindow.getLocalBounds());
        screenshot (ui.tooltipWindow, juce::String ("tooltip-") + themeName (dark));
        const auto all = image.getBounds();
        EXPECT_EQ (image.getPixelAt (all.getWidth() / 2, 3).getARGB(), krv::Colours::menuFill) << themeName (dark);
        EXPECT_TRUE (near (image.getPixelAt (all.getWidth() / 2, 0).getARGB(), krv::Colours::cardOutline, 24)) << themeName (dark);
        EXPECT_GT (countNear (image, all, krv::Colours::cardValue, 8), 20) << themeName (dark);
        ui.tooltipWindow.hideTip();
    });

    // Every tip of the panel fits the smallest window.
    const auto small = editorBoundsForScale (0.75f);
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        {
            const auto text = client->getTooltip();

            if (text.isNotEmpty())
            {
                const auto bounds = ui.lookAndFeel.getTooltipBounds (text, { 10, 10 }, small);
                EXPECT_TRUE (small.contains (bounds)) << text;
                EXPECT_LE (bounds.getHeight(), (int) (juce::StringArray::fromLines (text).size() * (int) std::ceil (krv::Fonts::regular (14.0f).getHeight() * 1.2f) + 15)) << text;
            }
        }

        for (auto* child : c.getChildren())
            visit (*child);
    };

    visit (ui.content);
}

EDITOR_TEST (EditorLook, TheMessageBoxIsDrawnInTheProgramsLookWithTheWholeIcon)
{
    ThemedEditor h;
    auto& e = h.ed();

    h.inBothThemes ([&] (bool dark)
    {
        showInfoMessage (e, ZaboAudioProcessorEditor::unreadableFileMessage);

        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { alert = findAlertWindow(); return alert != nullptr && alert->isShowing(); }, 2000));
        EXPECT_EQ (alert->getName(), "ZABO");
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (alert->getLookAndFeel().getAlertWindowMessageFont().getTypefacePtr(), krv::Fonts::regularTypeface());

        const auto image = alert->createComponentSnapshot (alert->getLocalBounds());
        screenshot (*alert, juce::String ("message-box-") + themeName (dark));

        EXPECT_EQ (image.getPixelAt (alert->getWidth() / 2, 12).getARGB(), krv::Colours::menuFill) << themeName (dark);
        EXPECT_GT (countNear (image, image.getBounds(), krv::Colours::cardValue, 8), 100) << themeName (dark);

        // The icon lies whole inside the box: its disc's top, bottom, left and right all show,
        // and the "i" is cut into its middle.
        const auto icon = krv::KRVLookAndFeel::getAlertIconArea();
        const auto cx = (int) icon.getCentreX(), cy = (int) icon.getCentreY();
        ASSERT_TRUE (alert->getLocalBounds().toFloat().contains (icon));

        for (const auto p : { juce::Point<int> (cx, (int) icon.getY() + 3), juce::Point<int> (cx, (int) icon.getBottom() - 3),
                              juce::Point<int> ((int) icon.getX() + 3, cy), juce::Point<int> ((int) icon.getRight() - 3, cy) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), krv::Colours::accent) << p.toString() << " " << themeName (dark);

        EXPECT_GT (countNear (image, icon.toNearestInt().withSizeKeepingCentre (8, 24), krv::Colours::accentInk, 8), 10);

        alert->triggerButtonClick ("OK");
        ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() == nullptr; }, 2000));
    });
}

EDITOR_TEST (EditorLook, TheSavedRollsScrollBarUsesTheTableColours)
{
    EditorHarness h;
    auto& ui = h.parts();
    auto& bar = ui.rollBank->getViewport().getVerticalScrollBar();
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId).getARGB(), krv::Colours::scrollThumb);
}

EDITOR_TEST (EditorLook, TheDropHintShowsOverThePianoRoll)
{
    EditorHarness h;
    auto& e = h.ed();
    auto& ui = h.parts();
    const auto hint = ui.dropHint.getBounds();

    // Over the roll, above it in the z-order, and it takes no clicks.
    EXPECT_TRUE (ui.pianoRoll.getBounds().contains (hint));
    EXPECT_GT (ui.content.getIndexOfChildComponent (&ui.dropHint), ui.content.getIndexOfChildComponent (&ui.pianoRoll));
    EXPECT_EQ (ui.content.getComponentAt (hint.getCentre()), &ui.pianoRoll);

    const auto idle = screenshot (e, "drop-hint-idle");
    e.fileDragEnter ({ "/tmp/a.mid" }, 0, 0);
    const auto shown = screenshot (e, "drop-hint");
    e.fileDragExit ({ "/tmp/a.mid" });

    // The hint's frame and text in the accent, its card in the card fill, at its place.
    EXPECT_EQ (shown.getPixelAt (hint.getX() + 8, hint.getY() + 4).getARGB(), krv::Colours::cardFill);
    EXPECT_TRUE (near (shown.getPixelAt (hint.getX(), hint.getCentreY()).getARGB(), krv::Colours::accent, 30));
    EXPECT_GT (countNear (shown, hint.reduced (40, 10), krv::Colours::accent, 8), 60);
    EXPECT_NE (idle.getPixelAt (hint.getX(), hint.getCentreY()).getARGB(), shown.getPixelAt (hint.getX(), hint.getCentreY()).getARGB());
}

EDITOR_TEST (EditorLook, APaintOfPartOfThePanelDrawsWhatTheFullPaintDrawsThere)
{
    // The play head repaints strips of the piano roll; the panel's own painting leaves out what
    // such a region misses (the header, the vary row). Whatever a region touches must still come
    // out as in a full paint, in source mode too, where the vary row shows. (Edges may come out a
    // few steps apart when painted from another origin; anything left out differs far more.)
    EditorHarness h;
    auto& e = h.ed();
    auto& ui = h.parts();
    ASSERT_TRUE (h.processor.useMidiSource (MidiStyleModel::fromStateText (
        "2|9|0|0,2,45,100|3,1,57,92|8,4,45,100|14,2,48,90|16,2,45,100|22,1,52,80|28,3,45,100", "Region Test")));
    pumpMessages (100);

    auto& panel = ui.content;
    const auto full = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto roll = ui.pianoRoll.getBounds();

    const juce::Rectangle<int> regions[] = {
        panel.getLocalBounds().withTrimmedTop (112),                             // below the header
        panel.getLocalBounds().withTrimmedTop (100),                             // across its edge
        juce::Rectangle<int> (0, 60, panel.getWidth(), 40),                      // the seed card's text
        e.inspect().varyRowArea.withTrimmedTop (e.inspect().varyRowArea.getHeight() / 2),            // half the vary row
        roll.withWidth (3),                                                      // a play head strip
        roll.withHeight (roll.getHeight() / 2).withTrimmedLeft (roll.getWidth() / 2),
    };

    for (const auto& region : regions)
    {
        const auto part = panel.createComponentSnapshot (region, true, 1.0f);
        int differing = 0;

        for (int y = 0; y < region.getHeight(); ++y)
            for (int x = 0; x < region.getWidth(); ++x)
                if (! near (part.getPixelAt (x, y).getARGB(), full.getPixelAt (region.getX() + x, region.getY() + y).getARGB(), 32))
                    ++differing;

        EXPECT_EQ (differing, 0) << region.toString();
    }
}

EDITOR_TEST (EditorLook, TheSettingsOverlayClosesByGearEscapeAndOutsideClick)
{
    EditorHarness h;
    auto& e = h.ed();
    auto& ui = h.parts();
    auto& panel = *ui.settingsPanel;

    const auto gearCentre = ui.gearButton.getBounds().getCentre().toFloat();
    const auto open = [&]
    {
        click (ui.gearButton);
        ASSERT_TRUE (panel.isVisible());
    };

    // The gear (under the dimmed area) closes it again.
    open();
    clickAt (ui.content, gearCentre);
    EXPECT_FALSE (panel.isVisible());

    // Escape closes it; with nothing open, Escape is left to the window.
    open();
    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey)));

    // A click outside the panel closes it; one on its empty parts does not.
    open();
    clickAt (ui.content, panel.panelArea.getPosition().toFloat() + juce::Point<float> (300.0f, 20.0f));
    EXPECT_TRUE (panel.isVisible());
    const juce::Point<float> besideThePanel (40.0f, (float) boundsOf (*ui.styleSelector).getCentreY());
    ASSERT_FALSE (panel.panelArea.toFloat().contains (besideThePanel));
    ASSERT_TRUE (boundsOf (*ui.styleSelector).toFloat().contains (besideThePanel));
    clickAt (ui.content, besideThePanel);
    EXPECT_FALSE (panel.isVisible());
    pumpMessages (50);
    EXPECT_EQ (findMenuWindow (e), nullptr);   // the STYLE selector behind saw nothing
}

#if ZABO_STANDALONE_BUILD
EDITOR_TEST (EditorLook, SpaceWorksAsSoonAsTheWindowShows)
{
    // The standalone's window: a top-level window (which, as JUCE's do, takes the keyboard focus
    // itself when the system gives it the focus) with an options button of its own above the
    // editor, shown after the editor joined it, then given the focus by the window manager.
    ZaboPlugin processor;
    std::unique_ptr<ZaboAudioProcessorEditor> editor (dynamic_cast<ZaboAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    juce::Component window;
    window.setWantsKeyboardFocus (true);
    juce::TextButton options ("Options");
    window.addAndMakeVisible (options);
    window.addAndMakeVisible (*editor);
    options.setBounds (0, 0, 80, 24);
    editor->setTopLeftPosition (0, 24);
    window.setSize (editor->getWidth(), editor->getHeight() + 24);
    window.setTopLeftPosition (0, 0);
    window.addToDesktop (0);
    window.setVisible (true);

    // A window manager maps the window later than JUCE shows it; when the system's focus
    // arrives, JUCE hands it to the top-level window, not to the editor.
    window.grabKeyboardFocus();
    EXPECT_FALSE (editor->hasKeyboardFocus (false));

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { if (! peer->isFocused()) peer->grabFocus(); return peer->isFocused(); }, 3000));
    ASSERT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); }, 1000));

    EXPECT_FALSE (processor.isPreviewRequested());
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_TRUE (processor.isPreviewRequested());

    // The system's focus may arrive after the editor already took it (as the standalone shows
    // its window): JUCE hands it to the window itself again, and the editor takes it back.
    ASSERT_TRUE (pumpUntil ([&] { if (! peer->isFocused()) peer->grabFocus(); return peer->isFocused(); }, 3000));
    window.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); }, 1000));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_FALSE (processor.isPreviewRequested());

    // Focus on another control of its window is left where the user put it: told of it, the
    // editor does not take it (only the window itself gives the focus up to the editor). The
    // listener is called at once, before the message loop runs again, since the system's focus
    // events that JUCE turns into focus on the window may arrive at any time on a shared display.
    ASSERT_TRUE (pumpUntil ([&]
    {
        if (! peer->isFocused())
            peer->grabFocus();
        else if (! options.hasKeyboardFocus (false))
            options.grabKeyboardFocus();

        return options.hasKeyboardFocus (false);
    }, 3000));
    static_cast<juce::FocusChangeListener&> (*editor).globalFocusChanged (&options);
    EXPECT_TRUE (options.hasKeyboardFocus (false));
    EXPECT_FALSE (editor->hasKeyboardFocus (false));

    window.removeChildComponent (editor.get());
    editor = nullptr;
    pumpMessages (10);
}
#endif

} // namespace zabo::test
