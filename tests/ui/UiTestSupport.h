#pragma once

// Small helpers for the widget tests: mouse events made directly, snapshots, and the temporary
// folders of support/TemporaryFolder.h.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/BareProcessor.h"
#include "support/TemporaryFolder.h"

namespace zabo::test
{

/** A left-button mouse event on the component at pos, for a press that began at downPos. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> pos, juce::Point<float> downPos)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &component, &component, now, downPos, now, 1, pos != downPos);
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> pos)
{
    return mouseEvent (component, pos, pos);
}

/** Press at from, drag to to, release at to. */
inline void click (juce::Component& component, juce::Point<float> from, juce::Point<float> to)
{
    component.mouseDown (mouseEvent (component, from, from));

    if (to != from)
        component.mouseDrag (mouseEvent (component, to, from));

    component.mouseUp (mouseEvent (component, to, from));
}

inline void click (juce::Component& component, juce::Point<float> at)   { click (component, at, at); }

/** Saves the image as PNG into <build>/ui-snapshots. */
inline void savePng (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::File (ZABO_BINARY_DIR).getChildFile ("ui-snapshots");
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The component drawn into an image of its own size, and saved as PNG into the build folder. */
inline juce::Image snapshot (juce::Component& component, const juce::String& name)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    savePng (image, name);
    return image;
}

inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

} // namespace zabo::test
