#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zabo
{

/** Tells the user something in the program's asynchronous message box: information icon, title
    "ZABO", one OK button. The owner is the component the box belongs to (normally the editor);
    nothing of the caller waits for the box to close. */
void showInfoMessage (juce::Component& owner, const juce::String& message);

/** True when every modal component open now is one of these boxes (also when none is open). */
bool areInfoMessagesTheOnlyModals();

/** Closes every one of these boxes that is open, as its OK button does. */
void closeInfoMessages();

} // namespace zabo
