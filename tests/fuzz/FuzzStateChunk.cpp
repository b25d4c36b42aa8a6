// A state chunk as a host hands it back: the binary form, the XML inside it and the texts that
// the restore reads from it.

#include "processor/StateChunk.h"
#include "processor/InputSanitising.h"
#include "BasslineGenerator.h"
#include "MidiStyleModel.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;

    if (auto xml = zabo::readStateXml (data, (int) size, 1 << 20))
    {
        (void) zabo::restoredSeed (xml->getStringAttribute ("zaboSeed"));
        (void) zabo::restoredPanelScale (xml->getStringAttribute ("zaboScale"));
        (void) zabo::restoredFlag (xml->getStringAttribute ("zaboDark"));
        (void) zabo::pinsFromStateText (xml->getStringAttribute ("zaboPins"));
        (void) zabo::MidiStyleModel::fromStateText (xml->getStringAttribute ("zaboSource"), "fuzz");

        for (auto* child : xml->getChildIterator())
            (void) zabo::readFiniteDouble (child->getStringAttribute ("value"), 0.0);
    }

    return 0;
}
