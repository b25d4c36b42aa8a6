/*
 * A selector bound to one choice parameter of the tree. With menuOnly zero it draws a caption over
 * a box holding the value between left and right step arrows; otherwise it draws a single box with
 * a chevron. Arrow clicks step the index with wraparound, and clicks on the value or chevron open
 * an asynchronous popup menu; both paths end in setIndex, which wraps the host update in a change
 * gesture. resized carves out the arrow and value areas that mouse handling and painting both
 * read. The nested Listener only sets an atomic flag when the parameter changes, and the repaint
 * waits until deliverPendingChange is called.
 */
#include "LcdSelector.h"

#include "ui/Fonts.h"
#include "ui/KRVLookAndFeel.h"

namespace zabo
{

// param is null when the id is missing or is not a choice parameter. The accessors then return
// index 0, no choices and empty text, and the setters do nothing.
LcdSelector::LcdSelector (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                          const juce::String& caption, int32_t menuOnlyFlag)
    : apvts (tree), paramId (parameterId), label (caption), menuOnly (menuOnlyFlag),
      param (dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (parameterId))),
      listener (*this)
{
    // The listener stays registered for the selector's whole life and is removed in the
    // destructor, before the listener member is destroyed.
    apvts.addParameterListener (paramId, &listener);
}

LcdSelector::~LcdSelector()
{
    apvts.removeParameterListener (paramId, &listener);
}

int32_t LcdSelector::getIndex() const
{
    return param != nullptr ? param->getIndex() : 0;
}

int32_t LcdSelector::getNumChoices() const
{
    return param != nullptr ? param->choices.size() : 0;
}

juce::String LcdSelector::getValueText() const
{
    return param != nullptr ? param->choices[param->getIndex()] : juce::String();
}

void LcdSelector::stepBy (int32_t delta)
{
    const auto n = getNumChoices();

    if (param == nullptr || n < 1)
        return;

    // The double modulo wraps negative sums too. With 4 choices, index 0 and delta -1: -1 % 4 is
    // -1, plus 4 is 3, and 3 % 4 is 3, the last choice.
    setIndex ((((getIndex() + delta) % n) + n) % n);
}

void LcdSelector::setIndex (int32_t index)
{
    const auto n = getNumChoices();

    if (param == nullptr || n < 1)
        return;

    // Out-of-range indices are clamped, and an unchanged index returns before any gesture reaches
    // the host.
    index = juce::jlimit (0, n - 1, index);

    if (index == getIndex())
        return;

    // Beginning and ending a gesture around the single set lets the host record it as one edit;
    // convertTo0to1 maps the index to the normalised value.
    param->beginChangeGesture();
    param->setValueNotifyingHost (param->convertTo0to1 ((float) index));
    param->endChangeGesture();
    repaint();
}

juce::PopupMenu LcdSelector::buildChoiceMenu() const
{
    juce::PopupMenu menu;

    // The menu's window has no parent, so it would take JUCE's default look; it takes the one
    // this selector draws with (the editor's).
    menu.setLookAndFeel (&getLookAndFeel());

    if (param == nullptr)
        return menu;

    const auto current = getIndex();

    // Item ids are the index plus 1, because a result of 0 means the menu was dismissed;
    // menuResult subtracts the 1 again. The current choice is ticked.
    for (int i = 0; i < param->choices.size(); ++i)
        menu.addItem (i + 1, param->choices[i], true, i == current);

    return menu;
}

void LcdSelector::showChoiceMenu()
{
    if (param == nullptr)
        return;

    // The selector may be deleted while the menu is open; the SafePointer then comes back null and
    // the result is dropped.
    buildChoiceMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     [safeThis = juce::Component::SafePointer<LcdSelector> (this)] (int result)
                                     {
                                         if (auto* selector = safeThis.getComponent())
                                             selector->menuResult (result);
                                     });
}

void LcdSelector::menuResult (int result)
{
    // A result of 0 is a dismissal and changes nothing.
    if (result >= 1)
        setIndex (result - 1);
}

//==============================================================================
void LcdSelector::resized()
{
    auto area = getLocalBounds();
    const auto w = getWidth();

    if (menuOnly != 0)
    {
        leftArrowArea = {};
        // There is no left arrow. The chevron takes the right 26 px, or the whole width if the
        // selector is narrower, and the value takes the rest.
        rightArrowArea = area.removeFromRight (juce::jmin (w, 26));
        valueArea = area;
        return;
    }

    area.removeFromTop (juce::jmin (getHeight(), 18));
    // The top 18 px hold the caption. Each arrow is a quarter of the width, capped at 28: 160 px
    // wide gives 28, and 80 px gives 20.
    const auto arrowWidth = juce::jmin (w / 4, 28);
    leftArrowArea = area.removeFromLeft (arrowWidth);
    rightArrowArea = area.removeFromRight (arrowWidth);
    valueArea = area;
}

LcdSelector::Hover LcdSelector::hoverAt (juce::Point<int> p) const
{
    if (leftArrowArea.contains (p))   return Hover::left;
    if (rightArrowArea.contains (p))  return Hover::right;
    if (valueArea.contains (p))       return Hover::value;
    return Hover::none;
}

void LcdSelector::mouseDown (const juce::MouseEvent& e)
{
    // While disabled, clicks do nothing; a menuOnly selector opens its menu from any point.
    if (! isEnabled())
        return;

    if (menuOnly != 0)
    {
        showChoiceMenu();
        return;
    }

    const auto p = e.getPosition();

    if (leftArrowArea.contains (p))
        stepBy (-1);
    else if (rightArrowArea.contains (p))
        stepBy (1);
    else if (valueArea.contains (p))
        showChoiceMenu();
}

// The arrow and chevron highlights follow the mouse; repaint only when what lies under it changes.
void LcdSelector::mouseEnter (const juce::MouseEvent& e)   { mouseMove (e); }

void LcdSelector::mouseExit (const juce::MouseEvent&)
{
    // Clears the hover so the highlight drawn in paint goes away.
    lastHover = Hover::none;
    repaint();
}

void LcdSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto now = hoverAt (e.getPosition());

    if (now != lastHover)
    {
        lastHover = now;
        repaint();
    }
}

void LcdSelector::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // isMouseOver (true) also counts the mouse over child components.
    const auto hovered = isEnabled() && isMouseOver (true);
    const auto mouse = getMouseXYRelative();
    const juce::Colour fill (krv::Colours::cardFill), outline (krv::Colours::cardOutline);

    const auto drawBox = [&] (juce::Rectangle<int> box, float corner)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (box.toFloat(), corner);
        g.setColour (outline);
        g.drawRoundedRectangle ((float) box.getX() + 0.5f, (float) box.getY() + 0.5f,
                                (float) juce::jmax (box.getWidth() - 1, 0), (float) juce::jmax (box.getHeight() - 1, 0),
                                corner, 1.0f);
    };

    if (menuOnly == 0)
    {
        g.setColour (krv::Colours::secondaryText());
        g.setFont (krv::Fonts::semiBold (13.0f));
        // The caption is drawn in the top 17 px of the 18 px that resized reserves.
        g.drawText (label, 0, 0, w, juce::jmin (h, 17), juce::Justification::centred, true);

        // One box spans from the left arrow to the right arrow, so the arrows and the value share
        // a single frame.
        drawBox (juce::Rectangle<int>::leftTopRightBottom (leftArrowArea.getX(), leftArrowArea.getY(),
                                                           rightArrowArea.getRight(), leftArrowArea.getBottom()), 3.0f);

        g.setFont (krv::Fonts::bold (16.0f));
        const auto arrowColour = [&] (juce::Rectangle<int> area)
        {
            // An arrow turns accent only while the mouse is over that arrow.
            return juce::Colour ((hovered && area.contains (mouse)) ? krv::Colours::accent : krv::Colours::cardLabel);
        };
        g.setColour (arrowColour (leftArrowArea));
        g.drawText ("<", leftArrowArea, juce::Justification::centred, true);
        g.setColour (arrowColour (rightArrowArea));
        g.drawText (">", rightArrowArea, juce::Justification::centred, true);

        g.setColour (juce::Colour (krv::Colours::cardValue));
        g.setFont (krv::Fonts::semiBold (16.0f));
        g.drawText (getValueText(), valueArea, juce::Justification::centred, true);
        return;
    }

    // A menuOnly selector draws one box over its value area and chevron together.
    drawBox (juce::Rectangle<int>::leftTopRightBottom (valueArea.getX(), valueArea.getY(),
                                                       rightArrowArea.getRight(), valueArea.getBottom()), 6.0f);

    // Only the menuOnly style dims when disabled, to 38% alpha; the stepping style keeps full
    // colour.
    const auto alpha = isEnabled() ? 1.0f : 0.38f;
    // Centres a 10 x 6 chevron in the right-hand area.
    const auto x0 = (float) rightArrowArea.getX() + (float) (rightArrowArea.getWidth() - 10) * 0.5f;
    const auto y0 = (float) rightArrowArea.getY() + (float) (rightArrowArea.getHeight() - 6) * 0.5f;

    juce::Path chevron;
    chevron.startNewSubPath (x0, y0);
    chevron.lineTo (x0 + 5.0f, y0 + 6.0f);
    chevron.lineTo (x0 + 10.0f, y0);
    g.setColour (juce::Colour (hovered ? krv::Colours::accent : krv::Colours::cardLabel).withMultipliedAlpha (alpha));
    g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (krv::Colours::cardValue).withMultipliedAlpha (alpha));
    g.setFont (krv::Fonts::semiBold (16.0f));
    // The value gets a 10 px inset on each side and a single line; it may be squeezed horizontally
    // down to 72% before it is truncated.
    g.drawFittedText (getValueText(),
                      valueArea.getX() + 10, valueArea.getY(),
                      juce::jmax (valueArea.getWidth() - 20, 0), juce::jmax (valueArea.getHeight(), 0),
                      juce::Justification::centredLeft, 1, 0.72f);
}

//==============================================================================
LcdSelector::Listener::Listener (LcdSelector& ownerToRepaint)
    : owner (&ownerToRepaint)
{
    poller->add (*this);
}

LcdSelector::Listener::~Listener()
{
    poller->remove (*this);
}

void LcdSelector::Listener::parameterChanged (const juce::String&, float)
{
    // Any thread: one atomic store, nothing else. The release pairs with the exchange below.
    changePending.store (true, std::memory_order_release);
}

bool LcdSelector::Listener::deliverPendingChange()
{
    // exchange clears the flag, so any number of changes since the last call produce a single
    // repaint. It returns whether a repaint happened.
    if (! changePending.exchange (false, std::memory_order_acq_rel))
        return false;

    owner->repaint();
    return true;
}

} // namespace zabo
