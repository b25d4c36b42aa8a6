/*
 * Holds the generator's settings in a parameter tree, turns them (with the seed, pinned notes and
 * an optional MIDI style model) into a bass line on the message thread, and hands each line to the
 * audio thread through a ring that processBlock reads. Changes to the generator parameters end in
 * one asynchronous regenerate: directly when they arrive on the message thread, otherwise through
 * an atomic flag that a 15 ms timer turns into the same update. Each regenerate stores the line
 * and its settings under patternLock for the editor's readers, publishes it to the ring, then
 * broadcasts a change. Seed changes write the settings to the roll store before and after, and the
 * engine, when there is one, does the per-block audio and MIDI work.
 */
#include "ZaboAudioProcessor.h"

#include "generator/Vocabulary.h"
#include "processor/ParameterLayout.h"

#include <cmath>

namespace zabo
{

namespace
{
    // How often the message thread looks for parameter changes made on other threads.
    constexpr int automationPollMs = 15;
}

// The thread that constructs the processor is taken as the message thread; parameterChanged
// compares against this id alone.
ZaboAudioProcessor::ZaboAudioProcessor (std::unique_ptr<PlaybackEngine> engineToUse)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ZABO", createParameterLayout()),
      engine (std::move (engineToUse)),
      messageThreadId (std::this_thread::get_id())
{
    // The raw value pointers are looked up once; a parameter that is not found leaves a null
    // pointer, which rawValue reads as 0.
    values.density     = findRawParameterValue (apvts, ParamIds::density);
    values.key         = findRawParameterValue (apvts, ParamIds::key);
    values.scale       = findRawParameterValue (apvts, ParamIds::scale);
    values.octaveRange = findRawParameterValue (apvts, ParamIds::octaveRange);
    values.baseOctave  = findRawParameterValue (apvts, ParamIds::baseOctave);
    values.length      = findRawParameterValue (apvts, ParamIds::length);
    values.slide       = findRawParameterValue (apvts, ParamIds::slide);
    values.bars        = findRawParameterValue (apvts, ParamIds::bars);
    values.swing       = findRawParameterValue (apvts, ParamIds::swing);
    values.genre       = findRawParameterValue (apvts, ParamIds::genre);
    values.vary        = findRawParameterValue (apvts, ParamIds::vary);
   #if ZABO_STANDALONE_BUILD
    values.sound       = findRawParameterValue (apvts, ParamIds::sound);
    values.volume      = findRawParameterValue (apvts, ParamIds::volume);
    values.drumLevel   = findRawParameterValue (apvts, ParamIds::drumLevel);
    values.dragOctave  = findRawParameterValue (apvts, ParamIds::dragOctave);
   #endif

    // Only the ids in generatorParameterIds call parameterChanged; changing any other parameter
    // causes no regenerate by itself.
    for (auto* id : generatorParameterIds)
        apvts.addParameterListener (id, this);

    // nextInt (n) gives 0..n-1, so adding minSeed yields every value from minSeed to maxSeed
    // inclusive.
    seed = random.nextInt (maxSeed - minSeed + 1) + minSeed;
    regenerate();
    // The line is built first, so the first history entry describes a line that already exists.
    rollStore.pushHistory (readSettings());

    // The timer starts last, once the seed, line and history are in place.
    startTimer (automationPollMs);
}

ZaboAudioProcessor::~ZaboAudioProcessor()
{
    // The timer and any pending update are stopped before the listeners go, so no callback can
    // regenerate while the object is being destroyed.
    stopTimer();
    cancelPendingUpdate();

    for (auto* id : generatorParameterIds)
        apvts.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout ZaboAudioProcessor::createParameterLayout()
{
    return zabo::createParameterLayout();
}

//==============================================================================
const juce::String ZaboAudioProcessor::getName() const { return JucePlugin_Name; }

double ZaboAudioProcessor::getTailLengthSeconds() const
{
    // The standalone's bass voice and drums ring out after the line stops; the plug-in is silent.
    return ZABO_STANDALONE_BUILD ? 1.0 : 0.0;
}

// The standalone accepts a stereo or mono output; the plug-in accepts only a stereo output with
// its input disabled.
bool ZaboAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

   #if ZABO_STANDALONE_BUILD
    return output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono();
   #else
    return layouts.getMainInputChannelSet().isDisabled() && output == juce::AudioChannelSet::stereo();
   #endif
}

//==============================================================================
void ZaboAudioProcessor::parameterChanged (const juce::String&, float)
{
    // Only ask for a regenerate on the message thread; several changes before it runs make one.
    // Posting a message takes a lock (and may allocate) on Linux, so a change that arrives on
    // another thread, such as host automation on the audio thread, only raises a flag that the
    // message thread's timer turns into the same asynchronous update. The thread is told by its
    // id alone: asking the MessageManager would take a lock of its own.
    if (std::this_thread::get_id() == messageThreadId)
        triggerAsyncUpdate();
    else
        regenerateRequested.store (true, std::memory_order_release);
}

void ZaboAudioProcessor::handleAsyncUpdate()
{
    // The flag is cleared before the line is built: a change flagged during regenerate raises it
    // again and gets its own update, while changes flagged earlier are covered because regenerate
    // reads every current value.
    regenerateRequested.store (false, std::memory_order_relaxed);
    regenerate();
}

void ZaboAudioProcessor::timerCallback()
{
    // The acquire exchange pairs with the release store in parameterChanged, and clearing the flag
    // here turns several flagged changes into one update.
    if (regenerateRequested.exchange (false, std::memory_order_acquire))
        triggerAsyncUpdate();
}

float ZaboAudioProcessor::rawValue (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

// Choice parameters hold their index as a float; rounding turns 2.9999 into 3.
int ZaboAudioProcessor::rawIndex (const std::atomic<float>* value) noexcept
{
    return juce::roundToInt (rawValue (value));
}

void ZaboAudioProcessor::setParameterValue (const char* parameterId, int index)
{
    auto* parameter = findChoiceParameter (apvts, parameterId);

    if (parameter == nullptr)
        return;

    // The index is clamped to the choice range: with four choices 7 becomes 3 and -1 becomes 0,
    // and a parameter with no choices gets 0.
    index = juce::jlimit (0, juce::jmax (0, parameter->choices.size() - 1), index);

    // Begin and end gestures surround the single change so the host records it as one edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    parameter->endChangeGesture();
}

void ZaboAudioProcessor::setFloatParameterValue (const char* parameterId, float value)
{
    auto* parameter = findParameter (apvts, parameterId);

    // A value that is not a number has no place to go; the parameter keeps its own.
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    parameter->beginChangeGesture();
    // The value is normalised, so 1.5 becomes 1.0; a NaN is rejected before this point because
    // clamping would not remove it.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    parameter->endChangeGesture();
}

//==============================================================================
GeneratorParams ZaboAudioProcessor::readGeneratorParams() const
{
    GeneratorParams p;
    p.genre    = rawIndex (values.genre);
    p.density  = rawValue (values.density);
    p.key      = rawIndex (values.key);
    p.scale    = rawIndex (values.scale);
    // The range choice is zero-based: index 0 means one octave.
    p.octaves  = rawIndex (values.octaveRange) + 1;
    p.slide    = rawValue (values.slide);
    p.swing    = rawValue (values.swing);
    p.length   = rawValue (values.length);
    p.baseNote = octaveMidiFromIndex (rawIndex (values.baseOctave));
    p.bars     = barsForChoiceIndex (rawIndex (values.bars));

    // The seed is loaded once, so the line and its stored settings use the same value.
    p.seed = seed.load();
    return p;
}

// Unlike readGeneratorParams, this keeps the octave, range and bars as choice indices and the
// genre as its id text, the form applySettings reads back.
Roll ZaboAudioProcessor::readSettings() const
{
    Roll r;
    r.seed    = seed.load();
    r.density = rawValue (values.density);
    r.length  = rawValue (values.length);
    r.slide   = rawValue (values.slide);
    r.swing   = rawValue (values.swing);
    r.key     = rawIndex (values.key);
    r.scale   = rawIndex (values.scale);
    r.octave  = rawIndex (values.baseOctave);
    r.range   = rawIndex (values.octaveRange);
    r.bars    = rawIndex (values.bars);
    r.genre   = genreId (rawIndex (values.genre));
    r.saved   = 0;
    return r;
}

void ZaboAudioProcessor::regenerate()
{
    const auto params = readGeneratorParams();

    // With a MIDI source loaded, the line varies the source's model by the vary amount; otherwise
    // it is generated fresh from the settings.
    auto line = hasMidiSource() ? MidiStyleModel::vary (params, styleModel, getVary())
                                : BasslineGenerator::generate (params);

    // Pins go in after the line is built, placed with the same swing offset that makePinnedNote
    // uses in togglePin.
    line = BasslineGenerator::applyPins (line, pins, BasslineGenerator::swingTicks (params.swing));

    {
        // The line and its settings are stored together under the lock, so getShownLine never
        // pairs a line with another line's settings.
        const juce::ScopedLock sl (patternLock);
        currentPattern = line;
        currentParams = params;
    }

    publishPattern (line);
    changeBroadcaster.sendChangeMessage();
}

void ZaboAudioProcessor::publishPattern (const Pattern& line)
{
    // The live output pairs note-ons and note-offs by pitch: a note must end before its pitch
    // comes again.
    ring.publish (line, ! ZABO_STANDALONE_BUILD);
}

HostPosition ZaboAudioProcessor::readHostPosition() noexcept
{
    HostPosition host;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // The tempo is stored whenever the host reports one, even when the position itself
            // cannot be used.
            if (const auto bpm = position->getBpm())
                hostBpm.store (*bpm, std::memory_order_relaxed);

            // A position that is not a number cannot be followed: the host counts as stopped.
            if (const auto quarterNotes = position->getPpqPosition(); quarterNotes && std::isfinite (*quarterNotes))
            {
                host.ppq = *quarterNotes;
                host.playing = position->getIsPlaying();
            }
        }
    }

    return host;
}

Pattern ZaboAudioProcessor::getCurrentPattern() const
{
    const juce::ScopedLock sl (patternLock);
    return currentPattern;
}

GeneratorParams ZaboAudioProcessor::getCurrentParams() const
{
    const juce::ScopedLock sl (patternLock);
    return currentParams;
}

ZaboAudioProcessor::ShownLine ZaboAudioProcessor::getShownLine() const
{
    const juce::ScopedLock sl (patternLock);
    return { currentPattern, currentParams };
}

//==============================================================================
void ZaboAudioProcessor::applySettings (const Roll& roll)
{
    // The seed is not a parameter and triggers no listener; each setter below notifies the host
    // and may queue an update, but the regenerate at the end builds the line now from every new
    // value.
    seed = juce::jlimit (minSeed, maxSeed, roll.seed);

    setFloatParameterValue (ParamIds::density, roll.density);
    setFloatParameterValue (ParamIds::length, roll.length);
    setFloatParameterValue (ParamIds::slide, roll.slide);
    setFloatParameterValue (ParamIds::swing, roll.swing);

    setParameterValue (ParamIds::key, roll.key);
    setParameterValue (ParamIds::scale, roll.scale);
    setParameterValue (ParamIds::baseOctave, roll.octave);
    setParameterValue (ParamIds::octaveRange, roll.range);
    setParameterValue (ParamIds::bars, roll.bars);
    setParameterValue (ParamIds::genre, genreIndexFromId (roll.genre.toRawUTF8()));

    regenerate();
}

void ZaboAudioProcessor::setSeed (int32_t newSeed)
{
    const auto clamped = juce::jlimit (minSeed, maxSeed, newSeed);

    // An unchanged seed adds no history entry.
    if (clamped == seed.load())
        return;

    // The current history entry first takes any parameter edits made since it was pushed, so going
    // back restores what was heard before the seed changed.
    rollStore.replaceCurrent (readSettings());
    seed = clamped;
    regenerate();
    rollStore.pushHistory (readSettings());
}

void ZaboAudioProcessor::rollNewSeed()
{
    rollStore.replaceCurrent (readSettings());
    seed = random.nextInt (maxSeed - minSeed + 1) + minSeed;
    regenerate();
    rollStore.pushHistory (readSettings());
}

void ZaboAudioProcessor::togglePin (const GeneratedNote& note)
{
    // The swing comes from the line on display, not the live parameter, so the pin matches the
    // notes the user clicked.
    const auto swing = getCurrentParams().swing;
    togglePinnedNote (pins, makePinnedNote (note, BasslineGenerator::swingTicks (swing)));
    regenerate();
}

void ZaboAudioProcessor::setPins (std::vector<PinnedNote> newPins)
{
    pins = std::move (newPins);
    regenerate();
}

void ZaboAudioProcessor::clearPins()
{
    if (pins.empty())
        return;

    pins.clear();
    regenerate();
}

bool ZaboAudioProcessor::loadMidiSource (const juce::File& file)
{
    return useMidiSource (MidiStyleModel::loadFromFile (file));
}

bool ZaboAudioProcessor::useMidiSource (MidiStyleModel model)
{
    // A model that did not load or holds no notes is refused and the current source stays as it
    // was.
    if (! model.loaded || model.notes.empty())
        return false;

    styleModel = std::move (model);

    // The source's key, scale and bar count become the parameters, with the bar count clamped to
    // the choices there are; vary is set to 0.
    setParameterValue (ParamIds::key, styleModel.root);
    setParameterValue (ParamIds::scale, styleModel.scale);
    setParameterValue (ParamIds::bars, choiceIndexForBars (styleModel.bars));
    setFloatParameterValue (ParamIds::vary, 0.0f);

    regenerate();
    return true;
}

void ZaboAudioProcessor::clearMidiSource()
{
    if (! hasMidiSource())
        return;

    styleModel = MidiStyleModel();
    regenerate();
}

float ZaboAudioProcessor::getVary() const
{
    return rawValue (values.vary);
}

int ZaboAudioProcessor::getDragNoteBase() const
{
   #if ZABO_STANDALONE_BUILD
    // The standalone has its own drag octave choice; the plug-in uses the base note of the line on
    // display.
    return octaveMidiFromIndex (rawIndex (values.dragOctave));
   #else
    const juce::ScopedLock sl (patternLock);
    return currentParams.baseNote;
   #endif
}

int ZaboAudioProcessor::getDragTransposition() const
{
   #if ZABO_STANDALONE_BUILD
    const auto dragBase = getDragNoteBase();
    const juce::ScopedLock sl (patternLock);
    // For example, a drag base of 36 with a line written from 48 gives -12.
    return dragBase - currentParams.baseNote;
   #else
    // The plug-in's dragged files keep the written pitches.
    return 0;
   #endif
}

void ZaboAudioProcessor::togglePreview() noexcept
{
    // The audio thread may set the request too (following the host); flip whatever it holds.
    auto& request = controls.playRequest;
    auto expected = request.load (std::memory_order_relaxed);
    // A failed weak exchange reloads expected, so the loop flips whatever value the audio thread
    // left, even after a spurious failure.
    while (! request.compare_exchange_weak (expected, ! expected, std::memory_order_relaxed)) {}
}

void ZaboAudioProcessor::setPreviewRequested (bool shouldPlay) noexcept  { controls.playRequest.store (shouldPlay, std::memory_order_relaxed); }
void ZaboAudioProcessor::setMuted (bool shouldBeMuted) noexcept          { controls.muted.store (shouldBeMuted, std::memory_order_relaxed); }
void ZaboAudioProcessor::setFollowProject (bool shouldFollow) noexcept   { controls.followProject.store (shouldFollow, std::memory_order_relaxed); }
void ZaboAudioProcessor::setDrumsEnabled (bool shouldPlayDrums) noexcept { controls.drumsEnabled.store (shouldPlayDrums, std::memory_order_relaxed); }

// No check set means sound output counts as present.
void ZaboAudioProcessor::setSoundOutputCheck (std::function<bool()> check)
{
    soundOutputCheck = std::move (check);
}

bool ZaboAudioProcessor::hasSoundOutput() const
{
    return soundOutputCheck == nullptr || soundOutputCheck();
}

//==============================================================================
void ZaboAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (engine != nullptr)
        engine->prepare (sampleRate, samplesPerBlock, controls);
}

void ZaboAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The buffer is cleared first, so an early return still outputs silence.
    buffer.clear();

    if (buffer.getNumSamples() <= 0 || engine == nullptr)
        return;

    const auto host = readHostPosition();
    hostPlaying.store (host.playing, std::memory_order_relaxed);

    // The counter first, the line second: a publication bumps the counter only after its slot
    // is published, so a block that sees a new counter also sees the new line.
    const auto lineCounter = ring.lineCounter();
    const auto& line = ring.acquire();

    // Every value the engine needs for this block is read once into the block, so it does not
    // change during processing.
    const EngineBlock block { line, ring.lineIdentity (line), lineCounter, host,
                              hostBpm.load (std::memory_order_relaxed),
                              rawValue (values.swing), rawValue (values.sound), rawValue (values.volume),
                              rawValue (values.drumLevel), controls };

    engine->process (block, buffer, midi);
}

void ZaboAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // When the engine handles the bypassed block itself, the host counts as stopped; otherwise the
    // framework's default bypass runs.
    if (engine != nullptr && engine->processBypassed (buffer, midi))
    {
        // A bypassed block of no samples does nothing at all, as a processed one does.
        if (buffer.getNumSamples() > 0)
            hostPlaying.store (false, std::memory_order_relaxed);

        return;
    }

    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

} // namespace zabo
