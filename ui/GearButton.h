#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zabo
{

/** The settings gear: eight teeth on a ring with a hole in the panel colour. */
class GearButton : public juce::Button
{
public:
    GearButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearButton)
};

} // namespace zabo
