#pragma once

// Binds a slider to a parameter the way juce::SliderParameterAttachment does (range, skew, text,
// double-click default, change gestures while the user drags), but hears the parameter without
// posting a message. Host automation reaches a parameter's listeners on the host's audio or
// automation thread, where posting a message takes a lock and may allocate (on Linux); so a
// change from another thread only raises a flag, and the shared poller's timer on the message
// thread brings the slider to the parameter. A change on the message thread itself updates the
// slider at once.

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/PendingChangePoller.h"

#include <atomic>
#include <thread>

namespace zabo
{

class PolledSliderAttachment : private juce::AudioProcessorParameter::Listener,
                               private juce::Slider::Listener,
                               private PendingChangeSource
{
public:
    /** Must be made on the message thread. An unknown parameter id leaves the slider unbound. */
    PolledSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                            juce::Slider& sliderToControl);
    ~PolledSliderAttachment() override;

    /** Brings the slider to the parameter when a change is pending (what the timer does);
        true when there was one. */
    bool deliverPendingChange() override;
    bool isChangePending() const noexcept   { return changePending.load (std::memory_order_acquire); }

    static constexpr int pollIntervalMs = PendingChangePoller::pollIntervalMs;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void showParameterValue();

    juce::Slider& slider;
    juce::RangedAudioParameter* parameter = nullptr;
    const std::thread::id messageThread;
    std::atomic<bool> changePending { false };
    bool ignoreSliderCallbacks = false;
    juce::SharedResourcePointer<PendingChangePoller> poller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolledSliderAttachment)
};

} // namespace zabo
