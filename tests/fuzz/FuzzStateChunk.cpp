// A state chunk as a host hands it back: the binary form, the XML inside it and the texts that
// the restore reads from it; and the round trip a host makes of every project: what a restore
// accepts is saved, the saved chunk is restored into a new instance and saved again, and the two
// saved chunks are the same bytes (the process aborts when they are not, or when the restore
// refuses what was saved).
//
// The instance is modelled here by what it keeps of a chunk: the tree a restore takes in, and the
// keys and parameter values it writes back from the values it read (the processor itself needs
// the whole framework, too slow to run millions of times).

#include "processor/StateChunk.h"
#include "processor/InputSanitising.h"
#include "BasslineGenerator.h"
#include "MidiStyleModel.h"

#include <cstdlib>

namespace
{
    constexpr int maxBytes = 1 << 20;

    const juce::StringArray ownKeys { "zaboSeed", "zaboDark", "zaboTooltips", "zaboScale", "zaboGenre",
                                      "zaboOctaveMidi", "zaboDragOctaveMidi", "zaboDrums", "zaboSync",
                                      "zaboSource", "zaboSourceName", "zaboPins" };

    const juce::StringArray parameterIds { "density", "key", "scale", "octaveRange", "baseOctave", "length",
                                           "slide", "bars", "swing", "sound", "volume", "drumLevel",
                                           "genre", "vary", "dragOctave" };

    /** Restores a chunk into a model instance and saves it; false when the restore refuses it. */
    bool restoreAndSave (const void* data, size_t size, juce::MemoryBlock& saved)
    {
        auto xml = zabo::readStateXml (data, (int) size, maxBytes);

        if (xml == nullptr)
            return false;

        auto tree = juce::ValueTree::fromXml (*xml);

        if (! tree.isValid() || ! tree.hasType ("ZABO"))
            return false;

        // The parameter values as the restore reads them back (a number, limited), for the first
        // PARAM child of each id, and a child for each parameter without one.
        for (const auto& id : parameterIds)
        {
            auto child = tree.getChildWithProperty ("id", id);

            if (! child.isValid())
            {
                child = juce::ValueTree ("PARAM");
                child.setProperty ("id", id, nullptr);
                tree.appendChild (child, nullptr);
            }

            const auto value = zabo::readFiniteDouble (child["value"].toString(), 0.0);
            child.setProperty ("value", (float) juce::jlimit (0.0, 1.0, value), nullptr);
        }

        // The keys as the instance writes them from what it read.
        tree.setProperty ("zaboSeed", zabo::restoredSeed (tree["zaboSeed"].toString()), nullptr);
        tree.setProperty ("zaboDark", zabo::restoredFlag (tree["zaboDark"].toString()), nullptr);
        tree.setProperty ("zaboTooltips", ! tree.hasProperty ("zaboTooltips") || zabo::restoredFlag (tree["zaboTooltips"].toString()), nullptr);
        tree.setProperty ("zaboScale", (double) zabo::restoredPanelScale (tree["zaboScale"].toString()), nullptr);

        const auto model = zabo::MidiStyleModel::fromStateText (tree["zaboSource"].toString(),
                                                                zabo::restoredSourceName (tree.getProperty ("zaboSourceName", "MIDI").toString()));
        const auto sourceText = zabo::MidiStyleModel::toStateText (model);

        if (sourceText.isNotEmpty())
        {
            tree.setProperty ("zaboSource", sourceText, nullptr);
            tree.setProperty ("zaboSourceName", model.sourceName, nullptr);
        }
        else
        {
            tree.removeProperty ("zaboSource", nullptr);
            tree.removeProperty ("zaboSourceName", nullptr);
        }

        const auto pins = zabo::pinsFromStateText (tree["zaboPins"].toString());

        if (! pins.empty())
            tree.setProperty ("zaboPins", zabo::pinsToStateText (pins), nullptr);
        else
            tree.removeProperty ("zaboPins", nullptr);

        zabo::writeStateChunk (tree, ownKeys, parameterIds, maxBytes, saved);
        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) maxBytes)
        return 0;

    juce::MemoryBlock saved;

    if (! restoreAndSave (data, size, saved))
        return 0;

    if ((int) saved.getSize() > maxBytes)
        std::abort();

    juce::MemoryBlock again;

    if (! restoreAndSave (saved.getData(), saved.getSize(), again))
        std::abort();   // a saved chunk the restore refuses

    if (again != saved)
        std::abort();   // a round trip that changes the chunk

    return 0;
}
