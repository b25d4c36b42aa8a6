#include "Fonts.h"

#include <BinaryData.h>

namespace krv::Fonts
{

juce::Typeface::Ptr TypefaceCache::get (const void* data, int size)
{
    if (auto found = typefaces.find (data); found != typefaces.end())
        return found->second;

    // On Linux this hands the bytes to FreeType directly; nothing is installed or looked up by name.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) juce::jmax (0, size));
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

} // namespace krv::Fonts
