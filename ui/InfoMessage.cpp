#include "ui/InfoMessage.h"

#include "ui/KRVLookAndFeel.h"

namespace zabo
{

namespace
{
    /** The message box in the program's look. It owns its look-and-feel: the box may outlive the
        editor that asked for it (a host closes the editor while the box is open). */
    class InfoMessageBox : public juce::AlertWindow
    {
    public:
        explicit InfoMessageBox (const juce::String& message)
            : juce::AlertWindow ("ZABO", message, juce::MessageBoxIconType::InfoIcon)
        {
            setLookAndFeel (&look);
            setDescription (message);   // for screen readers (AlertWindow keeps its text to itself)
            addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

            for (auto* child : getChildren())
            {
                auto* ok = dynamic_cast<juce::TextButton*> (child);

                if (ok == nullptr)
                    continue;

                krv::setTextButtonColours (*ok, juce::Colour (krv::Colours::accent), juce::Colour (krv::Colours::accentLight),
                                           juce::Colour (krv::Colours::accentInk), juce::Colour (krv::Colours::accentInk));
            }
        }

        ~InfoMessageBox() override
        {
            setLookAndFeel (nullptr);
        }

    private:
        krv::KRVLookAndFeel look;

        JUCE_DECLARE_NON_COPYABLE (InfoMessageBox)
    };
}

void showInfoMessage (juce::Component& owner, const juce::String& message)
{
    // Asynchronous: the box deletes itself when it is dismissed, and nothing waits for it.
    auto* box = new InfoMessageBox (message);

    if (owner.isShowing())
        box->centreAroundComponent (&owner, box->getWidth(), box->getHeight());

    box->enterModalState (true, nullptr, true);
}

bool areInfoMessagesTheOnlyModals()
{
    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
        if (dynamic_cast<InfoMessageBox*> (juce::Component::getCurrentlyModalComponent (i)) == nullptr)
            return false;

    return true;
}

void closeInfoMessages()
{
    // Each box leaves the modal stack at once and is deleted by it afterwards.
    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<InfoMessageBox*> (juce::Component::getCurrentlyModalComponent (i)))
            box->exitModalState (0);
}

} // namespace zabo
