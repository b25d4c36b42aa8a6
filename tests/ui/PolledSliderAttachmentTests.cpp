// A knob bound to a float parameter by the polled attachment: the slider takes the parameter's
// range and default, follows a change on the message thread at once and one from another thread
// through the message thread's timer (never on that thread), and a drag is one change gesture.

#include "ui/PolledSliderAttachment.h"
#include "UiTestSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace zabo
{
namespace
{

/** A bare processor with one skewed float parameter, counting change gestures. */
struct KnobProcessor : test::BareProcessor, juce::AudioProcessorListener
{
    KnobProcessor() : apvts (*this, nullptr, "T", layout()) { addListener (this); }
    ~KnobProcessor() override { removeListener (this); }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "Level",
                   juce::NormalisableRange<float> (0.0f, 1.5f, 0.0f, 0.5f), 0.85f));
        return l;
    }

    juce::RangedAudioParameter& level() { return *apvts.getParameter ("level"); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

    juce::AudioProcessorValueTreeState apvts;
    int begun = 0, ended = 0;
};

} // namespace

TEST (PolledSliderAttachment, TakesTheParametersRangeDefaultAndValue)
{
    KnobProcessor proc;
    juce::Slider slider;
    PolledSliderAttachment attachment (proc.apvts, "level", slider);

    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 1.5);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.85f);
    EXPECT_FLOAT_EQ ((float) slider.getDoubleClickReturnValue(), 0.85f);
    EXPECT_NEAR (slider.valueToProportionOfLength (0.375), proc.level().convertTo0to1 (0.375f), 1e-6);
    EXPECT_EQ (slider.getTextFromValue (0.85), proc.level().getText (proc.level().convertTo0to1 (0.85f), 0));

    // The slider moves the parameter, and the parameter (changed here) the slider, at once.
    slider.setValue (1.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (proc.level().convertFrom0to1 (proc.level().getValue()), 1.2f);
    proc.level().setValueNotifyingHost (proc.level().convertTo0to1 (0.3f));
    EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.3f);

    // An unknown id leaves the slider as it was.
    juce::Slider loose;
    loose.setRange (0.0, 10.0);
    loose.setValue (4.0);
    PolledSliderAttachment none (proc.apvts, "nothing", loose);
    EXPECT_EQ (loose.getValue(), 4.0);
}

TEST (PolledSliderAttachment, AChangeFromAnotherThreadReachesTheSliderOnTheMessageThread)
{
    KnobProcessor proc;
    juce::Slider slider;
    PolledSliderAttachment attachment (proc.apvts, "level", slider);
    int sliderCallbacksOffTheMessageThread = 0;
    slider.onValueChange = [&]
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++sliderCallbacksOffTheMessageThread;
    };

    std::thread automation ([&] { proc.level().setValueNotifyingHost (proc.level().convertTo0to1 (1.4f)); });
    automation.join();

    EXPECT_TRUE (attachment.isChangePending());
    EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.85f);     // not touched on the other thread

    EXPECT_TRUE (test::pumpUntil ([&] { return std::abs (slider.getValue() - 1.4) < 1e-6; }, 2000));
    EXPECT_FALSE (attachment.isChangePending());
    EXPECT_EQ (sliderCallbacksOffTheMessageThread, 0);
    EXPECT_EQ (proc.begun, 0);      // following the host is no gesture of the user's
}

TEST (PolledSliderAttachment, ADragIsOneChangeGesture)
{
    KnobProcessor proc;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 200, 20);
    PolledSliderAttachment attachment (proc.apvts, "level", slider);

    test::click (slider, { 20.0f, 10.0f }, { 180.0f, 10.0f });

    EXPECT_EQ (proc.begun, 1);
    EXPECT_EQ (proc.ended, 1);
    EXPECT_NE (proc.level().getValue(), proc.level().getDefaultValue());
    EXPECT_FLOAT_EQ ((float) slider.getValue(), proc.level().convertFrom0to1 (proc.level().getValue()));
}

} // namespace zabo
