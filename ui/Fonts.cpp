#include "Fonts.h"
#include "EmbeddedTypeface.h"

#include <BinaryData.h>

namespace krv::Fonts
{

juce::Typeface::Ptr TypefaceCache::get (const void* data, int size)
{
    if (auto found = typefaces.find (data); found != typefaces.end())
        return found->second;

    // Read by FreeType from the bytes alone: JUCE's own typeface from bytes would first list every
    // font file of the system (opening each once), although it never uses that list for these.
    juce::Typeface::Ptr typeface (new EmbeddedTypeface (data, (size_t) juce::jmax (0, size)));
    typefaces.emplace (data, typeface);
    return typeface;
}

std::shared_ptr<TypefaceCache> getTypefaceCache()
{
    struct Slot
    {
        juce::SpinLock lock;
        std::weak_ptr<TypefaceCache> cache;
    };

    static Slot slot;

    const juce::SpinLock::ScopedLockType sl (slot.lock);

    if (auto live = slot.cache.lock())
        return live;

    auto fresh = std::make_shared<TypefaceCache>();
    slot.cache = fresh;
    return fresh;
}

juce::Typeface::Ptr getTypeface (const void* data, int size)
{
    return getTypefaceCache()->get (data, size);
}

juce::Typeface::Ptr regularTypeface()   { return getTypeface (BinaryData::MontserratRegular_ttf,  BinaryData::MontserratRegular_ttfSize); }
juce::Typeface::Ptr semiBoldTypeface()  { return getTypeface (BinaryData::MontserratSemiBold_ttf, BinaryData::MontserratSemiBold_ttfSize); }
juce::Typeface::Ptr boldTypeface()      { return getTypeface (BinaryData::MontserratBold_ttf,     BinaryData::MontserratBold_ttfSize); }

static juce::Font fontOn (juce::Typeface::Ptr typeface, float height)
{
    // Font keeps the typeface through setHeight and kerning changes (the typeface never reports
    // itself unsuitable), so drawing never goes back to a lookup by family name.
    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}

juce::Font regular (float height)   { return fontOn (regularTypeface(), height); }
juce::Font semiBold (float height)  { return fontOn (semiBoldTypeface(), height); }
juce::Font bold (float height)      { return fontOn (boldTypeface(), height); }

juce::Typeface::Ptr typefaceFor (const juce::Font& font)
{
    // The family may carry the weight too ("... SemiBold" with the style "Regular").
    const auto name = font.getTypefaceName() + " " + font.getTypefaceStyle();

    for (const auto* semi : { "semibold", "semi bold", "semi-bold", "demibold", "demi bold", "demi-bold" })
        if (name.containsIgnoreCase (semi))
            return semiBoldTypeface();

    for (const auto* heavy : { "bold", "heavy", "black" })
        if (name.containsIgnoreCase (heavy))
            return boldTypeface();

    return regularTypeface();
}

} // namespace krv::Fonts
