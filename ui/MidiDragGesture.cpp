#include "MidiDragGesture.h"

#include "ui/MidiDragArea.h"

namespace zabo
{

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
