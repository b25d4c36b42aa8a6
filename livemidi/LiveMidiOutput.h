#pragma once

// Placeholder: the live MIDI output fills this in.

namespace zabo::LiveMidiOutput
{

struct LiveMidiState
{
};

} // namespace zabo::LiveMidiOutput
