// The editor's construction, its panel scale and the fixed layout of the 760 x 672 panel.

#include "ui/ZaboAudioProcessorEditor.h"
#include "ui/KRVLookAndFeel.h"

#include "ui/DragFolder.h"
#include "ui/Fonts.h"


namespace zabo
{

namespace
{
    // Palette words from the look-and-feel, read once here so that every colour this file sets
    // comes from the same four constants.
    constexpr juce::uint32 accent      = krv::Colours::accent;
    constexpr juce::uint32 rollText    = krv::Colours::accentInk;
    constexpr juce::uint32 cardFill    = krv::Colours::cardFill;
    constexpr juce::uint32 cardValue   = krv::Colours::cardValue;

    /** The id of a parameter the editor binds a control to. An id this build does not have is
        reported here, where the control is made (the controls themselves bind to nothing then). */
    const char* boundParameterId (juce::AudioProcessorValueTreeState& apvts, const char* id)
    {
        // The lookup's result is dropped and the id is handed back unchanged whether or not it was
        // found, so a missing parameter never stops a control from being built.
        findParameter (apvts, id);
        return id;
    }
}

//==============================================================================
float limitPanelScale (float scale) noexcept
{
    // The lower bound is tested first and the upper bound by jmin, so any scale ends inside
    // [minPanelScale, maxPanelScale] and an in-range one passes through as it is.
    return scale < minPanelScale ? minPanelScale : juce::jmin (scale, maxPanelScale);
}

// Returns a rectangle at the origin that only carries the editor size. With the 760 x 672 panel, a
// scale of 1.25 gives 950 x 840, with each side rounded to the nearest pixel.
juce::Rectangle<int> editorBoundsForScale (float scale)
{
    // The scale is clamped here as well, so a caller that passes an out-of-range value still gets
    // the size that setPanelScale would actually apply.
    const auto s = limitPanelScale (scale);
    return { juce::roundToInt ((float) ZaboAudioProcessorEditor::panelWidth * s),
             juce::roundToInt ((float) ZaboAudioProcessorEditor::panelHeight * s) };
}

//==============================================================================
ZaboAudioProcessorEditor::Content::Content (ZaboAudioProcessorEditor& ownerEditor)
    : owner (ownerEditor)
{
    // Clicks on the panel's empty parts reach the editor (which takes the keyboard focus);
    // clicks on children go to the children.
    setInterceptsMouseClicks (false, true);
    // With this off, the keyboard focus stays with the editor, which handles the space key.
    setWantsKeyboardFocus (false);
}

// Content is only a surface: painting and layout live in the editor, which keeps all state in one
// place.
ZaboAudioProcessorEditor::Content::~Content() = default;

// resized() fires each time the editor's resized() sets Content's bounds, so layoutContent always
// runs in unscaled panel coordinates. The scale comes only from the transform.
void ZaboAudioProcessorEditor::Content::paint (juce::Graphics& g)   { owner.paintContent (g); }
void ZaboAudioProcessorEditor::Content::resized()                   { owner.layoutContent(); }

ZaboAudioProcessorEditor::DropHint::DropHint (ZaboAudioProcessorEditor& ownerEditor)
    : owner (ownerEditor)
{
    // Neither the hint nor its children take clicks, so presses over it still reach the piano roll
    // underneath.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

ZaboAudioProcessorEditor::DropHint::~DropHint() = default;

void ZaboAudioProcessorEditor::DropHint::paint (juce::Graphics& g)
{
    // The hint keeps its bounds all the time and only draws while the editor's dropHighlight flag
    // is set; showing or hiding it needs a repaint, not a layout.
    if (! owner.dropHighlight)
        return;

    // A card of its own, so the text stays legible over notes of the same accent colour.
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    // The half-pixel inset pulls the rounded outline in from the edges, so the bounds clip less of
    // its 1.6 px stroke.
    g.setColour (juce::Colour (cardFill));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colour (accent));
    g.drawRoundedRectangle (r, 4.0f, 1.6f);
    g.setFont (krv::Fonts::bold (15.0f));
    // The last argument lets a hint text that is too wide for the 300 x 40 box end in an ellipsis
    // rather than overflow.
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

ZaboAudioProcessorEditor::SeedHitArea::~SeedHitArea() = default;

void ZaboAudioProcessorEditor::SeedHitArea::mouseUp (const juce::MouseEvent& e)
{
    // Only a release over the number opens the field: a press dragged away is no click.
    const auto x = e.getPosition().x, y = e.getPosition().y;

    // The bounds test uses the release point in the hit area's own coordinates. onClick may be
    // unset, so it is checked before the call.
    if (x >= 0 && x < getWidth() && y >= 0 && y < getHeight() && onClick != nullptr)
        onClick();
}

// The editor passes itself as parent (see tooltipWindow (this) below), so tips are looked up for
// the editor's own components.
ZaboAudioProcessorEditor::AppTooltipWindow::AppTooltipWindow (juce::Component* parent)
    : juce::TooltipWindow (parent)
{
}

ZaboAudioProcessorEditor::AppTooltipWindow::~AppTooltipWindow() = default;

juce::String ZaboAudioProcessorEditor::AppTooltipWindow::getTipFor (juce::Component& c)
{
    // Switching tips off keeps every control's text; the window just finds nothing to show.
    if (! showTips)
        return {};

    // With tips on, the base class's normal lookup of the component's tooltip applies.
    return juce::TooltipWindow::getTipFor (c);
}

//==============================================================================
ZaboAudioProcessorEditor::ZaboAudioProcessorEditor (ZaboAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      content (*this),
      dropHint (*this),
      rollButton ("ZABO"),
     #if ZABO_STANDALONE_BUILD
      previewButton ("PREVIEW"),
      drumsButton ("DRUMS"),
     #endif
      previousButton (GlyphButton::previousRoll),
      nextButton (GlyphButton::nextRoll),
      saveButton (GlyphButton::saveRoll),
      savedRollsButton (GlyphButton::savedRolls),
     #if ZABO_STANDALONE_BUILD
      followButton (GlyphButton::followProject),
      muteButton (GlyphButton::mute),
     #endif
      forgetButton (GlyphButton::forgetFile),
      seedEditor (juce::String(), 0),
      tooltipWindow (this)
{
    // The same state object is used to bind the vary slider, the knobs and all selectors below.
    auto& apvts = processorRef.apvts;

    pianoRoll.setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Set on the editor, the look-and-feel reaches every child component that does not set its
    // own.
    setLookAndFeel (&lookAndFeel);

    // Runs once per editor, before any drag file can be made, because makeDragFile is reached only
    // from the drag callbacks wired below.
    purgeOldDragFiles();

    // Component ids, for finding the children (see ChildIds); no user sees them.
    content.setComponentID (ChildIds::content);
    tooltipWindow.setComponentID (ChildIds::tooltipWindow);
    pianoRoll.setComponentID (ChildIds::pianoRoll);
    dropHint.setComponentID (ChildIds::dropHint);
    rollButton.setComponentID (ChildIds::rollButton);
   #if ZABO_STANDALONE_BUILD
    previewButton.setComponentID (ChildIds::previewButton);
    drumsButton.setComponentID (ChildIds::drumsButton);
    followButton.setComponentID (ChildIds::followButton);
    muteButton.setComponentID (ChildIds::muteButton);
   #endif
    gearButton.setComponentID (ChildIds::gearButton);
    previousButton.setComponentID (ChildIds::previousButton);
    nextButton.setComponentID (ChildIds::nextButton);
    saveButton.setComponentID (ChildIds::saveButton);
    savedRollsButton.setComponentID (ChildIds::savedRollsButton);
    varySlider.setComponentID (ChildIds::varySlider);
    forgetButton.setComponentID (ChildIds::forgetButton);
    seedHitArea.setComponentID (ChildIds::seedHitArea);
    seedEditor.setComponentID (ChildIds::seedEditor);

    // Content is the one child that every control hangs from, so its scale transform resizes the
    // whole panel at once.
    addAndMakeVisible (content);

    // Piano roll.
    pianoRoll.getDragFile = [this] { return makeDragFile(); };
    // The piano roll and the drag area (see dragArea below) both get their file from makeDragFile,
    // so dragging from either one gives the same file.
    pianoRoll.onNoteClicked = [this] (const GeneratedNote& note) { onNoteClicked (note); };
    pianoRoll.onClearPinsClicked = [this] { onClearPinsClicked(); };
    content.addAndMakeVisible (pianoRoll);
    // Added after the piano roll, so the hint sits above it in z-order.
    content.addAndMakeVisible (dropHint);

    // The big roll button.
    rollButton.setColour (juce::TextButton::buttonColourId, juce::Colour (accent));
    rollButton.setColour (juce::TextButton::textColourOffId, juce::Colour (rollText));
    rollButton.setTooltip ("Roll a new bassline. The only control that draws a new seed:\n"
                           "every other one edits the line already on screen");
    rollButton.onClick = [this] { onRollClicked(); };
    content.addAndMakeVisible (rollButton);

   #if ZABO_STANDALONE_BUILD
    previewButton.setTooltip ("Play the line through the preview sound. Spacebar does the same");
    previewButton.setClickingTogglesState (true);
    // The initial state comes from the processor without a notification, so onPreviewClicked does
    // not fire during construction.
    previewButton.setToggleState (processorRef.isPreviewRunning(), juce::dontSendNotification);
    previewButton.onClick = [this] { onPreviewClicked(); };
    updatePreviewButton();
    content.addAndMakeVisible (previewButton);

    drumsButton.setTooltip ("A reference groove under the preview, to hear the line in place.\n"
                            "Never part of the MIDI you drag out");
    drumsButton.setClickingTogglesState (true);
    // Same pattern as the preview button: drums show the processor's current state without
    // triggering onDrumsClicked.
    drumsButton.setToggleState (processorRef.areDrumsEnabled(), juce::dontSendNotification);
    drumsButton.onClick = [this] { onDrumsClicked(); };
    content.addAndMakeVisible (drumsButton);
   #endif

    // The drag area is created with its own copy of the callback. layoutContent checks it for null
    // because it is a pointer.
    dragArea = std::make_unique<MidiDragArea> ([this] { return makeDragFile(); });
    dragArea->setComponentID (ChildIds::dragArea);
    content.addAndMakeVisible (*dragArea);

    // Settings overlay.
    settingsPanel = std::make_unique<SettingsPanel>();
    settingsPanel->onClose = [this] { onSettingsClose(); };
    settingsPanel->onDarkModeChange = [this] (bool dark) { onDarkModeChanged (dark); };
    settingsPanel->onTooltipsChange = [this] (bool on) { onTooltipsChanged (on); };
    settingsPanel->onPanelScaleChange = [this] (float scale) { onPanelScaleChanged (scale); };
   #if ZABO_STANDALONE_BUILD
    settingsPanel->onFollowProjectChange = [this] (bool on) { onFollowProjectChanged (on); };
    settingsPanel->onDragOctaveChange = [this] (int index) { onDragOctaveChanged (index); };
   #endif
    settingsPanel->setComponentID (ChildIds::settingsPanel);
    // addChildComponent leaves the overlay hidden. It covers the whole content area (see
    // layoutContent), so it only shows when opened.
    content.addChildComponent (*settingsPanel);

    gearButton.onClick = [this] { onSettingsClicked(); };
    content.addAndMakeVisible (gearButton);

    // Header glyphs.
    previousButton.onClick   = [this] { onPreviousRollClicked(); };
    nextButton.onClick       = [this] { onNextRollClicked(); };
    saveButton.onClick       = [this] { onSaveRollClicked(); };
    savedRollsButton.onClick = [this] { onSavedRollsClicked(); };
   #if ZABO_STANDALONE_BUILD
    followButton.onClick     = [this] { onFollowProjectClicked(); };
    muteButton.onClick       = [this] { onMuteClicked(); };
   #endif

    // Calling setVisible (true) before addChildComponent makes this the same as addAndMakeVisible.
    // The same pattern is used for the knobs, selectors and seed hit area.
    for (auto* glyph : { &previousButton, &nextButton, &saveButton, &savedRollsButton
                        #if ZABO_STANDALONE_BUILD
                         , &followButton, &muteButton
                        #endif
                       })
    {
        glyph->setWantsKeyboardFocus (false);
        glyph->setVisible (true);
        content.addChildComponent (*glyph);
    }

    // The vary row of a dropped file.
    varySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    varySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    varySlider.onValueChange = [this] { onVaryChanged(); };
    varySlider.setWantsKeyboardFocus (false);
    varySlider.setTooltip ("How far each roll strays from the file you dropped");
    varySlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    varySlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    // The parameter id goes through boundParameterId, so a vary parameter that this build lacks is
    // reported at this point.
    varyAttachment = std::make_unique<PolledSliderAttachment> (apvts, boundParameterId (apvts, ParamIds::vary), varySlider);
    // Unlike the glyphs, the slider and the forget button are never made visible here, so they
    // start hidden.
    content.addChildComponent (varySlider);

    forgetButton.setThemedInk();
    forgetButton.setWantsKeyboardFocus (false);
    forgetButton.setTooltip ("Forget this file and go back to the styles");
    forgetButton.onClick = [this] { onForgetFileClicked(); };
    content.addChildComponent (forgetButton);

    // The seed card: a click on the number opens a field to type a seed.
    seedHitArea.setMouseCursor (juce::MouseCursor::IBeamCursor);
    seedHitArea.onClick = [this] { onSeedCardClicked(); };
    seedHitArea.setVisible (true);
    content.addChildComponent (seedHitArea);

    seedEditor.setJustification (juce::Justification::centredLeft);
    seedEditor.setFont (krv::Fonts::semiBold (22.0f));
    seedEditor.setMultiLine (false);
    seedEditor.setReturnKeyStartsNewLine (false);
    // Selecting everything on focus means the first digit typed replaces the seed that was shown
    // rather than adding to it.
    seedEditor.setSelectAllWhenFocused (true);
    // Return and Escape are consumed by the field, so they end the edit through onReturnKey or
    // onEscapeKey without going further as key presses.
    seedEditor.setEscapeAndReturnKeysConsumed (true);
    // At most six characters, all digits, so the largest seed that can be typed is 999999.
    seedEditor.setInputRestrictions (6, "0123456789");
    seedEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (cardFill));
    seedEditor.setColour (juce::TextEditor::textColourId, juce::Colour (cardValue));
    seedEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (accent).withAlpha (0.35f));
    seedEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (accent));
    seedEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (accent));
    seedEditor.onReturnKey = [this] { onSeedEditorReturn(); };
    seedEditor.onEscapeKey = [this] { onSeedEditorEscape(); };
    seedEditor.onFocusLost = [this] { onSeedEditorFocusLost(); };
    // The field starts hidden. It is placed 2 px wider on each side of the hit area and 1 px
    // higher, so it covers the number it replaces.
    content.addChildComponent (seedEditor);

    // Saved rolls.
    rollBank = std::make_unique<RollBank> (processorRef.getRollStore());
    rollBank->onClose = [this] { onSavedRollsClose(); };
    rollBank->onPick = [this] (const Roll& roll) { onSavedRollPicked (roll); };
    rollBank->setComponentID (ChildIds::rollBank);
    content.addChildComponent (*rollBank);

    // The store holds one onChange slot, and this assignment takes it for this editor, replacing
    // any earlier handler.
    processorRef.getRollStore().onChange = [this] { onSavedRollsChanged(); };

    // Knobs.
    addKnob (ParamIds::density, "DENSITY", "How many notes per bar. The same setting always gives the same\n"
                                   "number of notes, only their placement changes");
    // The Knob pointer stays valid after later addKnob calls, because the vector holds unique_ptrs
    // and reallocation moves the pointers, not the Knob objects.
    densityKnob = knobs.back().get();
    addKnob (ParamIds::length, "LENGTH", "Randomly stretches notes towards the next one. At zero every\n"
                                 "note is as short as it can be");
    addKnob (ParamIds::slide, "SLIDE", "How often a note glides into the one before it. Only ever\n"
                               "between notes a step apart at different pitches");
    addKnob (ParamIds::swing, "SWING", "Pushes the offbeat 16ths late, for shuffle");
   #if ZABO_STANDALONE_BUILD
    addKnob (ParamIds::volume, "BASS", "Preview volume. Nothing to do with the MIDI you drag out");
    addKnob (ParamIds::drumLevel, "DRUMS", "Volume of the reference groove under the preview");
   #endif

    // Selectors: STYLE opens a menu only; the others step through their choices.
    styleSelector = std::make_unique<LcdSelector> (apvts, boundParameterId (apvts, ParamIds::genre), "STYLE", 1);
    styleSelector->setTooltip ("The genre the generator writes in. Greyed out while a dropped MIDI file is loaded,\n"
                               "because the file decides what this would have decided");
    styleSelector->setComponentID (ChildIds::styleSelector);
    styleSelector->setVisible (true);
    content.addChildComponent (*styleSelector);

    // The order of these calls is the order of the selector grid: KEY, SCALE and OCTAVE fill the
    // first row.
    addChoiceSelector (ParamIds::key, "KEY", "The root note every pattern is built from");
    addChoiceSelector (ParamIds::scale, "SCALE", "Which notes the line is allowed to use");
    addChoiceSelector (ParamIds::baseOctave, "OCTAVE", "The octave you HEAR. Where a dragged clip lands is set\n"
                                               "separately, under MIDI in Settings");
    addChoiceSelector (ParamIds::octaveRange, "RANGE", "How many octaves the line is allowed to reach up");
    addChoiceSelector (ParamIds::bars, "BARS", "Loop length. Bars after the first are variations of bar one,\n"
                                       "not separate rolls");
   #if ZABO_STANDALONE_BUILD
    addChoiceSelector (ParamIds::sound, "SOUND", "Which bass sound the preview plays through");
   #endif

    // The editor keeps the keyboard focus (the space key starts the preview); no control takes it.
    setWantsKeyboardFocus (true);
    rollButton.setWantsKeyboardFocus (false);
   #if ZABO_STANDALONE_BUILD
    previewButton.setWantsKeyboardFocus (false);
    drumsButton.setWantsKeyboardFocus (false);
   #endif
    gearButton.setWantsKeyboardFocus (false);
    dragArea->setWantsKeyboardFocus (false);
    pianoRoll.setWantsKeyboardFocus (false);

    // Each knob's slider is also kept from taking focus, so a drag on a knob never takes the space
    // key away from the editor.
    for (auto& knob : knobs)
        knob->slider.setWantsKeyboardFocus (false);

    for (auto& selector : selectors)
        selector->setWantsKeyboardFocus (false);

    // Processor changes arrive through this listener, on top of the 33 ms timer started below.
    processorRef.changeBroadcaster.addChangeListener (this);

   #if ZABO_STANDALONE_BUILD
    juce::Desktop::getInstance().addFocusChangeListener (this);
   #endif

    // Dark mode is applied before the first refresh, so controls first draw in the saved theme.
    setDarkMode (processorRef.isDarkMode());

    settingsPanel->setPanelScaleButtons (processorRef.getPanelScale());

   #if ZABO_STANDALONE_BUILD
    updateDragOctaveButtons();
   #endif

    setTooltipsEnabled (processorRef.areTooltipsEnabled());

   #if ZABO_STANDALONE_BUILD
    updateFollowProjectState();

    // setLit is only called when the button's state differs from the processor's.
    if (muteButton.lit != processorRef.isMuted())
        muteButton.setLit (processorRef.isMuted());
   #endif

    refreshFromProcessor();

    // A 33 ms timer runs about 30 times a second.
    startTimer (33);

    // shownPanelScale is recorded first. setPanelScale then calls setSize, whose resize runs
    // resized and layoutContent, giving every control its first bounds.
    shownPanelScale = processorRef.getPanelScale();
    setPanelScale (processorRef.getPanelScale());
}

//==============================================================================
void ZaboAudioProcessorEditor::addKnob (const char* parameterId, const juce::String& caption,
                                        const juce::String& tooltip)
{
    auto knob = std::make_unique<Knob>();
    // The id is reported here if missing. The attachment at the end of this function receives the
    // raw id, so each id is reported only once.
    knob->parameterId = boundParameterId (processorRef.apvts, parameterId);
    knob->slider.setComponentID (ChildIds::knobId (parameterId));
    knob->caption.setComponentID (ChildIds::captionId (parameterId));

    knob->slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // A 74 x 26 value box sits below the dial. With the 16 px caption above, the dial gets what is
    // left of the 106 px knob row.
    knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 26);
    knob->slider.setTextBoxIsEditable (false);    // dragged, never typed
    knob->slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob->slider.setTooltip (tooltip);
    knob->slider.setVisible (true);
    content.addChildComponent (knob->slider);

    knob->caption.setTooltip (tooltip);
    knob->caption.setText (caption, juce::dontSendNotification);
    knob->caption.setJustificationType (juce::Justification::centred);
    knob->caption.setFont (krv::Fonts::semiBold (14.0f));
    knob->caption.setVisible (true);
    content.addChildComponent (knob->caption);

    // The attachment is made only after the slider is fully set up.
    knob->attachment = std::make_unique<PolledSliderAttachment> (processorRef.apvts, parameterId, knob->slider);
    // Push order is left-to-right order in the knob row.
    knobs.push_back (std::move (knob));
}

void ZaboAudioProcessorEditor::addChoiceSelector (const char* parameterId, const juce::String& caption,
                                                  const juce::String& tooltip)
{
    // The caption and the final argument 0 are the only differences from the STYLE selector, which
    // receives 1.
    auto selector = std::make_unique<LcdSelector> (processorRef.apvts, boundParameterId (processorRef.apvts, parameterId),
                                                   caption, 0);
    selector->setComponentID (ChildIds::selectorId (parameterId));
    selector->setTooltip (tooltip);
    selector->setVisible (true);
    content.addChildComponent (*selector);
    // The vector's index decides the grid slot: indices 0 to 2 go in the first row, 3 to 5 in the
    // second.
    selectors.push_back (std::move (selector));
}

// Returns a copy of the last layout's areas and flags, plus the parameter ids in creation order.
// Later layouts do not change a view already returned.
ZaboAudioProcessorEditor::Inspection ZaboAudioProcessorEditor::inspect() const
{
    Inspection view;
    view.varyRowArea = varyRowArea;
    view.varyLabelArea = varyLabelArea;
    view.varyValueArea = varyValueArea;
    view.dropHighlight = dropHighlight;
    view.dropReadsRunning = dropReadsRunning;
   #if ! ZABO_STANDALONE_BUILD
    view.hostStatusArea = hostStatusArea;
    view.hostPlayingShown = hostPlayingShown;
   #endif

    for (auto& knob : knobs)
        view.knobParameterIds.add (knob->parameterId);

    for (auto& selector : selectors)
        view.selectorParameterIds.add (selector->getParameterId());

    return view;
}

//==============================================================================
void ZaboAudioProcessorEditor::setPanelScale (float scale)
{
    // The scale is clamped once here, and editorBoundsForScale's second clamp leaves it unchanged,
    // so the transform and the editor size use the same value.
    const auto s = limitPanelScale (scale);
    // Content keeps panel-size bounds, and only its transform changes, so every child keeps its
    // layout in panel units at any scale.
    content.setTransform (juce::AffineTransform::scale (s));

    const auto size = editorBoundsForScale (s);
    setSize (size.getWidth(), size.getHeight());
}

void ZaboAudioProcessorEditor::resized()
{
    // Content stays the unscaled panel size at the origin whatever size the editor has. This is
    // what makes layoutContent see a fixed w and h.
    content.setBounds (0, 0, panelWidth, panelHeight);
}

void ZaboAudioProcessorEditor::layoutContent()
{
    const auto w = content.getWidth();
    const auto h = content.getHeight();

    if (settingsPanel != nullptr)
        settingsPanel->setBounds (0, 0, w, h);

    if (rollBank != nullptr)
        rollBank->setBounds (0, 0, w, h);

    // Header controls, at fixed offsets from the right edge.
    gearButton.setBounds (w - 296, 34, 34, 34);
   #if ZABO_STANDALONE_BUILD
    muteButton.setBounds (w - 191, 25, 24, 18);
    followButton.setBounds (w - 164, 25, 24, 18);
   #endif
    previousButton.setBounds (w - 137, 25, 24, 18);
    nextButton.setBounds (w - 110, 25, 24, 18);
    saveButton.setBounds (w - 83, 25, 24, 18);
    savedRollsButton.setBounds (w - 56, 25, 24, 18);
    seedHitArea.setBounds (w - 238, 43, 206, 25);
    seedEditor.setBounds (w - 240, 42, 210, 25);

    // With a 760 x 672 panel, these steps leave the area at x 20, y 124, 720 x 502, so its bottom
    // is at y 626.
    juce::Rectangle<int> area (0, 0, w, h);
    area.removeFromTop (112);                                   // header
    area = area.withX (20).withWidth (juce::jmax (w - 40, 0));  // side margins
    area.removeFromBottom (46);                                 // footer
    area.removeFromTop (12);

    const auto sourceMode = isInSourceMode();
    // Source mode takes 142 + 6 + 28 = 176 px for roll, gap and vary row, the same as the 176 px
    // roll alone, so rows below stay in place when a file is loaded.
    pianoRoll.setBounds (area.removeFromTop (sourceMode ? 142 : 176));
    dropHint.setBounds (pianoRoll.getBounds().withSizeKeepingCentre (300, 40));

    if (sourceMode)
    {
        area.removeFromTop (6);
        auto row = area.removeFromTop (28);
        varyRowArea = row;
        // Cut from the right of 720 px: 24 forget, 6 gap, 46 value, 150 slider, 8 gap, which
        // leaves 486 px for the label.
        forgetButton.setBounds (row.removeFromRight (24).withSizeKeepingCentre (22, 22));
        row.removeFromRight (6);
        varyValueArea = row.removeFromRight (46);
        varySlider.setBounds (row.removeFromRight (150));
        row.removeFromRight (8);
        varyLabelArea = row;
    }
    else
    {
        // Out of source mode the row and label areas are emptied.
        varyRowArea = {};
        varyLabelArea = {};
    }

    // Control row.
    area.removeFromTop (16);
    auto controls = area.removeFromTop (54);
    const auto controlsTop = controls.getY(), controlsHeight = controls.getHeight();

    if (styleSelector != nullptr)
        styleSelector->setBounds (controls.removeFromLeft (180));

    controls.removeFromLeft (10);
    // In the standalone build, 180 + 10 + 120 + 10 + 110 + 10 + 96 = 536 of the 720 px are taken,
    // leaving 184 for the 174 px drag area cut from the right.
    rollButton.setBounds (controls.removeFromLeft (120));
    controls.removeFromLeft (10);

   #if ZABO_STANDALONE_BUILD
    previewButton.setBounds (controls.removeFromLeft (110));
    controls.removeFromLeft (10);
    drumsButton.setBounds (controls.removeFromLeft (96));
   #else
    const auto slot = controls.removeFromLeft (juce::jmin (controls.getWidth(), 216));
    // The 216 x 38 status box sits in the middle of its slot. At 720 px the slot is a full 216,
    // and the box's y is the row's top plus (54 - 38) / 2 = 8.
    hostStatusArea = { slot.getX() + (slot.getWidth() - 216) / 2, controlsTop + (controlsHeight - 38) / 2, 216, 38 };
   #endif
    // Only the plugin build reads these two values, so this keeps the standalone build from
    // warning.
    juce::ignoreUnused (controlsTop, controlsHeight);

    if (dragArea != nullptr)
        dragArea->setBounds (controls.removeFromRight (174));

    // Knob row: cells of at most 120 px, centred.
    area.removeFromTop (18);
    const auto knobRow = area.removeFromTop (106);
    const auto rowWidth = area.getWidth();
    {
        // Clamping n to at least 1 avoids dividing by zero when there are no knobs.
        const auto n = juce::jmax ((int) knobs.size(), 1);
        const auto cell = juce::jmin (rowWidth / n, 120);
        // The fixed 20 matches the side margin set at the top. With 720 px, six knobs fill 6 x 120
        // from x 20, and four knobs start at x 140.
        auto x = 20 + (rowWidth - n * cell) / 2;

        for (auto& knob : knobs)
        {
            knob->caption.setBounds (x, knobRow.getY(), cell, 16);
            // The dial is inset 8 px on each side and starts below the 16 px caption. jmax keeps
            // widths and heights from going negative in cells narrower than 16 px.
            knob->slider.setBounds (x + 8, knobRow.getY() + 16, juce::jmax (cell - 16, 0), juce::jmax (knobRow.getHeight() - 16, 0));
            x += cell;
        }
    }

    // Selector rows: three to a row, two rows at most, each row centred.
    area.removeFromTop (12);
    {
        const auto cell = rowWidth / 3;
        // At most six selectors are placed. Any beyond that keep whatever bounds they had.
        const auto total = juce::jmin ((int) selectors.size(), 6);

        for (int first = 0; first < total; first += 3)
        {
            const auto row = area.removeFromTop (52);
            // A short last row is centred: five selectors give a second row of two 240 px cells
            // starting at x 140.
            const auto count = juce::jmin (3, total - first);
            auto x = 20 + (rowWidth - count * cell) / 2;

            for (int i = 0; i < count; ++i)
            {
                selectors[(size_t) (first + i)]->setBounds (x + 8, row.getY(), juce::jmax (cell - 16, 0), row.getHeight());
                x += cell;
            }

            // At 760 x 672, two 52 px rows with their 8 px gaps run from y 506 down to exactly the
            // footer line at 626.
            area.removeFromTop (8);
        }
    }
}

} // namespace zabo
