// Screenshots of the editor's main states, written as PNG files into <build>/screenshots, with
// pixel probes on the colours every panel shares (card fill and outline, accent, the theme's
// panel background and secondary text) and on the theme's own lines.

#include "EditorTestSupport.h"

#include "support/ThemeProbes.h"

namespace zabo::test
{
namespace
{

// The colours every panel shares. The probes below compare them exactly, pixel for pixel, so a
// blended or antialiased pixel at a probe point fails. The colours that depend on the theme are
// written inline in each test.
constexpr juce::uint32 accent = 0xffdc9636;
constexpr juce::uint32 cardFill = 0xff161513;
constexpr juce::uint32 cardOutline = 0xff433c34;
constexpr juce::uint32 cardLabel = 0xff8a8074;
constexpr juce::uint32 cardValue = 0xffe9dac2;

/** Equal but for the renderer's rounding of a blend (one step per channel). */
bool closeColours (juce::uint32 a, juce::uint32 b)   { return near (a, b, 1); }

/** Whether any pixel of the area (panel coordinates at scale 1) has exactly that colour. */
bool areaHoldsColour (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
{
    // The area is read directly as image pixels, so this holds only for screenshots at scale 1. It
    // returns at the first exact match, so a colour that is one step off does not count here,
    // unlike closeColours.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() == argb)
                return true;

    // This is also the result for an empty area: with zero width or height, no pixel is read.
    return false;
}

/** A processor's editor made with the given size and theme, not on the desktop (no hover). */
struct ShotHarness : EditorHarness
{
    // The base constructor is told not to show the editor, so it builds an editor before the scale
    // and theme are set. makeEditor at the end replaces that editor, so the one the test uses is
    // built with both settings.
    ShotHarness (float scale, bool dark, std::unique_ptr<PlaybackEngine> engine = nullptr)
        : EditorHarness (false, std::move (engine))
    {
        processor.setPanelScale (scale);
        processor.setDarkMode (dark);
        // This also drops the cached EditorParts, so parts() looks up the children of the new
        // editor.
        makeEditor();
    }
};

// The scale as a whole percentage for file names: 0.75 gives "75" and 1.25 gives "125", as in
// "light-75".
juce::String sizeName (float scale)   { return juce::String (juce::roundToInt (scale * 100.0f)); }

} // namespace

// Six fresh editors, one for each scale and theme. Each one is screenshotted under a name such as
// "dark-125".
EDITOR_TEST (EditorScreenshots, ThreeSizesInBothThemesWithTheSharedColours)
{
    for (const auto scale : { 0.75f, 1.0f, 1.25f })
    {
        for (const bool dark : { false, true })
        {
            ShotHarness h (scale, dark);
            const auto name = juce::String (dark ? "dark-" : "light-") + sizeName (scale);
            const auto image = screenshot (h.ed(), name);
            // The screenshot scales with the panel: 760 × 0.75 = 570 pixels wide, and 760 × 1.25 =
            // 950.
            ASSERT_EQ (image.getWidth(), juce::roundToInt (760.0f * scale)) << name;

            // The theme's panel background and its secondary text colour, chosen here because they
            // differ between the two themes.
            const auto panel = dark ? 0xff1d1c1bu : 0xffcac7c0u;
            const auto secondary = dark ? 0xffb4ae9fu : 0xff656054u;

            // The seed card is dark in both themes.
            EXPECT_EQ (hex (panelPixel (image, scale, 735.0f, 30.0f)), hex (cardFill)) << name;
            // The gear: its hole shows the panel background, its ring the secondary text colour.
            EXPECT_EQ (hex (panelPixel (image, scale, 481.0f, 51.0f)), hex (panel)) << name;
            // The point is six panel pixels below the hole probe. panelPixel floors the scaled
            // point, so at 0.75 it reads pixel (360, 42).
            EXPECT_EQ (hex (panelPixel (image, scale, 481.0f, 57.0f)), hex (secondary)) << name;

            // The exact float comparison works because scale comes from the literal list above.
            // Only at scale 1 do panel coordinates equal image pixels, which areaHoldsColour
            // needs.
            if (scale == 1.0f)
            {
                EXPECT_EQ (hex (panelPixel (image, 1.0f, 510.0f, 57.0f)), hex (cardOutline)) << name;
                // The same theme colour is expected at y 108 and y 626.
                EXPECT_EQ (hex (panelPixel (image, 1.0f, 100.0f, 108.0f)), hex (dark ? 0xff2a2826u : 0xffaba691u)) << name;
                EXPECT_EQ (hex (panelPixel (image, 1.0f, 100.0f, 626.0f)), hex (dark ? 0xff2a2826u : 0xffaba691u)) << name;
                EXPECT_EQ (hex (panelPixel (image, 1.0f, 0.0f, 300.0f)), hex (dark ? 0xff413f3du : 0xff8e897fu)) << name;
                EXPECT_TRUE (areaHoldsColour (image, { 522, 27, 40, 16 }, cardLabel)) << name << ": SEED";
                EXPECT_TRUE (areaHoldsColour (image, { 522, 43, 100, 25 }, cardValue)) << name << ": the seed";
                EXPECT_TRUE (areaHoldsColour (image, { 20, 80, 200, 22 }, accent)) << name << ": the subtitle";

               #if ! ZABO_STANDALONE_BUILD
                // The FX badge follows the title when it fits. For example, a title 200 pixels
                // wide gives 296 ≤ 420, so badgeX is 238. One 330 pixels wide gives 426 > 420, so
                // badgeX is fixed at 362.
                const auto titleWidth = (int) krv::Fonts::bold (78.0f).getStringWidthFloat ("ZABO");
                const auto badgeX = titleWidth + 96 <= 420 ? titleWidth + 38 : 400 - 38;
                EXPECT_EQ (hex (panelPixel (image, 1.0f, (float) badgeX + 3.0f, 47.0f)), hex (accent)) << name << ": FX badge";
               #endif
            }
        }
    }
}

// One dark editor at scale 1 goes through each state in turn. Each state is undone before the
// next, so no screenshot shows an earlier overlay.
EDITOR_TEST (EditorScreenshots, OverlaysAndModes)
{
    ShotHarness h (1.0f, true);
    auto& e = h.ed();
    auto& ui = h.parts();

    // Drop overlay.
    e.fileDragEnter ({ "/tmp/a.mid" }, 0, 0);
    // The shot is taken while the drag is still on. fileDragExit below clears the overlay before
    // the saved-rolls shot.
    auto image = screenshot (e, "drop-overlay");
    EXPECT_EQ (hex (panelPixel (image, 1.0f, 7.0f, 300.0f)), hex (accent));
    // The tint lies over the panel's own painting (the seed card too), under the children.
    EXPECT_TRUE (closeColours (panelPixel (image, 1.0f, 735.0f, 30.0f),
                               juce::Colour (cardFill).overlaidWith (juce::Colour (0x1adc9636u)).getARGB()));
    // The hint's card shows over the piano roll: its fill and, on its left edge, its frame.
    const auto hint = ui.dropHint.getBounds();
    // This makes sure the two probes below land inside the roll, where the hint lies over it.
    ASSERT_TRUE (ui.pianoRoll.getBounds().contains (hint));
    EXPECT_EQ (hex (panelPixel (image, 1.0f, (float) hint.getX() + 8.0f, (float) hint.getY() + 4.0f)), hex (cardFill));
    EXPECT_EQ (hex (panelPixel (image, 1.0f, (float) hint.getX(), (float) hint.getCentreY())), hex (accent));
    e.fileDragExit ({ "/tmp/a.mid" });

    // The saved-rolls list with a few rolls.
    for (int i = 0; i < 3; ++i)
    {
        // Each saved roll copies the current settings. They get distinct seeds (1000, 1001 and
        // 1002), and the middle one gets a different genre.
        auto roll = h.processor.readSettings();
        roll.seed = 1000 + i;
        roll.genre = i == 1 ? "ukgarage" : "techhouse";
        h.processor.getRollStore().addSaved (roll);
    }

    // The click is delivered through the message loop, so the pump is needed before the rolls list
    // can show.
    ui.savedRollsButton.triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (ui.rollBank->isVisible());
    screenshot (e, "saved-rolls");
    // The list is hidden so that it does not appear in the settings screenshots.
    ui.rollBank->setVisible (false);

    // The settings sections.
    ui.gearButton.triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (ui.settingsPanel->isVisible());

    // The MIDI section exists only in the standalone build, so the plug-in shows three sections.
    const std::pair<SettingsPanel::Section, const char*> sections[] = {
        { SettingsPanel::Section::display, "settings-display" },
       #if ZABO_STANDALONE_BUILD
        { SettingsPanel::Section::midi, "settings-midi" },
       #endif
        { SettingsPanel::Section::help, "settings-help" },
        { SettingsPanel::Section::about, "settings-about" },
    };

    for (const auto& [section, name] : sections)
    {
        ui.settingsPanel->showSection (section);
        image = screenshot (e, name);
        // Both probe points are the same in every section, so each section must leave them in the
        // same colours.
        EXPECT_EQ (hex (panelPixel (image, 1.0f, 110.0f, 570.0f)), hex (cardFill)) << name;
        EXPECT_EQ (hex (panelPixel (image, 1.0f, 100.0f, 300.0f)), hex (cardOutline)) << name;
    }

    // The panel is put back to its first section before it is hidden, so the light-theme shot
    // shows the display section.
    ui.settingsPanel->showSection (SettingsPanel::Section::display);
    ui.settingsPanel->setVisible (false);

    // Light theme with the settings open: the panel looks the same.
    ui.settingsPanel->onDarkModeChange (false);
    ui.settingsPanel->setVisible (true);
    image = screenshot (e, "settings-display-light");
    EXPECT_EQ (hex (panelPixel (image, 1.0f, 110.0f, 570.0f)), hex (cardFill));
    ui.settingsPanel->setVisible (false);
}

EDITOR_TEST (EditorScreenshots, SourceModeAndSeedEntry)
{
    // The file is written into the user's home directory, and both themes' editors read it.
    const auto midi = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Rolling Bassline In A Minor.mid");
    ASSERT_TRUE (writeSmallMidiFile (midi));

    for (const bool dark : { false, true })
    {
        ShotHarness h (1.0f, dark);
        auto& e = h.ed();
        // The drop is delivered directly, without a drag enter first.
        e.filesDropped ({ midi.getFullPathName() }, 0, 0);
        ASSERT_TRUE (h.processor.hasMidiSource());
        const auto image = screenshot (e, dark ? "source-mode-dark" : "source-mode-light");
        // The text at the start of the vary label is in the accent colour once a MIDI source is
        // loaded.
        EXPECT_TRUE (areaHoldsColour (image, e.inspect().varyLabelArea.withWidth (78), accent)) << "FROM MIDI";
        EXPECT_EQ (hex (panelPixel (image, 1.0f, 735.0f, 30.0f)), hex (cardFill));
    }

    ShotHarness h (1.0f, false);
    h.parts().seedEditor.setVisible (true);
    // dontSendNotification leaves the editor's text listeners uncalled; only the drawn text is
    // checked.
    h.parts().seedEditor.setText ("4242", juce::dontSendNotification);
    const auto image = screenshot (h.ed(), "seed-entry");
    // The same area as the seed value probe at scale 1 in the first test.
    EXPECT_TRUE (areaHoldsColour (image, { 522, 43, 100, 25 }, cardValue));

    midi.deleteFile();
}

#if ! ZABO_STANDALONE_BUILD
EDITOR_TEST (EditorScreenshots, HostStatusCard)
{
    auto engine = std::make_unique<ReportingEngine>();
    // The reference is taken before the engine moves into the harness, so the test can still drive
    // it afterwards.
    auto& reporter = *engine;
    ShotHarness h (1.0f, false, std::move (engine));
    reportPlayback (h.processor, reporter, true, false, 0.0f);
    // The wait's result is not checked. After at most 500 ms, the probes decide.
    pumpUntil ([&] { return h.ed().inspect().hostPlayingShown; }, 500);
    auto image = screenshot (h.ed(), "host-playing");
    EXPECT_EQ (hex (panelPixel (image, 1.0f, 360.0f, 342.0f)), hex (accent));
    EXPECT_EQ (hex (panelPixel (image, 1.0f, 550.0f, 330.0f)), hex (cardFill));

    reportPlayback (h.processor, reporter, false, false, 0.0f);
    pumpUntil ([&] { return ! h.ed().inspect().hostPlayingShown; }, 500);
    image = screenshot (h.ed(), "host-stopped");
    // Once playback stops, the accent must be gone from the probe point.
    EXPECT_NE (hex (panelPixel (image, 1.0f, 360.0f, 342.0f)), hex (accent));
}
#else
EDITOR_TEST (EditorScreenshots, PreviewRunning)
{
    auto engine = std::make_unique<ReportingEngine>();
    auto& reporter = *engine;
    ShotHarness h (1.0f, true, std::move (engine));
    reportPlayback (h.processor, reporter, false, true, 0.3f);
    h.processor.setDrumsEnabled (true);
    // The shot is taken only once both the STOP text and the drums toggle are shown, or after 500
    // ms.
    pumpUntil ([&] { return h.parts().previewButton.getButtonText() == "STOP" && h.parts().drumsButton.getToggleState(); }, 500);
    screenshot (h.ed(), "preview-running");
    EXPECT_EQ (h.parts().previewButton.getButtonText(), "STOP");
}
#endif

} // namespace zabo::test
