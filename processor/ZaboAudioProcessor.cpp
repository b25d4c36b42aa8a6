#include "ZaboAudioProcessor.h"

#include "generator/Vocabulary.h"
#include "processor/ParameterLayout.h"
#include "processor/SortAndTrimNotes.h"
#include "ui/ZaboAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

namespace zabo
{

namespace
{
    // How often the message thread looks for parameter changes made on other threads.
    constexpr int automationPollMs = 15;

    // Whether two lines play the same: the kept-note mark changes how a note looks, not how it sounds.
    bool soundsTheSame (const std::vector<GeneratedNote>& a, const std::vector<GeneratedNote>& b) noexcept
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const GeneratedNote& x, const GeneratedNote& y)
        {
            return x.startTick == y.startTick && x.lengthTicks == y.lengthTicks && x.pitch == y.pitch
                && x.velocity == y.velocity && x.slide == y.slide;
        });
    }
}

ZaboAudioProcessor::ZaboAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ZABO", createParameterLayout()),
      messageThreadId (std::this_thread::get_id())
{
    values.density     = apvts.getRawParameterValue ("density");
    values.key         = apvts.getRawParameterValue ("key");
    values.scale       = apvts.getRawParameterValue ("scale");
    values.octaveRange = apvts.getRawParameterValue ("octaveRange");
    values.baseOctave  = apvts.getRawParameterValue ("baseOctave");
    values.length      = apvts.getRawParameterValue ("length");
    values.slide       = apvts.getRawParameterValue ("slide");
    values.bars        = apvts.getRawParameterValue ("bars");
    values.swing       = apvts.getRawParameterValue ("swing");
    values.genre       = apvts.getRawParameterValue ("genre");
    values.vary        = apvts.getRawParameterValue ("vary");
    values.sound       = apvts.getRawParameterValue ("sound");
    values.volume      = apvts.getRawParameterValue ("volume");
    values.drumLevel   = apvts.getRawParameterValue ("drumLevel");
    values.dragOctave  = apvts.getRawParameterValue ("dragOctave");

   #if ZABO_STANDALONE_BUILD
    formatManager.registerBasicFormats();
    loadBassSounds();
    loadDrumSamples();
    bassVoice.applyPreviewSettings();   // plays as prepared at 44.1 kHz until prepareToPlay says otherwise
    noteEvents.reserve (256);
    drumEvents.reserve (64);
   #else
    liveEvents.reserve ((size_t) juce::jmax (256, LiveMidiOutput::eventCapacity));
   #endif

    for (auto* id : generatorParameterIds)
        apvts.addParameterListener (id, this);

    seed = random.nextInt (999999) + 1;
    regenerate();
    rollStore.pushHistory (readSettings());

    startTimer (automationPollMs);
}

ZaboAudioProcessor::~ZaboAudioProcessor()
{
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

juce::AudioProcessorEditor* ZaboAudioProcessor::createEditor()
{
    return new ZaboAudioProcessorEditor (*this);
}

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
    regenerateRequested.store (false, std::memory_order_relaxed);
    regenerate();
}

void ZaboAudioProcessor::timerCallback()
{
    if (regenerateRequested.exchange (false, std::memory_order_acquire))
        triggerAsyncUpdate();
}

float ZaboAudioProcessor::rawValue (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

int ZaboAudioProcessor::rawIndex (const std::atomic<float>* value) noexcept
{
    return juce::roundToInt (rawValue (value));
}

void ZaboAudioProcessor::setParameterValue (const char* parameterId, int index)
{
    auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (parameterId));

    if (parameter == nullptr)
        return;

    index = juce::jlimit (0, juce::jmax (0, parameter->choices.size() - 1), index);

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    parameter->endChangeGesture();
}

void ZaboAudioProcessor::setFloatParameterValue (const char* parameterId, float value)
{
    auto* parameter = apvts.getParameter (parameterId);

    // A value that is not a number has no place to go; the parameter keeps its own.
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    parameter->beginChangeGesture();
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
    p.octaves  = rawIndex (values.octaveRange) + 1;
    p.slide    = rawValue (values.slide);
    p.swing    = rawValue (values.swing);
    p.length   = rawValue (values.length);
    p.baseNote = octaveMidiFromIndex (rawIndex (values.baseOctave));
    p.bars     = barsForChoiceIndex (rawIndex (values.bars));

    p.seed = seed.load();
    return p;
}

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

    auto line = hasMidiSource() ? MidiStyleModel::vary (params, styleModel, getVary())
                                : BasslineGenerator::generate (params);

    line = BasslineGenerator::applyPins (line, pins, BasslineGenerator::swingTicks (params.swing));

    {
        const juce::ScopedLock sl (patternLock);
        currentPattern = line;
        currentParams = params;
    }

    publishPattern (line);
    changeBroadcaster.sendChangeMessage();
}

int ZaboAudioProcessor::chooseWriteSlot (int preferred, int published, int claimed) noexcept
{
    auto slot = ((preferred % ringSize) + ringSize) % ringSize;

    // Two steps at most: the published and the claimed slot are the only ones to avoid.
    for (int i = 0; i < ringSize; ++i)
    {
        if (slot != published && slot != claimed)
            break;

        slot = (slot + 1) % ringSize;
    }

    return slot;
}

void ZaboAudioProcessor::publishPattern (const Pattern& line)
{
    // Only this (message) thread stores the two indices, so it reads them relaxed. The claim is
    // read sequentially consistent: paired with the audio thread's claim-then-recheck in
    // acquirePublishedPattern, either this load sees its claim, or its recheck sees the index this
    // publication stores after the slot is written (and it then reads the finished slot).
    const auto published = ringReadIndex.load (std::memory_order_relaxed);
    const auto claimed = ringSlotInUse.load (std::memory_order_seq_cst);
    const auto w = chooseWriteSlot (ringWriteIndex.load (std::memory_order_relaxed), published, claimed);

    auto& slot = patternRing[(size_t) w];
    slot.notes = line.notes;
    slot.bars = line.bars;
    slot.lengthTicks = line.lengthTicks;
    slot.seed = line.seed;

   #if ! ZABO_STANDALONE_BUILD
    // The live output pairs note-ons and note-offs by pitch: a note must end before its pitch
    // comes again.
    sortAndTrimNotes (slot.notes);
   #endif

    // The published slot is never the one being written, so it still holds the line before.
    if (! soundsTheSame (slot.notes, patternRing[(size_t) published].notes))
        ++lineIdentity;

    ringLineIdentity[(size_t) w] = lineIdentity;
    ringReadIndex.store (w, std::memory_order_seq_cst);
    ringWriteIndex.store ((w + 1) % ringSize, std::memory_order_relaxed);

   #if ! ZABO_STANDALONE_BUILD
    // After the index: a block that sees the new count (and flushes) then reads this line or a
    // newer one, never the previous one.
    newLineCounter.fetch_add (1, std::memory_order_seq_cst);
   #endif
}

ZaboAudioProcessor::HostPosition ZaboAudioProcessor::readHostPosition() noexcept
{
    HostPosition host;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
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

uint32_t ZaboAudioProcessor::publishedLineIdentity (const Pattern& acquired) const noexcept
{
    const auto slot = &acquired - patternRing.data();
    return slot >= 0 && slot < ringSize ? ringLineIdentity[(size_t) slot] : 0;
}

const Pattern& ZaboAudioProcessor::acquirePublishedPattern() noexcept
{
    auto index = ringReadIndex.load (std::memory_order_seq_cst);

    for (;;)
    {
        ringSlotInUse.store (index, std::memory_order_seq_cst);

        const auto recheck = ringReadIndex.load (std::memory_order_seq_cst);

        if (recheck == index)
            return patternRing[(size_t) index];

        index = recheck;
    }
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

//==============================================================================
void ZaboAudioProcessor::applySettings (const Roll& roll)
{
    seed = juce::jlimit (1, 999999, roll.seed);

    setFloatParameterValue ("density", roll.density);
    setFloatParameterValue ("length", roll.length);
    setFloatParameterValue ("slide", roll.slide);
    setFloatParameterValue ("swing", roll.swing);

    setParameterValue ("key", roll.key);
    setParameterValue ("scale", roll.scale);
    setParameterValue ("baseOctave", roll.octave);
    setParameterValue ("octaveRange", roll.range);
    setParameterValue ("bars", roll.bars);
    setParameterValue ("genre", genreIndexFromId (roll.genre.toRawUTF8()));

    regenerate();
}

void ZaboAudioProcessor::setSeed (int32_t newSeed)
{
    const auto clamped = juce::jlimit (1, 999999, newSeed);

    if (clamped == seed.load())
        return;

    rollStore.replaceCurrent (readSettings());
    seed = clamped;
    regenerate();
    rollStore.pushHistory (readSettings());
}

void ZaboAudioProcessor::rollNewSeed()
{
    rollStore.replaceCurrent (readSettings());
    seed = random.nextInt (999999) + 1;
    regenerate();
    rollStore.pushHistory (readSettings());
}

void ZaboAudioProcessor::togglePin (const GeneratedNote& note)
{
    float swing = 0.0f;

    {
        const juce::ScopedLock sl (patternLock);
        swing = currentParams.swing;
    }

    togglePinnedNote (pins, makePinnedNote (note, BasslineGenerator::swingTicks (swing)));
    regenerate();
}

bool ZaboAudioProcessor::loadMidiSource (const juce::File& file)
{
    return useMidiSource (MidiStyleModel::loadFromFile (file));
}

bool ZaboAudioProcessor::useMidiSource (MidiStyleModel model)
{
    if (! model.loaded || model.notes.empty())
        return false;

    styleModel = std::move (model);

    setParameterValue ("key", styleModel.root);
    setParameterValue ("scale", styleModel.scale);
    setParameterValue ("bars", choiceIndexForBars (styleModel.bars));
    setFloatParameterValue ("vary", 0.0f);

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
    return dragBase - currentParams.baseNote;
   #else
    // The plug-in's dragged files keep the written pitches.
    return 0;
   #endif
}

#if ZABO_STANDALONE_BUILD
void ZaboAudioProcessor::togglePreview() noexcept
{
    // The audio thread may set the request too (following the host); flip whatever it holds.
    auto expected = previewPlayRequest.load (std::memory_order_relaxed);
    while (! previewPlayRequest.compare_exchange_weak (expected, ! expected, std::memory_order_relaxed)) {}
}

void ZaboAudioProcessor::setMuted (bool shouldBeMuted) noexcept          { muted.store (shouldBeMuted, std::memory_order_relaxed); }
void ZaboAudioProcessor::setFollowProject (bool shouldFollow) noexcept   { followProject.store (shouldFollow, std::memory_order_relaxed); }
void ZaboAudioProcessor::setDrumsEnabled (bool shouldPlayDrums) noexcept { drumsEnabled.store (shouldPlayDrums, std::memory_order_relaxed); }
#endif

} // namespace zabo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zabo::ZaboAudioProcessor();
}
