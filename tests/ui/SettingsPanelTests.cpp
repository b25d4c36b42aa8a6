// The settings overlay on a stage of its own: where every child sits, what it reads and in which
// font, its colours in both themes (pixel probes on snapshots), every control driven by mouse
// events through a real window, the sections and the plug-in's smaller panel, clicks swallowed
// outside the panel, and the HELP links with and without addresses.

#include "ui/SettingsPanel.h"
#include "ui/BuildInfo.h"
#include "ui/Fonts.h"
#include "ui/KRVLookAndFeel.h"
#include "UiTestSupport.h"
#include "support/MessagePump.h"
#include "support/ThemeProbes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace zabo
{
namespace
{

/** The editor's content in small: the theme background, a button behind the overlay, and the
    overlay covering everything. */
struct Stage : juce::Component
{
    // The `withMidi` flag goes straight to the panel. The default 760 x 672 is the base content
    // size, which the layout test pairs with a panel box at (100, 89).
    explicit Stage (bool withMidi, int width = 760, int height = 672)
        : panel (withMidi)
    {
        // The look-and-feel is set on the stage, so the button behind and the panel draw with it.
        // The destructor detaches it before the member itself is destroyed.
        setLookAndFeel (&lookAndFeel);
        // This counts clicks that reach the button under the overlay. The swallowing test expects
        // it to stay at zero while the overlay shows and to reach one once the overlay is hidden.
        behind.onClick = [this] { ++behindClicks; };
        addAndMakeVisible (behind);
        // The panel is added after `behind`, so it sits in front of it. Over their shared area,
        // hit-testing finds the panel first.
        addAndMakeVisible (panel);
        // Setting the size triggers resized(), which places both children.
        setSize (width, height);
    }

    ~Stage() override   { setLookAndFeel (nullptr); }

    // The stage fills with the theme background, so snapshots show that colour through the panel's
    // dimming. The colour test derives its expected dimmed pixel from this same call.
    void paint (juce::Graphics& g) override   { g.fillAll (krv::Colours::panelBackground()); }

    void resized() override
    {
        // The button covers the top-left 90 x 60, under the overlay, so a click at (20, 20) would
        // land on it if the panel let it through.
        behind.setBounds (0, 0, 90, 60);
        // The panel covers the whole stage, so panel coordinates equal stage coordinates and
        // snapshot pixel coordinates. Its panelArea is the centred box drawn inside these bounds.
        panel.setBounds (getLocalBounds());
    }

    /** Wires every callback of the panel to a log, as the standalone editor wires them. */
    void record()
    {
        // Each callback appends one short entry; takeLog joins them, so a test compares a single
        // string per click.
        panel.onClose = [this] { log.add ("close"); };
        panel.onDarkModeChange = [this] (bool dark) { log.add ("dark " + juce::String ((int) dark)); };
        // The scale is printed with two decimals, so 1.25 logs as "scale 1.25" and 0.75 as "scale
        // 0.75".
        panel.onPanelScaleChange = [this] (float s) { log.add ("scale " + juce::String (s, 2)); };
        panel.onFollowProjectChange = [this] (bool on) { log.add ("follow " + juce::String ((int) on)); };
        panel.onDragOctaveChange = [this] (int i) { log.add ("octave " + juce::String (i)); };
        panel.onTooltipsChange = [this] (bool on) { log.add ("tips " + juce::String ((int) on)); };
    }

    /** Opens the stage in a window of its own, so mouse events travel through a real peer. */
    void open()
    {
        // With no style flags the stage becomes a plain top-level window, and the peer it gets is
        // what mouseEventAt dispatches into.
        addToDesktop (0);
        setVisible (true);
        // The message loop is pumped so the window has appeared before any mouse event is sent.
        test::pumpMessages (30);
    }

    void mouseEventAt (juce::Point<int> pos, juce::ModifierKeys mods)
    {
        // A failing ASSERT here returns only from this helper, not from the calling test, so the
        // events below are then never sent.
        ASSERT_NE (getPeer(), nullptr);
        time += 200;   // apart enough that no two clicks make a double click
        // Events enter through the peer as raw mouse input, so hit-testing, press and release
        // pairing and the buttons' own click handling run as they do in the application. The stage
        // is the top-level component, so its local points are peer points.
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos.toFloat(), mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, time);
    }

    /** Move, press and release at a point of the stage, then park the mouse on the dimmed corner. */
    void clickAt (juce::Point<int> pos)
    {
        // A move with no button pressed first puts the mouse over the target, so the press that
        // follows is delivered to it.
        mouseEventAt (pos, {});
        mouseEventAt (pos, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        // The release at the same point, with no modifiers, completes the click; a button fires
        // when the mouse goes up inside it.
        mouseEventAt (pos, {});
        // The park point is the bottom-right corner. On the default stage that is (757, 669),
        // outside the panel box that ends at (660, 583), so no control keeps hover state into the
        // next click. A plain move there presses nothing.
        mouseEventAt ({ getWidth() - 3, getHeight() - 3 }, {});
    }

    // Converts the centre of `c` into stage coordinates; `c` must be on the stage for the point to
    // fall on it.
    void click (juce::Component& c)   { clickAt (getLocalPoint (&c, c.getLocalBounds().getCentre())); }

    /** The log since the last call, as "dark 1, scale 1.25". */
    std::string takeLog()   { auto l = log.joinIntoString (", ").toStdString(); log.clear(); return l; }

    // Declared first, so it is constructed before and destroyed after the button and panel that
    // draw with it.
    krv::KRVLookAndFeel lookAndFeel;
    juce::TextButton behind { "BEHIND" };
    SettingsPanel panel;
    juce::StringArray log;
    int behindClicks = 0;
    // Seeded from wall-clock time and advanced 200 per event, so event times only ever increase.
    juce::int64 time = juce::Time::currentTimeMillis();
};

using test::near;
using test::ThemeGuard;

/** Whether some pixel of the area is within the tolerance of the colour (text is probed so: its
    strokes hold fully covered pixels, the rest is anti-aliased against the background). */
bool areaHolds (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour, int tolerance)
{
    // The scan stops at the first matching pixel; an empty area finds none and returns false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (test::argbAt (image, x, y), colour, tolerance))
                return true;

    return false;
}

// Widening to int64 keeps the colour's value positive, so failure messages show the ARGB word in
// hex.
juce::String hex (juce::uint32 c)   { return juce::String::toHexString ((juce::int64) c); }

//==============================================================================
TEST (SettingsPanelLayout, EveryChildSitsWhereThePanelPutsIt)
{
    // The base content size puts the panel at (100, 89); an odd size checks the integer halves.
    for (auto [w, h, px, py] : { std::array<int, 4> { 760, 672, 100, 89 }, std::array<int, 4> { 801, 699, 120, 102 } })
    {
        // Worked for both sizes, the box is centred with integer halves: (760 − 560) / 2 = 100 and
        // (672 − 494) / 2 = 89; (801 − 560) / 2 = 120 and (699 − 494) / 2 = 102.
        Stage stage (true, w, h);
        auto& p = stage.panel;
        EXPECT_EQ (p.panelArea, juce::Rectangle<int> (px, py, 560, 494));

        // Offsets are relative to the panel box. The four section titles share one slot, and
        // controls of different sections share places, such as Appearance and Drag octave at y 87,
        // because only one section shows at a time.
        const struct { const char* name; juce::Component* c; int x, y, width, height; } rows[] = {
            { "close",          &p.closeButton,          521,   7,  32,  28 },
            { "DISPLAY tab",    &p.displayTab,            11,  41, 112,  34 },
            { "MIDI tab",       &p.midiTab,               11,  79, 112,  34 },
            { "HELP tab",       &p.helpTab,               11, 117, 112,  34 },
            { "ABOUT tab",      &p.aboutTab,              11, 155, 112,  34 },
            { "DISPLAY title",  &p.displayTitle,         151,  49, 390,  28 },
            { "MIDI title",     &p.midiTitle,            151,  49, 390,  28 },
            { "HELP title",     &p.helpTitle,            151,  49, 390,  28 },
            { "ABOUT title",    &p.aboutTitle,           151,  49, 390,  28 },
            { "Appearance",     &p.appearanceLabel,      151,  87, 390,  22 },
            { "LIGHT",          &p.lightButton,          151, 115, 100,  38 },
            { "DARK",           &p.darkButton,           259, 115, 100,  38 },
            { "Panel size",     &p.panelSizeLabel,       151, 171, 390,  22 },
            { "75%",            p.sizeButtons[0].get(),  151, 199,  84,  38 },
            { "100%",           p.sizeButtons[1].get(),  243, 199,  84,  38 },
            { "125%",           p.sizeButtons[2].get(),  335, 199,  84,  38 },
            { "Tooltips",       &p.tooltipsLabel,        151, 255, 390,  22 },
            { "ON",             &p.tooltipsOnButton,     151, 283, 100,  38 },
            { "OFF",            &p.tooltipsOffButton,    259, 283, 100,  38 },
            { "Playback",       &p.playbackLabel,        151, 339, 390,  22 },
            { "FOLLOW PROJECT", &p.followProjectButton,  151, 367, 208,  38 },
            { "playback text",  &p.playbackText,         151, 413, 390,  72 },
            { "Drag octave",    &p.dragOctaveLabel,      151,  87, 390,  22 },
            { "C2",             p.octaveButtons[0].get(), 151, 115, 60,  38 },
            { "C3",             p.octaveButtons[1].get(), 219, 115, 60,  38 },
            { "C4",             p.octaveButtons[2].get(), 287, 115, 60,  38 },
            { "C5",             p.octaveButtons[3].get(), 355, 115, 60,  38 },
            { "octave text",    &p.dragOctaveText,       151, 165, 390, 320 },
            { "help text",      &p.helpText,             151,  81, 390, 348 },
            { "site link",      &p.siteLink,             151, 429, 180,  26 },
            { "support link",   &p.supportLink,          331, 429, 160,  26 },
            { "manual link",    &p.manualLink,           151, 459, 390,  26 },
            { "about text",     &p.aboutText,            151,  83, 390, 402 },
        };

        // Bounds are read in the child's parent space. The test expects them in panel coordinates,
        // which equal the stage's, so each expected rectangle is the panel box's corner plus the
        // row's offset.
        for (const auto& r : rows)
            EXPECT_EQ (r.c->getBounds(), juce::Rectangle<int> (px + r.x, py + r.y, r.width, r.height))
                << r.name << " in a " << w << " x " << h << " overlay";
    }
}

TEST (SettingsPanelLayout, PluginPanelHasNoMidiTabAndNoPlaybackRow)
{
    // A panel built without MIDI, as the plug-in uses it.
    Stage stage (false);
    auto& p = stage.panel;
    // Only the callbacks this variant would wire are set here; onFollowProjectChange and
    // onDragOctaveChange stay empty.
    p.onClose = [] {};
    p.onDarkModeChange = [] (bool) {};
    p.onTooltipsChange = [] (bool) {};
    p.onPanelScaleChange = [] (float) {};
    p.showSection (SettingsPanel::Section::display);

    // The MIDI tab is never added as a child, not merely hidden.
    EXPECT_EQ (p.midiTab.getParentComponent(), nullptr);
    EXPECT_FALSE (p.midiTab.isVisible());
    // With three tabs the first one takes the first slot. On the default stage that gives x = 100
    // + 11 = 111 and y = 89 + 41 = 130, and the others follow 38 apart at 168 and 206.
    EXPECT_EQ (p.displayTab.getBounds(), juce::Rectangle<int> (111, 130, 112, 34));
    EXPECT_EQ (p.helpTab.getBounds(),    juce::Rectangle<int> (111, 168, 112, 34));
    EXPECT_EQ (p.aboutTab.getBounds(),   juce::Rectangle<int> (111, 206, 112, 34));

    EXPECT_TRUE (p.lightButton.isVisible());
    EXPECT_TRUE (p.tooltipsOffButton.isVisible());
    // With no follow-project callback in this variant, the playback label, text and button stay
    // hidden while the rest of the display section shows.
    EXPECT_FALSE (p.playbackLabel.isVisible());
    EXPECT_FALSE (p.playbackText.isVisible());
    EXPECT_FALSE (p.followProjectButton.isVisible());

    // The MIDI section cannot be shown.
    p.showSection (SettingsPanel::Section::midi);
    // A request for the MIDI section is ignored: the current section, the tab toggles and the MIDI
    // controls stay as they were.
    EXPECT_EQ (p.currentSection, SettingsPanel::Section::display);
    EXPECT_TRUE (p.displayTab.getToggleState());
    EXPECT_FALSE (p.midiTitle.isVisible());
    EXPECT_FALSE (p.octaveButtons[0]->isVisible());
}

//==============================================================================
TEST (SettingsPanelTexts, LabelsButtonsFontsAndGroups)
{
    // A bare panel, with no stage, window or look-and-feel on a parent. Texts, fonts and colours
    // are read as the panel sets them itself.
    SettingsPanel p (true);

    // Fonts count as the same when typeface name and style match and heights differ by less than
    // 0.01.
    const auto sameFont = [] (const juce::Font& a, const juce::Font& b)
    {
        return a.getTypefaceName() == b.getTypefaceName() && a.getTypefaceStyle() == b.getTypefaceStyle()
            && std::abs (a.getHeight() - b.getHeight()) < 0.01f;
    };

    // The expected fonts: bold at 20 for section titles, regular at 14 for row labels and body
    // texts.
    const auto title = krv::Fonts::bold (20.0f);
    const auto row = krv::Fonts::regular (14.0f);

    const struct { juce::Label* label; const char* text; bool isTitle; } labels[] = {
        { &p.displayTitle, "DISPLAY", true }, { &p.midiTitle, "MIDI", true },
        { &p.helpTitle, "HELP", true },       { &p.aboutTitle, "ABOUT", true },
        { &p.appearanceLabel, "Appearance", false }, { &p.panelSizeLabel, "Panel size", false },
        { &p.tooltipsLabel, "Tooltips", false },     { &p.playbackLabel, "Playback", false },
        { &p.dragOctaveLabel, "Drag octave", false },
    };

    for (const auto& l : labels)
    {
        EXPECT_EQ (l.label->getText(), l.text);
        EXPECT_TRUE (sameFont (l.label->getFont(), l.isTitle ? title : row)) << l.text;
        // Titles carry one text colour and row labels another. Both are fixed values, not read
        // from the theme.
        EXPECT_EQ (l.label->findColour (juce::Label::textColourId).getARGB(), l.isTitle ? 0xffe9dac2 : 0xff8a8074) << l.text;
    }

    // The four body texts share the row font and colour. They are justified top-left, so
    // multi-line text starts at the top of its tall box.
    for (auto* text : { &p.playbackText, &p.dragOctaveText, &p.helpText, &p.aboutText })
    {
        EXPECT_TRUE (sameFont (text->getFont(), row));
        EXPECT_EQ (text->getJustificationType(), juce::Justification::topLeft);
        EXPECT_EQ (text->findColour (juce::Label::textColourId).getARGB(), 0xff8a8074u);
    }

    EXPECT_TRUE (p.playbackText.getText().startsWith ("On, your DAW's play button starts the preview"));
    EXPECT_TRUE (p.dragOctaveText.getText().endsWith ("just higher or lower."));
    EXPECT_TRUE (p.helpText.getText().startsWith ("Press ZABO for a new bassline."));
    // The about text is compared with what aboutTextFor makes of the build date, so the check
    // holds on any build.
    EXPECT_EQ (p.aboutText.getText(), SettingsPanel::aboutTextFor (SettingsPanel::buildDate()));

    // Text, radio group; every one is a toggle a click sets, and none takes the keyboard focus.
    const struct { juce::Button* b; const char* text; int group; } buttons[] = {
        { &p.displayTab, "DISPLAY", 9000 }, { &p.midiTab, "MIDI", 9000 },
        { &p.helpTab, "HELP", 9000 },       { &p.aboutTab, "ABOUT", 9000 },
        { &p.lightButton, "LIGHT", 9001 },  { &p.darkButton, "DARK", 9001 },
        { p.sizeButtons[0].get(), "75%", 9002 }, { p.sizeButtons[1].get(), "100%", 9002 },
        { p.sizeButtons[2].get(), "125%", 9002 },
        { p.octaveButtons[0].get(), "C2", 9003 }, { p.octaveButtons[1].get(), "C3", 9003 },
        { p.octaveButtons[2].get(), "C4", 9003 }, { p.octaveButtons[3].get(), "C5", 9003 },
        { &p.tooltipsOnButton, "ON", 9004 }, { &p.tooltipsOffButton, "OFF", 9004 },
        { &p.followProjectButton, "FOLLOW PROJECT", 0 },
    };

    // Ids 9000 to 9004 make five separate radio groups: tabs, appearance, size, octave and
    // tooltips. FOLLOW PROJECT has id 0, so it belongs to no group and toggles on and off alone.
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.b->getButtonText(), b.text);
        EXPECT_EQ (b.b->getRadioGroupId(), b.group) << b.text;
        EXPECT_TRUE (b.b->getClickingTogglesState()) << b.text;
        EXPECT_FALSE (b.b->getWantsKeyboardFocus()) << b.text;
    }

    EXPECT_EQ (p.closeButton.getButtonText(), "X");

    // The close button and the three links act on a click without latching a toggle state.
    for (juce::Button* b : std::initializer_list<juce::Button*> { &p.closeButton, &p.siteLink, &p.supportLink, &p.manualLink })
    {
        EXPECT_FALSE (b->getClickingTogglesState());
        EXPECT_FALSE (b->getWantsKeyboardFocus());
    }
}

TEST (SettingsPanelTexts, AboutTextAndBuildDate)
{
    // aboutTextFor puts the date it is given, unchanged, on the "Built" line between fixed lines.
    EXPECT_EQ (SettingsPanel::aboutTextFor ("Mar 21 2025"),
               "ZABO\nBassline MIDI generator\n\nVersion 1.3.0\nBuilt Mar 21 2025\n\nKorvane");

    // Both single-digit forms of the day map to one text: a leading zero or a padding space is
    // dropped, while two-digit days pass unchanged.
    const struct { const char* in; const char* out; } dates[] = {
        { "Mar 21 2025", "Mar 21 2025" },
        { "Mar 01 2025", "Mar 1 2025" },    // CMake's %d
        { "Mar  1 2025", "Mar 1 2025" },    // the compiler's __DATE__
        { "Oct 10 2024", "Oct 10 2024" },
    };

    for (const auto& d : dates)
        EXPECT_EQ (SettingsPanel::normaliseBuildDate (d.in), d.out) << d.in;

    // The real build date differs from build to build, so only its shape is matched: a month
    // abbreviation, a day from 1 to 99 without a zero or space in front, and a year from 2000 to
    // 2099.
    const auto built = SettingsPanel::buildDate().toStdString();
    EXPECT_TRUE (std::regex_match (built, std::regex ("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? 20[0-9][0-9]")))
        << built;
}

//==============================================================================
TEST (SettingsPanelColours, SameInBothThemesOverTheDimmedEditor)
{
    // Held for the whole test, around the writes to the shared darkTheme flag below.
    ThemeGuard guard;
    juce::Image shots[2];

    for (const bool dark : { false, true })
    {
        // The flag is set before the stage is built and before both applyColours calls, so the
        // look-and-feel and the panel read the theme of this pass.
        krv::darkTheme = dark;
        Stage stage (true);
        // The look-and-feel colours are applied first and the panel's second.
        stage.lookAndFeel.applyColours();
        stage.record();
        stage.panel.applyColours();
        stage.panel.setAppearanceButtons (false);   // the same toggles in both shots
        stage.panel.setPanelScaleButtons (1.0f);
        stage.panel.setTooltipsButtons (true);
        stage.panel.showSection (SettingsPanel::Section::display);

        const auto theme = juce::String (dark ? "dark" : "light");
        const auto image = test::snapshot (stage, "settings-display-" + theme);
        const auto a = stage.panel.panelArea;
        // Probe offsets are relative to the panel box, so they read like the layout table.
        const auto at = [&] (int x, int y) { return test::argbAt (image, a.getX() + x, a.getY() + y); };

        // The editor behind shows through black at alpha 140.
        const auto background = krv::Colours::panelBackground();
        // The expected pixel blends the theme background toward black by 140/255, about 0.55. The
        // probe point (300, 40) lies above the box's top at 89 and right of the 90-wide button
        // behind, so only the dimming shows there.
        const auto dimmed = background.interpolatedWith (juce::Colours::black, 140.0f / 255.0f).getARGB();
        EXPECT_TRUE (near (test::argbAt (image, 300, 40), dimmed, 2)) << theme << " " << hex (test::argbAt (image, 300, 40));

        const auto tabOn = juce::Colour (0xff433520).withMultipliedSaturation (0.9f).getARGB();    // the look-and-feel's
        const auto buttonOff = juce::Colour (0xff0d0c0b).withMultipliedSaturation (0.9f).getARGB(); // button shading

        // Every probe expects the same colour in both themes, within a tolerance of 2.
        const struct { const char* what; int x, y; juce::uint32 colour; } probes[] = {
            { "panel fill",             300,  20, 0xff161513 },
            { "panel fill, left",         5, 300, 0xff161513 },
            { "outline, top edge",      300,   0, 0xff433c34 },
            { "outline, left edge",       0, 300, 0xff433c34 },
            { "outline, bottom edge",   300, 493, 0xff433c34 },
            { "divider",                132, 300, 0xff34302a },
            { "left of the divider",    131, 300, 0xff161513 },
            { "DISPLAY tab on",          16,  58, tabOn },
            { "HELP tab off",            16, 134, 0xff161513 },
            { "DARK off",               264, 120, buttonOff },
        };

        // Worked positions: the divider at x 132 lies between the tab column, which ends at 11 +
        // 112 = 123, and the content column at 151. The bottom outline at y 493 is the last row of
        // the 494-high box.
        for (const auto& p : probes)
            EXPECT_TRUE (near (at (p.x, p.y), p.colour, 2)) << theme << " " << p.what << ": " << hex (at (p.x, p.y));

        const struct { const char* what; juce::Rectangle<int> area; juce::uint32 colour; } texts[] = {
            { "SETTINGS",    { 16, 0, 200, 38 },    0xffdc9636 },
            { "title",       { 151, 49, 390, 28 },  0xffe9dac2 },
            { "row label",   { 151, 87, 390, 22 },  0xff8a8074 },
            { "tab text on", { 11, 41, 112, 34 },   0xffe8b55b },
            { "close X",     { 521, 7, 32, 28 },    0xffe9dac2 },
        };

        // Text is anti-aliased, so each area only needs one pixel within 12 of the text colour.
        // The SETTINGS heading has no child in the layout table, so it is probed by area alone.
        for (const auto& t : texts)
            EXPECT_TRUE (areaHolds (image, t.area + a.getPosition(), t.colour, 12)) << theme << " " << t.what;

        // The clipped image is copied, so each shot keeps its own pixels after this pass's stage
        // is gone.
        shots[dark ? 1 : 0] = image.getClippedImage (a).createCopy();
    }

    // The panel itself does not follow the theme: pixel for pixel the same, but for its rounded
    // corners, where the dimmed editor of each theme shows.
    const auto w = shots[0].getWidth(), h = shots[0].getHeight();
    // This skips a 6 x 6 square at each corner. In a 560 x 494 shot that means x < 6 or x ≥ 554,
    // together with y < 6 or y ≥ 488.
    const auto inCorner = [&] (int x, int y) { return (x < 6 || x >= w - 6) && (y < 6 || y >= h - 6); };
    int differing = 0;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (! inCorner (x, y))
                differing += shots[0].getPixelAt (x, y) != shots[1].getPixelAt (x, y) ? 1 : 0;

    // A single differing pixel outside the corners fails the test.
    EXPECT_EQ (differing, 0);
}

TEST (SettingsPanelColours, SectionsAndLinksSnapshot)
{
    Stage stage (true);
    stage.record();
    // Non-empty addresses enable all three links, so they are drawn in their link colour.
    stage.panel.setLinkAddresses ("https://example.org", "help@example.org", "https://example.org/manual.pdf");
    // Index 1 is the C3 button, as in the layout table.
    stage.panel.setDragOctaveButtons (1);

    const struct { SettingsPanel::Section section; const char* name; } sections[] = {
        { SettingsPanel::Section::midi, "midi" }, { SettingsPanel::Section::help, "help" },
        { SettingsPanel::Section::about, "about" } };

    for (const auto& s : sections)
    {
        stage.panel.showSection (s.section);
        const auto image = test::snapshot (stage, juce::String ("settings-") + s.name);
        const auto a = stage.panel.panelArea.getPosition();

        // helpTitle's bounds are the slot all four titles share, so this checks whichever title is
        // showing. Panel coordinates are also image coordinates here.
        EXPECT_TRUE (areaHolds (image, stage.panel.helpTitle.getBounds(), 0xffe9dac2, 12)) << s.name;

        if (s.section == SettingsPanel::Section::midi)   // C3 on, its text in the on colour
        {
            EXPECT_TRUE (areaHolds (image, stage.panel.octaveButtons[1]->getBounds(), 0xffe8b55b, 12));
        }

        if (s.section == SettingsPanel::Section::help)   // the three links in the accent
        {
            for (auto* link : { &stage.panel.siteLink, &stage.panel.supportLink, &stage.panel.manualLink })
                EXPECT_TRUE (areaHolds (image, link->getBounds(), 0xffdc9636, 12)) << link->getButtonText();
        }

        if (s.section == SettingsPanel::Section::about)
        {
            EXPECT_TRUE (areaHolds (image, stage.panel.aboutText.getBounds(), 0xff8a8074, 12));
        }

        // The panel fill at (300, 20) inside the box is checked for every section.
        EXPECT_TRUE (near (test::argbAt (image, a.x + 300, a.y + 20), 0xff161513, 2)) << s.name;
    }
}

//==============================================================================
TEST (SettingsPanelMouse, EveryControlReportsItsValue)
{
    Stage stage (true);
    stage.record();
    auto& p = stage.panel;
    p.setAppearanceButtons (false);
    p.setPanelScaleButtons (1.0f);
    p.setTooltipsButtons (true);
    p.setDragOctaveButtons (0);
    // Set without notification, so nothing reaches the log before the clicks.
    p.followProjectButton.setToggleState (false, juce::dontSendNotification);
    p.setVisible (false);   // as the editor does: built hidden, wired, then opened
    stage.open();
    p.setVisible (true);

    // Order matters here. The octave buttons only show after the MIDI tab step, and radio buttons
    // stay on even when clicked while already on. FOLLOW PROJECT flips each time, and the close
    // button never latches. A tab click reports nothing, hence the empty entry.
    const struct { juce::Button* target; const char* report; bool onAfter; } steps[] = {
        { &p.darkButton,            "dark 1",      true },
        { &p.lightButton,           "dark 0",      true },
        { &p.lightButton,           "dark 0",      true },   // already on: stays on
        { p.sizeButtons[2].get(),   "scale 1.25",  true },
        { p.sizeButtons[0].get(),   "scale 0.75",  true },
        { &p.tooltipsOffButton,     "tips 0",      true },
        { &p.tooltipsOnButton,      "tips 1",      true },
        { &p.followProjectButton,   "follow 1",    true },
        { &p.followProjectButton,   "follow 0",    false },
        { &p.midiTab,               "",            true },
        { p.octaveButtons[2].get(), "octave 2",    true },
        { p.octaveButtons[0].get(), "octave 0",    true },
        { &p.closeButton,           "close",       false },
    };

    for (const auto& s : steps)
    {
        const auto what = s.target->getButtonText();
        // The test stops if a target is not showing, because a click at its centre would then land
        // on whatever lies under it.
        ASSERT_TRUE (s.target->isShowing()) << what;
        stage.click (*s.target);

        // Only the clicked button reports: the one a radio group turns off stays silent.
        EXPECT_EQ (stage.takeLog(), s.report) << what;
        EXPECT_EQ (s.target->getToggleState(), s.onAfter) << what;
    }

    // The radio partners went off.
    EXPECT_FALSE (p.darkButton.getToggleState());
    // Each button that an earlier step turned on went off when its partner was clicked later.
    EXPECT_FALSE (p.sizeButtons[2]->getToggleState());
    EXPECT_FALSE (p.octaveButtons[2]->getToggleState());
    EXPECT_FALSE (p.displayTab.getToggleState());

    // Empty callbacks: a click changes only the button's own state.
    p.onDragOctaveChange = nullptr;
    stage.click (*p.octaveButtons[3]);
    EXPECT_TRUE (p.octaveButtons[3]->getToggleState());
    EXPECT_TRUE (stage.takeLog().empty());
}

TEST (SettingsPanelMouse, TabsShowOneSectionAtATime)
{
    Stage stage (true);
    stage.record();
    stage.open();
    auto& p = stage.panel;

    // One or two members stand for each row, such as the 100% button and the C5 button.
    const std::vector<juce::Component*> display { &p.displayTitle, &p.appearanceLabel, &p.lightButton, &p.darkButton,
                                                  &p.panelSizeLabel, p.sizeButtons[1].get(), &p.tooltipsLabel,
                                                  &p.tooltipsOnButton, &p.tooltipsOffButton, &p.playbackLabel,
                                                  &p.playbackText, &p.followProjectButton };
    const std::vector<juce::Component*> midi { &p.midiTitle, &p.dragOctaveLabel, &p.dragOctaveText, p.octaveButtons[3].get() };
    const std::vector<juce::Component*> help { &p.helpTitle, &p.helpText, &p.siteLink, &p.supportLink, &p.manualLink };
    const std::vector<juce::Component*> about { &p.aboutTitle, &p.aboutText };

    // Help is clicked twice to check that repeating the active tab changes nothing. The last row
    // returns to display after MIDI.
    const struct { juce::TextButton* tab; SettingsPanel::Section section; const std::vector<juce::Component*>* shown; } rows[] = {
        { &p.helpTab,    SettingsPanel::Section::help,    &help },
        { &p.helpTab,    SettingsPanel::Section::help,    &help },     // the tab already on: nothing changes
        { &p.aboutTab,   SettingsPanel::Section::about,   &about },
        { &p.midiTab,    SettingsPanel::Section::midi,    &midi },
        { &p.displayTab, SettingsPanel::Section::display, &display },
    };

    for (const auto& r : rows)
    {
        const auto name = r.tab->getButtonText();
        stage.click (*r.tab);
        EXPECT_EQ (p.currentSection, r.section) << name;

        for (auto* tab : { &p.displayTab, &p.midiTab, &p.helpTab, &p.aboutTab })
            EXPECT_EQ (tab->getToggleState(), tab == r.tab) << name << ": " << tab->getButtonText();

        // Every member of the shown group must be visible and every member of the other groups
        // hidden.
        for (auto* group : { &display, &midi, &help, &about })
            for (auto* c : *group)
                EXPECT_EQ (c->isVisible(), group == r.shown) << name;

        EXPECT_TRUE (p.closeButton.isVisible());
        EXPECT_TRUE (p.aboutTab.isVisible());
        // Switching tabs calls none of the wired callbacks.
        EXPECT_TRUE (stage.takeLog().empty()) << name;
    }

    // Hiding and showing the overlay keeps the section.
    stage.click (p.helpTab);
    // Hiding and showing again does not return the panel to the display section.
    p.setVisible (false);
    p.setVisible (true);
    EXPECT_EQ (p.currentSection, SettingsPanel::Section::help);
    EXPECT_TRUE (p.helpText.isVisible());
}

TEST (SettingsPanelMouse, PlaybackRowFollowsTheWiringWhenTheOverlayOpens)
{
    // The editor builds the panel hidden and wires its callbacks afterwards.
    Stage stage (true);
    auto& p = stage.panel;
    // Before wiring, the follow button is hidden.
    p.setVisible (false);
    EXPECT_FALSE (p.followProjectButton.isVisible());

    // The test expects the playback row's visibility to be settled when the overlay is shown,
    // after the callbacks are wired, not when the panel is built.
    stage.record();
    p.setVisible (true);
    EXPECT_TRUE (p.playbackLabel.isVisible());
    EXPECT_TRUE (p.playbackText.isVisible());
    EXPECT_TRUE (p.followProjectButton.isVisible());
}

TEST (SettingsPanelMouse, ClicksOutsideTheControlsAreSwallowed)
{
    Stage stage (true);
    stage.record();
    stage.open();
    auto& p = stage.panel;

    // The panel covers the stage and sits in front, so it is found even over the button behind.
    EXPECT_EQ (stage.getComponentAt (20, 20), &p);   // the dimmed area over the button behind

    const auto a = p.panelArea;

    // The panel's empty parts: nothing happens.
    for (const auto pos : { a.getPosition() + juce::Point<int> (300, 20), a.getPosition() + juce::Point<int> (140, 300),
                            a.getPosition() + juce::Point<int> (60, 400) })
    {
        // Worked points: (300, 20) is fill near the top, (140, 300) is the gap between the divider
        // at 132 and the content at 151, and (60, 400) is the tab column below the last tab, which
        // ends at 155 + 34 = 189.
        stage.clickAt (pos);
        EXPECT_EQ (stage.behindClicks, 0) << pos.toString();
        EXPECT_TRUE (stage.takeLog().empty()) << pos.toString();
        EXPECT_TRUE (p.isVisible());
        EXPECT_EQ (p.currentSection, SettingsPanel::Section::display);
    }

    // The dimmed area (over the button behind, and a corner): the panel asks to close, and
    // the click reaches nothing behind.
    for (const auto pos : { juce::Point<int> (20, 20), juce::Point<int> (5, 600), a.getPosition() + juce::Point<int> (-1, 10) })
    {
        // The three points are over the button behind, the lower-left corner below the box's
        // bottom at 583, and one pixel left of the box's edge. The stage's onClose only logs, so
        // the panel stays showing and keeps catching the next click.
        stage.clickAt (pos);
        EXPECT_EQ (stage.behindClicks, 0) << pos.toString();
        EXPECT_EQ (stage.takeLog(), "close") << pos.toString();
        EXPECT_EQ (p.currentSection, SettingsPanel::Section::display);
    }

    // Hidden, the overlay lets the click through.
    p.setVisible (false);
    // An invisible panel is skipped by hit-testing, so the button behind gets this click.
    stage.clickAt ({ 20, 20 });
    EXPECT_EQ (stage.behindClicks, 1);
}

//==============================================================================
TEST (SettingsPanelLinks, EmptyAddressesDisableTheirLinks)
{
    Stage stage (true);
    stage.record();
    stage.open();
    auto& p = stage.panel;
    // Empty strings for all three addresses.
    p.setLinkAddresses ({}, {}, {});
    stage.click (p.helpTab);

    for (auto* link : { &p.siteLink, &p.supportLink, &p.manualLink })
    {
        EXPECT_TRUE (link->isVisible());
        EXPECT_FALSE (link->isEnabled()) << link->getButtonText();
        EXPECT_TRUE (link->getURL().isEmpty());
        // A disabled link stays visible, with no URL and a tooltip containing "No ".
        EXPECT_TRUE (link->getTooltip().contains ("No ")) << link->getTooltip();
        // Disabled buttons ignore the click, so the log and the section stay unchanged.
        stage.click (*link);   // nothing to open, nothing reported
    }

    // The support and manual links keep their label texts even without an address.
    EXPECT_EQ (p.supportLink.getButtonText(), "Email support");
    EXPECT_EQ (p.manualLink.getButtonText(), "Download the ZABO User Manual (PDF)");
    EXPECT_TRUE (stage.takeLog().empty());
    EXPECT_EQ (p.currentSection, SettingsPanel::Section::help);
}

TEST (SettingsPanelLinks, AddressesMakeUrlsTextsAndTooltips)
{
    SettingsPanel p (true);
    p.setLinkAddresses ("https://example.org", "help@example.org", "https://example.org/zabo-manual.pdf");

    // The site link shows its address without the scheme. The support address gains "mailto:", and
    // each tooltip is the full URL.
    const struct { juce::HyperlinkButton* link; const char* text; const char* url; } rows[] = {
        { &p.siteLink,    "example.org",                         "https://example.org" },
        { &p.supportLink, "Email support",                       "mailto:help@example.org" },
        { &p.manualLink,  "Download the ZABO User Manual (PDF)", "https://example.org/zabo-manual.pdf" },
    };

    for (const auto& r : rows)
    {
        EXPECT_TRUE (r.link->isEnabled()) << r.text;
        EXPECT_EQ (r.link->getButtonText(), r.text);
        // Converted without URL parameters, so only the address itself is compared.
        EXPECT_EQ (r.link->getURL().toString (false), r.url);
        EXPECT_EQ (r.link->getTooltip(), r.url);
        EXPECT_EQ (r.link->findColour (juce::HyperlinkButton::textColourId).getARGB(), 0xffdc9636u);
    }

    // The build's own addresses: a link is live exactly when its address was set.
    SettingsPanel built (true);
    // The build's addresses vary, so each link's enabled state is compared with whether its string
    // is non-empty.
    EXPECT_EQ (built.siteLink.isEnabled(), juce::String (BuildInfo::websiteUrl()).isNotEmpty());
    EXPECT_EQ (built.supportLink.isEnabled(), juce::String (BuildInfo::supportEmail()).isNotEmpty());
    EXPECT_EQ (built.manualLink.isEnabled(), juce::String (BuildInfo::manualUrl()).isNotEmpty());

    // No link points at the machine the program was built on (its source folder exists nowhere else).
    const auto sourceFolder = juce::File (ZABO_SOURCE_DIR).getFullPathName();

    // Escapes are decoded first, so a percent-encoded source path would still be found.
    for (auto* link : { &built.siteLink, &built.supportLink, &built.manualLink })
        EXPECT_FALSE (juce::URL::removeEscapeChars (link->getURL().toString (false)).contains (sourceFolder))
            << link->getURL().toString (false);
}

} // namespace
} // namespace zabo
