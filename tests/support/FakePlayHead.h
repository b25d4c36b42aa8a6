#pragma once

// A host transport for tests that drive the processor as a host does.

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace zabo::test
{

/** A host transport the test sets by hand. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;

        if (bpm.has_value())
            info.setBpm (*bpm);

        if (withPpq)
            info.setPpqPosition (ppq);

        info.setIsPlaying (playing);
        return info;
    }

    bool hasPosition = true;
    bool withPpq = true;
    bool playing = false;
    double ppq = 0.0;
    std::optional<double> bpm;
};

} // namespace zabo::test
