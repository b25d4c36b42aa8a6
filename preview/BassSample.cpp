/*
 * Turns embedded WAV bytes into a playable BassSample. decodeBassSample wraps the bytes in a
 * memory stream, asks the format manager for a reader, and passes that reader to readBassSample,
 * which copies every channel and sample into the record along with its rate and name.
 */
#include "preview/BassSample.h"

#include <limits>
#include <memory>

namespace zabo
{

bool readBassSample (BassSample& record, juce::AudioFormatReader& reader, const juce::String& name)
{
    // An AudioBuffer's length is an int, so a longer file, like an empty one, is refused and the
    // record stays untouched.
    if (reader.lengthInSamples <= 0 || reader.lengthInSamples > std::numeric_limits<int>::max())
        return false;

    const auto length = (int) reader.lengthInSamples;
    // A reader that reports no channels still gets a one-channel buffer.
    const auto channels = reader.numChannels > 0 ? (int) reader.numChannels : 1;

    record.samples.setSize (channels, length);
    record.samples.clear();
    reader.read (&record.samples, 0, length, 0, true, true);
    record.sampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : 44100.0;
    record.name = name;
    return true;
}

void decodeBassSample (BassSample& record, const void* data, int size,
                       juce::AudioFormatManager& formatManager, const juce::String& name)
{
    if (data != nullptr && size > 0)
    {
        // The stream reads the bytes in place, so they must stay valid while the reader exists,
        // which ends with this block.
        auto stream = std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
        std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (std::move (stream)));

        if (reader != nullptr)
            readBassSample (record, *reader, name);

        // Every embedded bass sound is recorded at C2.
        record.rootNote = 36;
    }
}

} // namespace zabo
