#include "DefaultLookAndFeel.h"

#include <utility>

namespace krv
{

DefaultLookAndFeel::DefaultLookAndFeel()
    : typefaceCache (Fonts::getTypefaceCache())
{
}

DefaultLookAndFeel::~DefaultLookAndFeel() = default;

juce::Typeface::Ptr DefaultLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return Fonts::typefaceFor (font);
}

//==============================================================================
namespace
{
    struct Installed
    {
        int holders = 0;
        DefaultLookAndFeel* lookAndFeel = nullptr;   // owned; never left for the end of the process,
                                                     // when JUCE's desktop is gone
    };

    Installed& installed()
    {
        static Installed state;
        return state;
    }
}

// What the holders change (the default look-and-feel, JUCE's typeface cache) is the message
// thread's, so a holder comes and goes on it or under its lock: JUCE's VST3 wrapper builds the
// editor on the host's thread holding the MessageManagerLock, before any message thread is known.
DefaultLookAndFeel::Holder::Holder()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto& state = installed();

    if (state.holders++ > 0)
        return;

    state.lookAndFeel = new DefaultLookAndFeel();
    juce::Typeface::clearTypefaceCache();
    juce::LookAndFeel::setDefaultLookAndFeel (state.lookAndFeel);
}

DefaultLookAndFeel::Holder::~Holder()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto& state = installed();

    if (--state.holders > 0)
        return;

    // Put back JUCE's own only where ours is still the default (nothing else took its place).
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == state.lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // The cache holds typefaces found through ours; none outlives the last holder because of it.
    juce::Typeface::clearTypefaceCache();
    delete std::exchange (state.lookAndFeel, nullptr);
}

DefaultLookAndFeel* DefaultLookAndFeel::Holder::getInstalled() noexcept
{
    return installed().lookAndFeel;
}

} // namespace krv
