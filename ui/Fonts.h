#pragma once

// The three embedded typefaces of the user interface and the cache that shares them between every
// editor of the process. Every own painter names its font by face and height through these
// functions, and the look-and-feels answer every other font JUCE asks for from the same three
// (typefaceFor), so no font folder is ever read. Only a letter the three lack is drawn from an
// installed font, found for that letter alone (EmbeddedTypeface, FallbackFonts).

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>

namespace krv::Fonts
{

/** Typefaces made from embedded font data, keyed by the address of that data. Used on the
    message thread only: fonts are asked for while painting and while building an editor. */
class TypefaceCache
{
public:
    TypefaceCache() = default;

    /** The typeface made from these bytes; made and kept on the first request for this address. */
    juce::Typeface::Ptr get (const void* data, int size);

    /** How many typefaces this cache has made so far. */
    int getNumTypefaces() const noexcept   { return (int) typefaces.size(); }

private:
    std::map<const void*, juce::Typeface::Ptr> typefaces;

    JUCE_DECLARE_NON_COPYABLE (TypefaceCache)
};

/** The live cache, or a new empty one when none is alive. Any thread. The process keeps only a
    weak reference, so the cache lives exactly as long as somebody (a look-and-feel) holds it. */
std::shared_ptr<TypefaceCache> getTypefaceCache();

juce::Typeface::Ptr getTypeface (const void* data, int size);

juce::Typeface::Ptr regularTypeface();
juce::Typeface::Ptr semiBoldTypeface();
juce::Typeface::Ptr boldTypeface();

/** A font of the embedded family at the given height. */
juce::Font regular (float height);
juce::Font semiBold (float height);
juce::Font bold (float height);

/** The embedded typeface that stands in for any font, by its weight: a semi-bold (or demi-bold)
    font gets the semi-bold face, any other bold, heavy or black one the bold face, every other
    font (plain, italic, light, medium, JUCE's default placeholders) the regular face. The family
    asked for does not matter: no font of the system is ever looked up. */
juce::Typeface::Ptr typefaceFor (const juce::Font&);

} // namespace krv::Fonts
