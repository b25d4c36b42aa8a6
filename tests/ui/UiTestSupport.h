#pragma once

// Small helpers for the widget tests: mouse events made directly, snapshots and temporary folders.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/BareProcessor.h"

#include <sys/stat.h>
#include <unistd.h>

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

/** A fresh folder of its own under the temporary folder, removed with the object. */
struct ScratchFolder
{
    ScratchFolder()
    {
        // Unique per process and attempt: ctest runs the test cases in parallel processes.
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            folder = temp.getChildFile ("zabo-ui-test-" + juce::String ((int) ::getpid()) + "-"
                                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));

            if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
                break;
        }
    }

    ~ScratchFolder()   { folder.deleteRecursively (false); }

    juce::File folder;
};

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
