#include "ui/InfoMessage.h"

namespace zabo
{

void showInfoMessage (juce::Component& owner, const juce::String& message)
{
    // JUCE 7.0.5 has no MessageBoxOptions::makeOptionsOk; these are its options. On Linux JUCE
    // shows the box as its own alert window, asynchronously.
    juce::ignoreUnused (owner);
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::InfoIcon)
                             .withTitle ("ZABO")
                             .withMessage (message)
                             .withButton ("OK");

    juce::NativeMessageBox::showAsync (options, (juce::ModalComponentManager::Callback*) nullptr);
}

} // namespace zabo
