#pragma once

// The look-and-feel the program's windows fall back on: JUCE's V4 look, with every font answered
// from the three embedded typefaces.
//
// JUCE asks the default look-and-feel of the process (in a plug-in: of the module, which owns its
// own copy of JUCE) for the typeface of every font that has none yet, whichever look-and-feel
// draws it: a label's or text field's own font, the window's title bar and its Options menu, the
// audio settings, a menu without a parent. JUCE's own default answers with a font of the system,
// and finding one makes FreeType open every font file of every font folder once. While a holder
// lives (every KRVLookAndFeel holds one, and the standalone program one for its window), an
// instance of this class is the default, so no font folder is ever read and the windows look
// the same on every machine. A letter the embedded faces lack comes from an installed font found
// for that letter alone (EmbeddedTypeface, FallbackFonts).

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/Fonts.h"

#include <memory>

namespace krv
{

class DefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DefaultLookAndFeel();
    ~DefaultLookAndFeel() override;

    /** The embedded typeface for the font's weight (Fonts::typefaceFor). */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Keeps an instance of DefaultLookAndFeel installed as the default look-and-feel while any
        holder lives. The first holder installs it, after emptying JUCE's typeface cache so that no
        typeface found before stays in use; the last one puts JUCE's own default back, empties the
        cache again and deletes the instance. On the message thread, or on a thread holding the
        MessageManagerLock (a plug-in host's thread builds the editor so). */
    class Holder
    {
    public:
        Holder();
        ~Holder();

        /** The installed instance, or nullptr while no holder lives. */
        static DefaultLookAndFeel* getInstalled() noexcept;

    private:
        JUCE_DECLARE_NON_COPYABLE (Holder)
    };

private:
    std::shared_ptr<Fonts::TypefaceCache> typefaceCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultLookAndFeel)
};

} // namespace krv
