#include "MidiStyleModel.h"

namespace zabo
{

MidiStyleModel MidiStyleModel::loadFromFile (const juce::File& file)
{
    MidiStyleModel m;
    m.sourceName = file.getFileNameWithoutExtension();
    return m;
}

MidiStyleModel MidiStyleModel::loadFromData (const void*, size_t, const juce::String& name)
{
    MidiStyleModel m;
    m.sourceName = name;
    return m;
}

MidiStyleModel MidiStyleModel::build (const juce::MidiFile&, const juce::String& name)
{
    MidiStyleModel m;
    m.sourceName = name;
    return m;
}

std::vector<RawMidiNote> MidiStyleModel::collectNotes (const juce::MidiFile&, double& ticksPerQuarter)
{
    ticksPerQuarter = 960.0;
    return {};
}

void MidiStyleModel::analyse (MidiStyleModel&) {}
int32_t MidiStyleModel::detectRoot (const std::vector<SourceNote>&) { return 0; }
int32_t MidiStyleModel::detectScale (const std::vector<SourceNote>&, int32_t) { return 0; }
juce::String MidiStyleModel::toStateText (const MidiStyleModel&) { return {}; }

MidiStyleModel MidiStyleModel::fromStateText (const juce::String&, const juce::String& name)
{
    MidiStyleModel m;
    m.sourceName = name;
    return m;
}

void normaliseHistogram (float*, int32_t) noexcept {}
double ticksPerQuarterForTimeFormat (int) noexcept { return 960.0; }
int32_t readLeadingInt (const juce::String&) noexcept { return 0; }

} // namespace zabo
