/*
 * Keeps a slider and a parameter showing the same value in both directions. The constructor gives
 * the slider the parameter's range, text conversion and default value, shows the parameter's
 * current value, and then registers as a listener on both and with the shared poller. A slider
 * move goes to the host through `sliderValueChanged`, wrapped in a change gesture while the user
 * drags. A parameter change on the message thread reaches the slider at once. From any other
 * thread it only sets `changePending`, which `deliverPendingChange` clears and acts on at the
 * poller's next tick. `ignoreSliderCallbacks` stops the slider update caused by a parameter change
 * from being sent back to the host.
 */
#include "PolledSliderAttachment.h"

namespace zabo
{

PolledSliderAttachment::PolledSliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                const juce::String& parameterId,
                                                juce::Slider& sliderToControl)
    : slider (sliderToControl),
      parameter (tree.getParameter (parameterId)),
      messageThread (std::this_thread::get_id())
{
    // With no parameter, nothing is registered, so the destructor's matching check skips the
    // removals.
    if (parameter == nullptr)
        return;

    auto& param = *parameter;
    // Text is converted through the parameter: a typed string becomes a normalised value, which is
    // then mapped back into the parameter's real range.
    slider.valueFromTextFunction = [&param] (const juce::String& text) { return (double) param.convertFrom0to1 (param.getValueForText (text)); };
    slider.textFromValueFunction = [&param] (double value) { return param.getText (param.convertTo0to1 ((float) value), 0); };
    // A double-click returns the slider to the parameter's default, which is stored normalised and
    // converted here to a real value.
    slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));

    // The slider maps its positions through the parameter's own range (skew, interval, snapping),
    // computed in float as the parameter does, so both agree on every value.
    auto range = param.getNormalisableRange();

    // Each lambda holds its own mutable copy of the float range. It overwrites that copy's limits
    // with whatever start and end the slider passes, so the parameter's skew and snapping logic
    // runs against those limits.
    auto fromNormalised = [range] (double start, double end, double normalised) mutable
    {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertFrom0to1 ((float) normalised);
    };

    auto toNormalised = [range] (double start, double end, double value) mutable
    {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertTo0to1 ((float) value);
    };

    auto snapToLegal = [range] (double start, double end, double value) mutable
    {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.snapToLegalValue ((float) value);
    };

    juce::NormalisableRange<double> sliderRange { (double) range.start, (double) range.end,
                                                  std::move (fromNormalised), std::move (toNormalised),
                                                  std::move (snapToLegal) };
    // Copied so that the slider's range reports the same interval and skew as the parameter.
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // The initial value is shown before either listener is added, so this first sync produces no
    // callback into the attachment.
    showParameterValue();
    slider.valueChanged();
    slider.addListener (this);
    parameter->addListener (this);
    poller->add (*this);
}

PolledSliderAttachment::~PolledSliderAttachment()
{
    if (parameter != nullptr)
    {
        // Leaving the poller first means its timer cannot call `deliverPendingChange` while the
        // attachment is being torn down.
        poller->remove (*this);
        parameter->removeListener (this);
        slider.removeListener (this);
    }
}

void PolledSliderAttachment::parameterValueChanged (int, float)
{
    // May run on any thread: off the message thread only the flag is touched.
    if (std::this_thread::get_id() == messageThread)
    {
        // The value is shown right now, so any flag raised earlier by another thread is already
        // covered.
        changePending.store (false, std::memory_order_relaxed);
        showParameterValue();
    }
    else
    {
        // Release pairs with the acquire in `deliverPendingChange`, so the poller sees the flag
        // only after the parameter's new value is visible.
        changePending.store (true, std::memory_order_release);
    }
}

bool PolledSliderAttachment::deliverPendingChange()
{
    // The exchange clears the flag in the same step as reading it, so one pending change is
    // delivered only once.
    if (! changePending.exchange (false, std::memory_order_acquire))
        return false;

    showParameterValue();
    return true;
}

void PolledSliderAttachment::showParameterValue()
{
    // Guards against the echo: without it, the synchronous notification would reach
    // `sliderValueChanged` and write the same value back to the host.
    const juce::ScopedValueSetter<bool> ignore (ignoreSliderCallbacks, true);
    slider.setValue (parameter->convertFrom0to1 (parameter->getValue()), juce::sendNotificationSync);
}

void PolledSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (ignoreSliderCallbacks)
        return;

    const auto normalised = parameter->convertTo0to1 ((float) slider.getValue());

    // Skipping an equal value means a slider move that lands on the parameter's current value
    // sends the host nothing.
    if (parameter->getValue() != normalised)
        parameter->setValueNotifyingHost (normalised);
}

void PolledSliderAttachment::sliderDragStarted (juce::Slider*)  { parameter->beginChangeGesture(); }
void PolledSliderAttachment::sliderDragEnded (juce::Slider*)    { parameter->endChangeGesture(); }

} // namespace zabo
