#include "MidiDragGesture.h"

namespace zabo
{

juce::String makeFileUri (const juce::File& file)
{
    // RFC 3986: everything but the unreserved characters and the path separator is escaped,
    // byte by byte of the UTF-8 form.
    const auto path = file.getFullPathName();
    juce::String uri ("file://");
    juce::MemoryOutputStream escaped;

    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
            escaped.writeByte ((char) c);
        else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            escaped.writeByte ((char) c);
        else
            escaped << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return uri + escaped.toString();
}

bool startExternalFileDrag (const juce::File& file, std::function<void()> onFinished, juce::Component* source)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    // JUCE's X11 drag puts "file://" in front of a bare path without escaping it, so a name with
    // spaces would reach the drop target as a broken URI; an entry that is already a URI is
    // passed through unchanged.
   #if JUCE_LINUX || JUCE_BSD
    const auto entry = makeFileUri (file);
   #else
    const auto entry = file.getFullPathName();
   #endif

    // The window offers Copy alone while the drag runs, and its own list again when it ends.
    const auto window = X11DragActions::offerCopyOnly (X11DragActions::peerForDrag (source));

    auto finished = [window, onFinished = std::move (onFinished)]
    {
        X11DragActions::restore (window);

        if (onFinished != nullptr)
            onFinished();
    };

    if (juce::DragAndDropContainer::performExternalDragDropOfFiles (juce::StringArray (entry), false,
                                                                    source, std::move (finished)))
        return true;

    X11DragActions::restore (window);
    return false;
}

//==============================================================================
MidiDragGesture::MidiDragGesture (juce::Component& ownerToUse)
    : owner (ownerToUse)
{
}

MidiDragGesture::~MidiDragGesture() = default;

bool MidiDragGesture::isFarEnough (const juce::MouseEvent& e)
{
    return e.getDistanceFromDragStart() >= threshold;
}

void MidiDragGesture::setDragging (bool shouldBe)
{
    if (dragging != shouldBe)
    {
        dragging = shouldBe;
        owner.repaint();
    }
}

void MidiDragGesture::mouseDown()
{
    dragging = false;
    triedThisPress = false;
}

void MidiDragGesture::mouseUp()
{
    dragging = false;
}

bool MidiDragGesture::mouseDrag (const juce::MouseEvent& e, const std::function<juce::File()>& makeFile)
{
    if (dragging || triedThisPress || makeFile == nullptr || ! isFarEnough (e))
        return false;

    triedThisPress = true;
    const auto file = makeFile();

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    setDragging (true);

    // The gesture is a member of its owner: while the owner exists, so does the gesture.
    const bool started = startExternalFileDrag (file, [this, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)]
    {
        if (safeOwner != nullptr)
        {
            wake.stop();
            setDragging (false);
        }
    }, &owner);

    if (started)
        wake.start (X11DragActions::peerForDrag (&owner));
    else
        setDragging (false);

    return started;
}

} // namespace zabo
