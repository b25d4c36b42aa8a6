#pragma once

// The window content of ZABO and ZABO FX: one fixed 760 x 672 panel (content) holding the piano
// roll, the buttons, knobs and selectors, the seed card, the vary row, the drag-out area, the
// saved-rolls list and the settings panel, drawn at 75, 100 or 125 % by a scale transform.
//
// The editor's code is split by concern:
//   ZaboAudioProcessorEditor.cpp  construction, panel scale and layout
//   EditorPainting.cpp            the panel's own painting (background, header, seed card, ...)
//   EditorRefresh.cpp             refresh from the processor, the 33 ms timer, file drop, seed
//                                 entry and the file a drag carries
//   EditorActions.cpp             what every button, knob and callback does, keys, theme switch

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PanelScales.h"
#include "processor/ParameterLayout.h"
#include "processor/ZaboAudioProcessor.h"
#include "ui/GearButton.h"
#include "ui/GlyphButton.h"
#include "ui/KRVLookAndFeel.h"
#include "ui/LcdSelector.h"
#include "ui/MidiDragArea.h"
#include "ui/PianoRoll.h"
#include "ui/PolledSliderAttachment.h"
#include "ui/RollBank.h"
#include "ui/SettingsPanel.h"
#include "ui/X11DragActions.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zabo
{

/** True for a path ending in ".mid" or ".midi" (any case) that is not one of our own dragged files. */
bool isDroppableMidiFile (const juce::String& path);

/** True when any of the paths is a droppable MIDI file (isDroppableMidiFile). */
bool anyDroppableMidiFile (const juce::StringArray& paths);

/** Shows what the roll store has to tell the user (a failed write, a file set aside), once each. */
void tellRollStoreMessages (juce::Component& owner, RollStore& store);

/** True when the file lies in the drag folder (also when reached through a "/private/" alias). */
bool isOwnDragFile (const juce::String& path);

/** The path without a leading "/private" (macOS aliases /var and /tmp that way); else unchanged. */
juce::String stripPrivatePrefix (const juce::String& path);

/** The title writer: the text as one path, turned by angle degrees about its centre, filled and
    then stroked with the given thickness in the current colour, which makes it heavier. */
void drawLogoText (juce::Graphics&, const juce::String& text, const juce::Font&, juce::Rectangle<int> area,
                   juce::Justification, float strokeThickness, float angleDegrees);

/** The panel's background (plain colour, gradient, grain) for a panel of width x height drawn at
    pixelScale device pixels per panel pixel: an image of the device pixels, made on the first
    request and kept for the process. Message thread only. */
juce::Image renderedPanelBackground (int width, int height, float pixelScale, juce::Colour bg);

/** The panel size s limited to 0.75..1.25, and the editor size it gives (760 s x 672 s, rounded). */
float limitPanelScale (float scale) noexcept;
juce::Rectangle<int> editorBoundsForScale (float scale);

/** "7 NOTES   F# HARM MINOR": the seed card's summary of a line. */
juce::String seedCardSummary (int numNotes, int key, int scale);

/** The seed a typed text commits: its leading decimal number limited to 1..999999, 0 for none
    (an empty text commits nothing). */
int32_t seedFromTypedText (const juce::String& trimmedText);

class ZaboAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::FileDragAndDropTarget,
                                 public juce::TextDragAndDropTarget,
                                 public juce::ChangeListener,
                                 public juce::Timer,
                                 public juce::FocusChangeListener
{
public:
    static constexpr int panelWidth = 760;
    static constexpr int panelHeight = 672;

    explicit ZaboAudioProcessorEditor (ZaboAudioProcessor&);
    ~ZaboAudioProcessorEditor() override;

    //==============================================================================
    // juce::Component
    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // juce::FileDragAndDropTarget: the editor takes a drag holding a MIDI file it can use, which
    // lights the window up, and refuses any other, also to the drag's source (see
    // EditorRefresh.cpp). While a modal window blocks the editor it refuses every drag, unless the
    // only modal windows are its own message boxes, which then close.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // juce::TextDragAndDropTarget: a drag that names files only as text (file:// URIs or paths,
    // one per line) is taken or refused like a drag of those files.
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragMove (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    // juce::ChangeListener
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // juce::Timer
    void timerCallback() override;

    // juce::FocusChangeListener
    void globalFocusChanged (juce::Component* focusedComponent) override;

    //==============================================================================
    void setPanelScale (float scale);
    void layoutContent();
    void paintContent (juce::Graphics&);
    void paintHeader (juce::Graphics&, int headerHeight);
    void paintVaryRow (juce::Graphics&);

    void refreshFromProcessor();
   #if ZABO_STANDALONE_BUILD
    void updatePreviewButton();
    void updateDragOctaveButtons();
    void updateFollowProjectState();
   #endif
    void setTooltipsEnabled (bool on);
    void updateRollButtons();
    void updateDensityKnobState();
    void updateVaryMode();
    void applyRoll (const Roll&);
    /** Loads the first of the files (in the order given) that holds notes; a message box says
        why when none does. Files above 256 KB are read on a thread of their own. */
    void loadDroppedMidi (const juce::Array<juce::File>& files);
    void openSeedEditor();
    void closeSeedEditor (bool commit);
    juce::File makeDragFile();
    void setDarkMode (bool dark);

    /** Source mode: a dropped MIDI file with notes is loaded. */
    bool isInSourceMode() const noexcept   { return processorRef.hasMidiSource(); }

    /** The message box text for a dropped file without usable notes. */
    static const char* const unreadableFileMessage;

    /** The message box text for a dropped MIDI file above MidiStyleModel::maxFileBytes. */
    static const char* const tooLargeFileMessage;

    /** The message box text for a drop of several MIDI files that all failed, some for their
        size and the others for their notes. */
    static const char* const tooLargeOrUnreadableFilesMessage;

    /** The message box text for a drop none of whose MIDI files loaded, for what went wrong with
        each (none of them MidiStyleModel::FileProblem::none). */
    static const char* failedDropMessage (const std::vector<MidiStyleModel::FileProblem>& problems);

    /** The message box text for a drag whose file could not be written (the folder's path
        follows it). */
    static const char* const dragFileNotWrittenMessage;

    /** The message box text for PREVIEW (or the space key) while no sound device is open. */
    static const char* const noSoundOutputMessage;

    //==============================================================================
    class Content : public juce::Component
    {
    public:
        explicit Content (ZaboAudioProcessorEditor&);
        ~Content() override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        ZaboAudioProcessorEditor& owner;
        JUCE_DECLARE_NON_COPYABLE (Content)
    };

    /** The drop overlay's text, over the piano roll where it can be seen (the panel's own
        painting lies under the roll). Takes no clicks; paints only while a file is dragged over
        the window, and the panel's repaint on entering and leaving repaints it too. */
    class DropHint : public juce::Component
    {
    public:
        explicit DropHint (ZaboAudioProcessorEditor&);
        ~DropHint() override;
        void paint (juce::Graphics&) override;

        static constexpr const char* text = "DROP A MIDI FILE TO VARY IT";

    private:
        ZaboAudioProcessorEditor& owner;
        JUCE_DECLARE_NON_COPYABLE (DropHint)
    };

    class SeedHitArea : public juce::Component
    {
    public:
        SeedHitArea() = default;
        ~SeedHitArea() override;
        void mouseUp (const juce::MouseEvent&) override;

        std::function<void()> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE (SeedHitArea)
    };

    class AppTooltipWindow : public juce::TooltipWindow
    {
    public:
        explicit AppTooltipWindow (juce::Component* parent);
        ~AppTooltipWindow() override;
        juce::String getTipFor (juce::Component&) override;

        bool showTips = true;

    private:
        JUCE_DECLARE_NON_COPYABLE (AppTooltipWindow)
    };

    //==============================================================================
    /** The component ids of the editor's children, for finding them (juce::Component::
        findChildWithID): content and the tooltip window are children of the editor, every other
        one a child of content. A knob's slider and caption and a stepper selector are known by
        their parameter's id (knobId, captionId, selectorId). Ids are seen by no user. */
    struct ChildIds
    {
        static constexpr const char* content          = "content";
        static constexpr const char* tooltipWindow    = "tooltipWindow";
        static constexpr const char* pianoRoll        = "pianoRoll";
        static constexpr const char* dropHint         = "dropHint";
        static constexpr const char* rollButton       = "rollButton";
        static constexpr const char* previewButton    = "previewButton";
        static constexpr const char* drumsButton      = "drumsButton";
        static constexpr const char* gearButton       = "gearButton";
        static constexpr const char* previousButton   = "previousButton";
        static constexpr const char* nextButton       = "nextButton";
        static constexpr const char* saveButton       = "saveButton";
        static constexpr const char* savedRollsButton = "savedRollsButton";
        static constexpr const char* followButton     = "followButton";
        static constexpr const char* muteButton       = "muteButton";
        static constexpr const char* varySlider       = "varySlider";
        static constexpr const char* forgetButton     = "forgetButton";
        static constexpr const char* seedHitArea      = "seedHitArea";
        static constexpr const char* seedEditor       = "seedEditor";
        static constexpr const char* rollBank         = "rollBank";
        static constexpr const char* dragArea         = "dragArea";
        static constexpr const char* settingsPanel    = "settingsPanel";
        static constexpr const char* styleSelector    = "styleSelector";

        static juce::String knobId (const juce::String& parameterId)      { return parameterId + "Knob"; }
        static juce::String captionId (const juce::String& parameterId)   { return parameterId + "Caption"; }
        static juce::String selectorId (const juce::String& parameterId)  { return parameterId + "Selector"; }
    };

    /** What the editor shows that is no component of its own, as it stands: the areas it paints
        itself and the state they show, and the parameters of its knobs and stepper selectors in
        the order they are laid out. A copy, for looking at. */
    struct Inspection
    {
        juce::Rectangle<int> varyRowArea, varyLabelArea, varyValueArea;
        bool dropHighlight = false;
        int dropReadsRunning = 0;       // dropped files being read on a thread now
       #if ! ZABO_STANDALONE_BUILD
        juce::Rectangle<int> hostStatusArea;
        bool hostPlayingShown = false;
       #endif
        juce::StringArray knobParameterIds;
        juce::StringArray selectorParameterIds;
    };

    Inspection inspect() const;

private:
    struct Knob
    {
        juce::String parameterId;
        juce::Slider slider;
        juce::Label caption;
        std::unique_ptr<PolledSliderAttachment> attachment;
    };

    //==============================================================================
    // The parts of the editor. Tests find the child components by their component ids
    // (ChildIds) and read the rest through inspect().
    ZaboAudioProcessor& processorRef;
    krv::KRVLookAndFeel lookAndFeel;
    Content content;
    PianoRoll pianoRoll;
    DropHint dropHint;
    juce::TextButton rollButton;
   #if ZABO_STANDALONE_BUILD
    juce::TextButton previewButton;
    juce::TextButton drumsButton;
   #else
    juce::Rectangle<int> hostStatusArea;    // the host status card in the control row
    bool hostPlayingShown = false;          // the host state the card shows
   #endif
    GearButton gearButton;
    GlyphButton previousButton, nextButton, saveButton, savedRollsButton;
   #if ZABO_STANDALONE_BUILD
    GlyphButton followButton, muteButton;
   #endif
    juce::Slider varySlider;
    std::unique_ptr<PolledSliderAttachment> varyAttachment;
    GlyphButton forgetButton;
    juce::Rectangle<int> varyRowArea, varyLabelArea, varyValueArea;
    bool dropHighlight = false;
    SeedHitArea seedHitArea;
    juce::TextEditor seedEditor;
    std::unique_ptr<RollBank> rollBank;
    std::unique_ptr<MidiDragArea> dragArea;
    std::unique_ptr<SettingsPanel> settingsPanel;
    AppTooltipWindow tooltipWindow;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<LcdSelector>> selectors;
    Knob* densityKnob = nullptr;
    std::unique_ptr<LcdSelector> styleSelector;

    void addKnob (const char* parameterId, const juce::String& caption, const juce::String& tooltip);
    void addChoiceSelector (const char* parameterId, const juce::String& caption, const juce::String& tooltip);

    /** A state restored while the editor is open brings its own theme and panel size: follow
        them when they differ from what this editor last applied. */
    void followRestoredDisplaySettings();

    // Actions (EditorActions.cpp).
    void onRollClicked();
    void onNoteClicked (const GeneratedNote&);
    void onClearPinsClicked();
    void onSettingsClicked();
    void onSettingsClose();
    void onDarkModeChanged (bool dark);
    void onTooltipsChanged (bool on);
    void onPanelScaleChanged (float scale);
   #if ZABO_STANDALONE_BUILD
    void onPreviewClicked();
    bool togglePreviewIfAudible();      // false: refused and told (no sound device is open)
    void onDrumsClicked();
    void onFollowProjectChanged (bool on);
    void onDragOctaveChanged (int index);
    void onFollowProjectClicked();
    void onMuteClicked();
   #endif
    void onPreviousRollClicked();
    void onNextRollClicked();
    void historyStep (bool forward);
    void onSaveRollClicked();
    void onSavedRollsClicked();
    void onVaryChanged();
    void onForgetFileClicked();
    void onSeedCardClicked();
    void onSeedEditorReturn();
    void onSeedEditorEscape();
    void onSeedEditorFocusLost();
    void onSavedRollsClose();
    void onSavedRollPicked (const Roll&);
    void onSavedRollsChanged();

   #if ZABO_STANDALONE_BUILD
    /** Until the editor has held the keyboard focus once: the window it opens in may be mapped
        and focused by the system some time after it was shown, and then keeps the focus itself
        (or gives it to its first control); the space key must work at once. */
    bool startupFocusPending = true;

    /** The drag octave choice, looked up once: the timer shows it on every tick. */
    juce::AudioParameterChoice* const dragOctaveChoice
        = findChoiceParameter (processorRef.apvts, ParamIds::dragOctave);
   #endif

    bool shownDarkMode = false;     // the processor's darkMode this editor applied last
    float shownPanelScale = 1.0f;   // the processor's panelScale this editor applied last

    X11DragWake dropWake;           // while a drag hovers over the window: its drop is handled at once

    // Dropped files (EditorRefresh.cpp): a drop's files tried in turn, and drags while a modal
    // window is open.
    struct DropAttempt;
    void tryNextDroppedFile (std::shared_ptr<DropAttempt>);
    bool takeDroppedModel (MidiStyleModel, MidiStyleModel::FileProblem, DropAttempt&);
    bool takesDragNow (const juce::ComponentPeer::DragInfo&);
    void followModalsDuringDrag (const juce::ComponentPeer::DragInfo&);
    void refuseDrag (const juce::ComponentPeer::DragInfo&);

    int dropGeneration = 0;         // counts drops: a later drop takes over from one being read
    int dropReadsRunning = 0;       // dropped files being read on a thread now

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZaboAudioProcessorEditor)
};

} // namespace zabo
