#pragma once

// The pure parts of the processor's state chunk: reading the chunk's binary form and the rules
// that turn stored values back into settings. The chunk is outside input (a host hands back
// whatever its project file holds), so every rule here maps any text to a defined value.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>

namespace zabo
{

/** The XML of a chunk in the form juce::AudioProcessor::copyXmlToBinary writes (magic number,
    length, UTF-8 text, zero byte), or null when the chunk is not one: too short, another magic
    number, a length below 1, larger than maxBytes, text that is not valid UTF-8 or not safe to
    parse (see isSafeXmlText), that does not parse, or nesting no file of ours has. Duplicates
    are dropped (see keepFirstOfDuplicates). A length beyond the chunk reads only what the chunk holds. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, int maxBytes);

/** Drops every attribute that repeats an earlier one of its element, and every "PARAM" child
    whose "id" an earlier sibling has, in the whole tree, and among the root's children every
    child of any tag whose "id" an earlier one has: the first one wins. The parameters'
    restore reads the first of each, while a juce::ValueTree made from the XML would keep both
    and save the stale one back. Also drops every "base64:" attribute whose stated size is
    negative or larger than its text can hold (the framework's ValueTree would allocate that
    size, up to gigabytes from a few bytes of chunk, and write it back), and one whose name
    without the prefix an earlier attribute has (the tree would hold two values of one name). */
void keepFirstOfDuplicates (juce::XmlElement& element);

/** Writes a state tree as a chunk: byte for byte what juce::AudioProcessor::copyXmlToBinary
    writes for juce::ValueTree::createXml of the tree, but in time linear in the chunk (the
    framework's XmlElement::setAttribute looks through every attribute already set, which made a
    chunk of a hundred thousand attributes take most of a minute to save).

    What a restore accepts must save to a chunk that the restore accepts again: keys and
    children the program does not own (a newer version's keys, anything a restore kept) are
    therefore written only within a budget, the room that maxBytes leaves beside the owned part.
    The owned part is the root's attributes named in ownKeys, and the first child of each id
    in parameterIds with its "id" and "value". Everything else counts against the budget in
    document order; from the first piece that does not fit, it and every later unowned piece
    are left out. A chunk written this way holds exactly the pieces it kept, all of which fit
    again next time, so writing what it restores gives the same bytes. No project of ours comes
    anywhere near the budget. */
void writeStateChunk (const juce::ValueTree& state, const juce::StringArray& ownKeys,
                      const juce::StringArray& parameterIds, int maxBytes, juce::MemoryBlock& destData);

/** The MIDI source name a chunk restores: the stored text, cut to maxSourceNameLength characters
    (a file name is far shorter; the cut keeps a chunk of any size writing back within bounds). */
juce::String restoredSourceName (const juce::String& storedText);

constexpr int maxSourceNameLength = 256;

/** The seed a chunk restores: the stored integer, at least 1. Values above maxSeed are kept as
    they are; a number beyond the 32-bit range is no seed ZABO ever wrote and gives 1. */
int32_t restoredSeed (const juce::String& storedText);

/** The octave choice (0..3) of a stored MIDI base note: 24, 36, 48, 60 give 0..3; any other
    value (midi - 18) / 12 truncated toward zero, limited to 0..3. */
int octaveIndexFromStoredMidi (int64_t midi) noexcept;

/** A stored on/off key read as a juce::var text converts to bool (a leading integer other than
    0, or "true" or "yes" in any case), without the framework's integer reading, whose negation
    overflows on "-2147483648". */
bool restoredFlag (const juce::String& storedText);

/** The panel scale a chunk restores: the stored number limited to 0.75..1.25, 1.0 when it is
    not a finite number. */
float restoredPanelScale (const juce::String& storedText);

} // namespace zabo
