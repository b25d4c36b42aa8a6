#pragma once

// The small display-like control that picks one value of a choice parameter: either a captioned
// stepper ("<" value ">", the value opens a menu of all choices) or, for STYLE, a menu-only box
// with a chevron. It stores no copy of the value: whatever it paints is read from the parameter.

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/PendingChangePoller.h"

#include <atomic>

namespace zabo
{

class LcdSelector : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    LcdSelector (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                 const juce::String& caption, int32_t menuOnly);
    ~LcdSelector() override;

    int32_t getIndex() const;
    int32_t getNumChoices() const;
    juce::String getValueText() const;

    /** Moves to the neighbouring choice, wrapping around at either end. */
    void stepBy (int32_t delta);
    /** Writes a choice (clamped) as one change gesture; nothing when it is already selected. */
    void setIndex (int32_t index);

    /** The menu of all choices: item id = choice index + 1, the current one ticked. */
    juce::PopupMenu buildChoiceMenu() const;
    void showChoiceMenu();
    /** What a menu result does: 0 (dismissed) nothing, else selects choice result - 1. */
    void menuResult (int result);

    juce::Rectangle<int> getLeftArrowArea() const noexcept    { return leftArrowArea; }
    juce::Rectangle<int> getRightArrowArea() const noexcept   { return rightArrowArea; }
    juce::Rectangle<int> getValueArea() const noexcept        { return valueArea; }
    bool isMenuOnly() const noexcept                          { return menuOnly != 0; }
    const juce::String& getParameterId() const noexcept       { return paramId; }
    const auto& getParameterListener() const noexcept         { return listener; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Hears the bound parameter. A change may come from the host's audio or automation thread,
        where nothing may allocate or lock (a posted message does both on Linux), so the listener
        only raises a flag; the shared poller's timer on the message thread picks it up and
        repaints. */
    class Listener : public juce::AudioProcessorValueTreeState::Listener,
                     private PendingChangeSource
    {
    public:
        explicit Listener (LcdSelector& ownerToRepaint);
        ~Listener() override;

        void parameterChanged (const juce::String& parameterId, float newValue) override;

        /** Repaints the owner when a change is pending (what the timer does). */
        bool deliverPendingChange() override;
        bool isChangePending() const noexcept   { return changePending.load (std::memory_order_acquire); }

        static constexpr int pollIntervalMs = PendingChangePoller::pollIntervalMs;

    private:
        LcdSelector* owner;
        std::atomic<bool> changePending { false };
        juce::SharedResourcePointer<PendingChangePoller> poller;
    };

private:
    enum class Hover { none, left, right, value };
    Hover hoverAt (juce::Point<int>) const;

    juce::AudioProcessorValueTreeState& apvts;
    juce::String paramId;
    juce::String label;
    int32_t menuOnly;
    juce::AudioParameterChoice* param = nullptr;
    juce::Rectangle<int> leftArrowArea, rightArrowArea, valueArea;
    Hover lastHover = Hover::none;
    Listener listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LcdSelector)
};

} // namespace zabo
