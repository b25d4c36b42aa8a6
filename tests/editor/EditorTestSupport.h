#pragma once

// The editor tests' harness: a processor with its editor shown in a window of its own (under
// Xvfb), mouse and key input delivered through the window's peer exactly as the windowing system
// delivers it, screenshots and pixel probes.

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "support/MessagePump.h"
#include "support/ReportingEngine.h"
#include "support/TestMidiFiles.h"
#include "ui/KRVLookAndFeel.h"
#include "ui/ZaboAudioProcessorEditor.h"
#include "ui/ZaboPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace zabo::test
{

constexpr bool standaloneBuild = ZABO_STANDALONE_BUILD != 0;

// The same tests run in both builds' programs; the build goes into the suite's name so that
// CTest holds every test under a name of its own.
#if ZABO_STANDALONE_BUILD
 #define EDITOR_TEST(suite, name) TEST (Standalone##suite, name)
#else
 #define EDITOR_TEST(suite, name) TEST (PlugIn##suite, name)
#endif
inline const char* buildName()   { return standaloneBuild ? "standalone" : "plugin"; }

//==============================================================================
/** The component with this id at or below root (depth first), or nullptr. */
inline juce::Component* findComponentWithId (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findComponentWithId (*child, id))
            return found;

    return nullptr;
}

/** The component with this id below root, of this type. A missing or different child is a fault
    of the test (or of the editor): it throws, which fails the running test. */
template <typename ComponentType = juce::Component>
ComponentType& childWithId (juce::Component& root, const juce::String& id)
{
    if (auto* typed = dynamic_cast<ComponentType*> (findComponentWithId (root, id)))
        return *typed;

    throw std::runtime_error (("no child \"" + id + "\" of the expected type").toStdString());
}

/** The editor's children, found once by their component ids, the way a user meets them: the
    tests click, drag and read them through these. */
struct EditorParts
{
    using Ids = ZaboAudioProcessorEditor::ChildIds;

    /** A knob: its slider and its caption. */
    struct Knob
    {
        juce::Slider& slider;
        juce::Label& caption;
    };

    explicit EditorParts (ZaboAudioProcessorEditor& e)
        : editor (e),
          content (childWithId (e, Ids::content)),
          lookAndFeel (dynamic_cast<krv::KRVLookAndFeel&> (e.getLookAndFeel())),
          tooltipWindow (childWithId<ZaboAudioProcessorEditor::AppTooltipWindow> (e, Ids::tooltipWindow)),
          pianoRoll (childWithId<PianoRoll> (content, Ids::pianoRoll)),
          dropHint (childWithId (content, Ids::dropHint)),
          rollButton (childWithId<juce::TextButton> (content, Ids::rollButton)),
         #if ZABO_STANDALONE_BUILD
          previewButton (childWithId<juce::TextButton> (content, Ids::previewButton)),
          drumsButton (childWithId<juce::TextButton> (content, Ids::drumsButton)),
          followButton (childWithId<GlyphButton> (content, Ids::followButton)),
          muteButton (childWithId<GlyphButton> (content, Ids::muteButton)),
         #endif
          gearButton (childWithId<GearButton> (content, Ids::gearButton)),
          previousButton (childWithId<GlyphButton> (content, Ids::previousButton)),
          nextButton (childWithId<GlyphButton> (content, Ids::nextButton)),
          saveButton (childWithId<GlyphButton> (content, Ids::saveButton)),
          savedRollsButton (childWithId<GlyphButton> (content, Ids::savedRollsButton)),
          varySlider (childWithId<juce::Slider> (content, Ids::varySlider)),
          forgetButton (childWithId<GlyphButton> (content, Ids::forgetButton)),
          seedHitArea (childWithId (content, Ids::seedHitArea)),
          seedEditor (childWithId<juce::TextEditor> (content, Ids::seedEditor)),
          rollBank (&childWithId<RollBank> (content, Ids::rollBank)),
          dragArea (&childWithId<MidiDragArea> (content, Ids::dragArea)),
          settingsPanel (&childWithId<SettingsPanel> (content, Ids::settingsPanel)),
          styleSelector (&childWithId<LcdSelector> (content, Ids::styleSelector))
    {
        const auto view = e.inspect();

        for (auto& id : view.knobParameterIds)
            knobs.push_back (std::make_unique<Knob> (Knob { childWithId<juce::Slider> (content, Ids::knobId (id)),
                                                            childWithId<juce::Label> (content, Ids::captionId (id)) }));

        for (auto& id : view.selectorParameterIds)
            selectors.push_back (&childWithId<LcdSelector> (content, Ids::selectorId (id)));

        if (! knobs.empty())
            densityKnob = knobs.front().get();
    }

    /** The editor's own painted state, as it stands now. */
    ZaboAudioProcessorEditor::Inspection inspect() const   { return editor.inspect(); }

    ZaboAudioProcessorEditor& editor;
    juce::Component& content;
    krv::KRVLookAndFeel& lookAndFeel;
    ZaboAudioProcessorEditor::AppTooltipWindow& tooltipWindow;
    PianoRoll& pianoRoll;
    juce::Component& dropHint;
    juce::TextButton& rollButton;
   #if ZABO_STANDALONE_BUILD
    juce::TextButton& previewButton;
    juce::TextButton& drumsButton;
    GlyphButton& followButton;
    GlyphButton& muteButton;
   #endif
    GearButton& gearButton;
    GlyphButton& previousButton;
    GlyphButton& nextButton;
    GlyphButton& saveButton;
    GlyphButton& savedRollsButton;
    juce::Slider& varySlider;
    GlyphButton& forgetButton;
    juce::Component& seedHitArea;
    juce::TextEditor& seedEditor;
    RollBank* rollBank;
    MidiDragArea* dragArea;
    SettingsPanel* settingsPanel;
    LcdSelector* styleSelector;
    std::vector<std::unique_ptr<Knob>> knobs;       // in the order they are laid out
    std::vector<LcdSelector*> selectors;            // the stepper selectors, in layout order
    Knob* densityKnob = nullptr;                    // the first knob

    JUCE_DECLARE_NON_COPYABLE (EditorParts)
};

/** A processor and its editor on the desktop, focused. The editor goes first when it ends.
    The processor is the one the program assembles (this build's engine, the editor it creates),
    or, given an engine, a processor playing through that engine with the editor made for it. */
struct EditorHarness
{
    explicit EditorHarness (bool show = true, std::unique_ptr<PlaybackEngine> engine = nullptr)
        : ownedProcessor (engine != nullptr ? std::make_unique<ZaboAudioProcessor> (std::move (engine))
                                            : std::make_unique<ZaboPlugin>()),
          processor (*ownedProcessor)
    {
        makeEditor();

        if (editor != nullptr && show)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpMessages (30);
            focusEditor();
        }

        pumpMessages (10);
    }

    ~EditorHarness()
    {
        editor = nullptr;
        pumpMessages (10);
    }

    /** The window may take a moment to be mapped before it can hold the focus. */
    bool focusEditor()
    {
        if (! pumpUntil ([this]
                         {
                             editor->grabKeyboardFocus();
                             return editor->hasKeyboardFocus (false);
                         }, 3000))
            return false;

        // When the X server's FocusIn for that grab reaches JUCE, JUCE gives the keyboard focus
        // to the window's component again, wherever it is by then: a late FocusIn would take it
        // from the seed field in the middle of a test. Wait for it: with the focus given away,
        // the FocusIn hands it back. (Repaints make X traffic, which gets queued events read.)
        editor->giveAwayKeyboardFocus();
        const auto regained = pumpUntil ([this] { editor->repaint(); return editor->hasKeyboardFocus (false); }, 500);

        if (! regained)
            editor->grabKeyboardFocus();

        return editor->hasKeyboardFocus (false);
    }

    ZaboAudioProcessorEditor& ed()   { return *editor; }

    /** The children of the editor now open, found by their component ids. */
    EditorParts& parts()
    {
        if (partsOf != editor.get())
        {
            editorParts = nullptr;
            editorParts = std::make_unique<EditorParts> (*editor);
            partsOf = editor.get();
        }

        return *editorParts;
    }

    /** A new editor in place of the old one (not on the desktop). */
    void makeEditor()
    {
        editorParts = nullptr;
        partsOf = nullptr;
        editor.reset();

        if (processor.hasEditor())
            editor.reset (dynamic_cast<ZaboAudioProcessorEditor*> (processor.createEditor()));
        else
            editor = std::make_unique<ZaboAudioProcessorEditor> (processor);
    }

    std::unique_ptr<ZaboAudioProcessor> ownedProcessor;
    ZaboAudioProcessor& processor;
    std::unique_ptr<ZaboAudioProcessorEditor> editor;

private:
    std::unique_ptr<EditorParts> editorParts;
    const ZaboAudioProcessorEditor* partsOf = nullptr;
};

inline float rawValue (ZaboAudioProcessor& p, const char* id)
{
    auto* value = findRawParameterValue (p.apvts, id);
    return value != nullptr ? value->load() : -1.0f;
}

inline int choiceIndex (ZaboAudioProcessor& p, const char* id)
{
    auto* choice = findChoiceParameter (p.apvts, id);
    return choice != nullptr ? choice->getIndex() : -1;
}

//==============================================================================
// Input through the peer: the same path the windowing system's events take.

inline juce::ComponentPeer& peerOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    jassert (peer != nullptr);
    return *peer;
}

inline juce::Point<float> toPeer (juce::Component& c, juce::Point<float> local)
{
    return peerOf (c).getComponent().getLocalPoint (&c, local);
}

inline void sendMouse (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
{
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 400;    // far enough apart that two clicks never make a double click
    peerOf (c).handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, local), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

/** Move over, press and release at a point of the component (its own coordinates). */
inline void clickAt (juce::Component& c, juce::Point<float> local)
{
    sendMouse (c, local, {});
    sendMouse (c, local, leftButton);
    sendMouse (c, local, {});
    pumpMessages (5);
}

inline void click (juce::Component& c)   { clickAt (c, c.getLocalBounds().toFloat().getCentre()); }

/** Press at from, drag in steps to to, release there. */
inline void dragFromTo (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    sendMouse (c, from, {});
    sendMouse (c, from, leftButton);

    for (int i = 1; i <= steps; ++i)
        sendMouse (c, from + (to - from) * ((float) i / (float) steps), leftButton);

    sendMouse (c, to, {});
    pumpMessages (5);
}

/** A key press delivered to the window holding the component, to whatever has the focus. */
inline bool pressKey (juce::Component& c, const juce::KeyPress& key)
{
    const auto used = peerOf (c).handleKeyPress (key);
    pumpMessages (5);
    return used;
}

inline void typeText (juce::Component& c, const juce::String& text)
{
    for (auto ch : text)
        pressKey (c, juce::KeyPress ((int) ch, juce::ModifierKeys(), ch));
}

//==============================================================================
/** A component's bounds in its parent's coordinates; for children of the panel, panel pixels. */
inline juce::Rectangle<int> boundsOf (const juce::Component& c)   { return c.getBounds(); }

/** The editor drawn into an image of its size, also saved as PNG into the build folder. */
inline juce::Image screenshot (juce::Component& c, const juce::String& name)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    const auto dir = juce::File (ZABO_BINARY_DIR).getChildFile ("screenshots");
    dir.createDirectory();
    const auto file = dir.getChildFile (juce::String (buildName()) + "-" + name + ".png");
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return image;
}

/** The colour of an editor screenshot at a point of the panel (760 x 672 coordinates). */
inline juce::uint32 panelPixel (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x * scale), (int) std::floor (y * scale)).getARGB();
}

inline juce::String hex (juce::uint32 argb)   { return "0x" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8); }

/** A MIDI file of one bar of four notes in A minor, written byte for byte by JUCE's writer. */
inline bool writeSmallMidiFile (const juce::File& file)
{
    return writeMidiFile (file, noteTrack ({ { 0, 480, 45 }, { 960, 1440, 48 }, { 1920, 2400, 52 }, { 2880, 3360, 45 } }), 960);
}

/** The alert window JUCE shows for a message box on Linux, when one is open. */
inline juce::AlertWindow* findAlertWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return alert;

    return nullptr;
}

} // namespace zabo::test
