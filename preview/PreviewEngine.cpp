#include "preview/PreviewEngine.h"

#include "generator/BasslineGenerator.h"
#include "processor/SoundCatalogue.h"

#include <algorithm>

namespace zabo
{

namespace
{
    // Equal offsets keep their order (a note-off before the note-on on the same sample).
    void sortByOffset (std::vector<NoteEvent>& events) noexcept
    {
        for (size_t i = 1; i < events.size(); ++i)
        {
            const auto e = events[i];
            auto j = i;

            for (; j > 0 && events[j - 1].sampleOffset > e.sampleOffset; --j)
                events[j] = events[j - 1];

            events[j] = e;
        }
    }

    // Renders one run of a block: the voice and the groove play in stretches between events, so
    // each event lands on its sample.
    void renderRun (BassVoice& voice, DrumGroove& groove, std::vector<NoteEvent>& noteEvents,
                    const std::vector<DrumStepEvent>& drumEvents, juce::AudioBuffer<float>& buffer,
                    int runStart, int runLength) noexcept
    {
        sortByOffset (noteEvents);
        auto cursor = 0;

        for (const auto& e : noteEvents)
        {
            const auto pos = juce::jlimit (0, runLength, (int) e.sampleOffset);

            if (pos > cursor)
            {
                voice.render (buffer, runStart + cursor, pos - cursor);
                cursor = pos;
            }

            // The voice is monophonic: any note-off releases it. Velocity 105 and up is an accent.
            if (e.noteOn)
                voice.noteOn (e.pitch, e.velocity, e.slide, e.velocity > 0.82f);
            else
                voice.noteOff();
        }

        // Also without events, so a released note rings out after a stop.
        voice.render (buffer, runStart + cursor, runLength - cursor);

        cursor = 0;

        for (const auto& e : drumEvents)
        {
            const auto pos = juce::jlimit (0, runLength, (int) e.sampleOffset);

            if (pos > cursor)
            {
                groove.render (buffer, runStart + cursor, pos - cursor);
                cursor = pos;
            }

            for (int v = DrumGroove::kick; v < DrumGroove::numVoices; ++v)
                if (DrumGroove::hasHit (v, e.step))
                    groove.trigger (v);
        }

        groove.render (buffer, runStart + cursor, runLength - cursor);
    }
}

PreviewEngine::PreviewEngine()
{
    formatManager.registerBasicFormats();
    loadBassSounds();
    loadDrumSamples();
    bassVoice.applyPreviewSettings();   // plays as prepared at 44.1 kHz until prepare says otherwise
    noteEvents.reserve (256);
    drumEvents.reserve (64);
}

void PreviewEngine::prepare (double newSampleRate, int, const PlaybackControls& controls)
{
    const auto rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    sampleRate = newSampleRate;
    previewSequencer.prepare (rate);
    bassVoice.prepare (rate);
    bassVoice.applyPreviewSettings();
    drumGroove.prepare (rate);
    currentSoundIndex = -1;     // the next block picks the sound again
    noteEvents.clear();
    drumEvents.clear();
    lastHostPlaying = false;
    muteGain = controls.muted.load (std::memory_order_relaxed) ? 0.0f : 1.0f;
}

void PreviewEngine::updateSoundParameters (const EngineBlock& block) noexcept
{
    const auto count = (int) bassSamples.size();
    auto index = juce::roundToInt (block.sound);
    index = index < 0 ? 0 : std::min (index, std::max (count - 1, 0));

    if (count > 0 && index != currentSoundIndex)
    {
        bassVoice.setSample (&bassSamples[(size_t) index]);
        currentSoundIndex = index;
    }

    bassVoice.setGain (juce::jlimit (0.0f, 1.5f, block.volume));
    drumGroove.level = block.controls.drumsEnabled.load (std::memory_order_relaxed)
                         ? juce::jlimit (0.0f, 1.0f, block.drumLevel)
                         : 0.0f;
}

void PreviewEngine::process (const EngineBlock& block, juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const auto n = buffer.getNumSamples();
    auto& controls = block.controls;
    const auto [playing, ppq] = block.host;

    auto& sequencer = previewSequencer;
    const auto follow = controls.followProject.load (std::memory_order_relaxed);
    sequencer.sync = follow;
    sequencer.hostPlaying = playing;
    sequencer.hostPpq = ppq;
    // Following a playing host, the positions come at its tempo, so the ticks must run at it too,
    // however slow or fast; on its own clock the preview keeps to 20..400 BPM.
    if (follow && playing)
        sequencer.setFollowedTempo (block.hostBpm);
    else
        sequencer.setTempo (block.hostBpm);
    sequencer.setSwingTicks (BasslineGenerator::swingTicks (block.swing));

    updateSoundParameters (block);

    noteEvents.clear();
    drumEvents.clear();

    // A host start or stop sets the request once; the user may change it in between. The store
    // sets the host's state outright, and the editor flips the flag with a compare-exchange, so
    // neither side's change is lost.
    if (follow && playing != lastHostPlaying)
        controls.playRequest.store (playing, std::memory_order_relaxed);

    lastHostPlaying = playing;

    const auto request = controls.playRequest.load (std::memory_order_relaxed);

    if (request && ! sequencer.running)
    {
        sequencer.start();
    }
    else if (! request && sequencer.running)
    {
        sequencer.stop (noteEvents);
        drumGroove.stopAll();
    }

    const auto& line = block.line;
    sequencer.followLine (block.lineIdentity, noteEvents);

    // The block is sequenced in runs of at most half a loop, so the reserved event lists hold
    // every event of a run however long the block and however fast the tempo.
    sequencer.processInRuns (line, n, noteEvents, drumEvents, [this, &buffer] (int runStart, int runLength)
    {
        renderRun (bassVoice, drumGroove, noteEvents, drumEvents, buffer, runStart, runLength);
    });

    controls.running.store (sequencer.running, std::memory_order_relaxed);
    controls.playheadFraction.store (sequencer.playheadFraction, std::memory_order_relaxed);

    // Mute: a 5 ms linear fade whatever the block size; while muted the output stays at 0.
    const auto target = controls.muted.load (std::memory_order_relaxed) ? 0.0f : 1.0f;

    if (muteGain != target || target == 0.0f)
    {
        const auto ramp = std::max (1, (int) (sampleRate * 0.005));
        const auto delta = (float) n / (float) ramp;
        const auto newGain = muteGain < target ? std::min (target, muteGain + delta)
                                               : std::max (target, muteGain - delta);

        if (! buffer.hasBeenCleared())
            buffer.applyGainRamp (0, n, muteGain, newGain);

        muteGain = newGain;
    }
}

void PreviewEngine::loadBassSounds()
{
    const auto& sounds = SoundCatalogue::getBassSounds();
    bassSamples.resize (sounds.size());

    // Sample i belongs to entry i, so the "sound" choice index is the sample index.
    for (size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i].data != nullptr)
            decodeBassSample (bassSamples[i], sounds[i].data, sounds[i].size, formatManager, sounds[i].name);
}

void PreviewEngine::loadDrumSamples()
{
    for (int voice = DrumGroove::kick; voice < DrumGroove::numVoices; ++voice)
    {
        int size = 0;
        const auto* data = SoundCatalogue::getResourceByFileName (DrumGroove::resourceNameFor (voice), size);

        if (data != nullptr)
            drumGroove.loadSample (voice, data, size, formatManager);
    }
}

} // namespace zabo
