/*
 * Builds the saved-rolls overlay from the `RollStore`. `rebuildRows` copies the store's saved list
 * into `RowList`, with one `Row` per roll, and gives every row a pick callback that forwards to
 * `onPick` and a remove callback that calls the store. The viewport scrolls the list but does not
 * own it; the `unique_ptr` does, which is why the destructor detaches it first. Rows, the close
 * button and a click on the dimmed area can each destroy their own caller, so every callback is
 * copied before it is invoked and nothing is touched after the call. `resized` places a fixed
 * 560×430 panel in the centre and sizes the list to its row count.
 */
#include "RollBank.h"

#include "generator/Vocabulary.h"
#include "processor/ParameterLayout.h"
#include "ui/DrawStar.h"
#include "ui/Fonts.h"
#include "ui/InfoMessage.h"
#include "ui/KRVLookAndFeel.h"

namespace zabo
{

juce::String RollBank::detailsText (const Roll& roll)
{
    // The roll's genre id is turned into a genre index and then into its display name. The stored
    // `bars` is a choice index, which `barsForChoiceIndex` turns into a bar count.
    const auto genre = genreDisplayName (genreIndexFromId (roll.genre.toRawUTF8()));
    const auto bars = barsForChoiceIndex (roll.bars);

    return juce::String (genre) + "   " + RollStore::keyScaleText (roll) + "   "
         + juce::String (bars) + (bars == 1 ? " BAR" : " BARS");
}

juce::String RollBank::countText (int count)
{
    // Only a count of exactly 1 is singular: 0 gives "0 ROLLS", 1 gives "1 ROLL".
    return juce::String (count) + (count == 1 ? " ROLL" : " ROLLS");
}

//==============================================================================
RollBank::RollBank (RollStore& rollStore)
    : store (&rollStore), rowList (std::make_unique<RowList>())
{
    closeButton.setButtonText ("X");

    // Passing false means the viewport does not delete the list; `rowList` owns it.
    viewport.setViewedComponent (rowList.get(), false);
    // Vertical scroll bar only; rows always take the list's full width.
    viewport.setScrollBarsShown (true, false);
    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);

    closeButton.setWantsKeyboardFocus (false);
    closeButton.setTooltip ("Close the saved rolls list");
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
        {
            auto close = onClose;   // closing may delete the overlay's owner's state; keep the callable
            close();
        }
    };
    addAndMakeVisible (closeButton);

    applyCloseButtonColours();
    // The overlay itself takes clicks, so `mouseDown` sees clicks on the dimmed area around the
    // panel, and its children still get their own clicks.
    setInterceptsMouseClicks (true, true);
}

RollBank::~RollBank()
{
    // The viewport does not own the list; detach it before the list goes.
    viewport.setViewedComponent (nullptr, false);
}

void RollBank::applyCloseButtonColours()
{
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (krv::Colours::transparent));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (krv::Colours::cardValue));
    repaint();
}

void RollBank::rebuildRows()
{
    // `paint` uses this flag to choose between the count in the header and the empty-list
    // explanation.
    isEmpty = store->getSaved().empty();

    // The pick callback reads `onPick` at click time, so rows built before `onPick` was set still
    // call the current handler. The remove callback captures the store pointer rather than `this`,
    // and it only asks the store to drop that index.
    rowList->setRows (store->getSaved(),
                      [this] (const Roll& roll)
                      {
                          if (onPick != nullptr)
                          {
                              auto pick = onPick;
                              pick (roll);
                          }
                      },
                      [rollStore = store] (int index)
                      {
                          rollStore->removeSavedAt (index);
                      });
    // Repaints so the header count and the empty text match the new list.
    repaint();
}

void RollBank::visibilityChanged()
{
    // Only a change to visible is acted on; hiding the overlay shows nothing.
    if (! isVisible())
        return;

    // Told once: the store hands it out a single time.
    const auto notice = store->takeStartupNotice();

    // An empty notice means there is nothing to report, so no message box appears.
    if (notice.isNotEmpty())
        showInfoMessage (*this, notice);
}

void RollBank::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The panel is centred: in an 800 px wide editor, x is 400 − 280 = 120. The close button's top
    // is 10 px below the panel's top, and its right edge is 12 px inside the panel.
    panelArea = { w / 2 - 280, h / 2 - 215, 560, 430 };
    closeButton.setBounds (panelArea.getX() + 522, h / 2 - 205, 26, 26);
    // Starts 44 px down, just below the divider at +43. It is 532 px wide, leaving 14 px on each
    // side, and its 372 px height ends 14 px above the panel's bottom.
    viewport.setBounds (panelArea.getX() + 14, panelArea.getY() + 44, 532, 372);
    // Keeps the list's current position, which the viewport sets while scrolling. The width is 8
    // px less than the viewport, beside the scroll bar, and the height fits every row: 3 rolls
    // give 3 × 58 = 174 px.
    rowList->setBounds (rowList->getX(), rowList->getY(),
                        viewport.getWidth() - 8, rowHeight * (int) rowList->rows.size());
}

void RollBank::mouseDown (const juce::MouseEvent& e)
{
    // A click on an empty part of the panel does nothing; only a click outside it closes the
    // overlay.
    if (panelArea.contains (e.getPosition()))
        return;

    if (onClose != nullptr)
    {
        auto close = onClose;
        close();
    }
}

void RollBank::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 140));

    const auto panel = panelArea.toFloat();
    g.setColour (juce::Colour (krv::Colours::cardFill));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colour (krv::Colours::cardOutline));
    // The outline is inset half a pixel so the 1.2 px stroke lands on pixel centres inside the
    // fill. `jmax` stops a tiny panel from getting a negative size.
    g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f,
                            juce::jmax (panel.getWidth() - 1.0f, 0.0f), juce::jmax (panel.getHeight() - 1.0f, 0.0f),
                            6.0f, 1.2f);

    g.setColour (juce::Colour (krv::Colours::accent));
    g.setFont (krv::Fonts::bold (18.0f));
    g.drawText ("SAVED ROLLS", panelArea.getX() + 16, panelArea.getY(), 260, 44, juce::Justification::centredLeft, true);

    if (! isEmpty)
    {
        g.setColour (juce::Colour (krv::Colours::cardValue).withAlpha ((juce::uint8) 178));
        g.setFont (krv::Fonts::semiBold (13.0f));
        // The count is right-aligned and ends 50 px inside the panel's right edge, which keeps it
        // clear of the close button.
        g.drawText (countText ((int) store->getSaved().size()), panelArea.getRight() - 160, panelArea.getY(), 110, 44,
                    juce::Justification::centredRight, true);
    }

    g.setColour (juce::Colour (krv::Colours::divider));
    g.fillRect (panelArea.getX() + 14, panelArea.getY() + 43, panelArea.getWidth() - 28, 1);

    if (isEmpty)
    {
        g.setColour (juce::Colour (krv::Colours::cardValue).withAlpha ((juce::uint8) 199));
        g.setFont (krv::Fonts::regular (15.0f));
        // Wrapped into the panel with 46 px margins on each side, starting 74 px down, over at
        // most 6 lines.
        g.drawFittedText ("Nothing saved yet.\n\nPress the star on the seed card to keep the roll you are listening to. "
                          "Saved rolls live on this computer, so every project sees the same list.",
                          panelArea.getX() + 46, panelArea.getY() + 74,
                          juce::jmax (panelArea.getWidth() - 92, 0), juce::jmax (panelArea.getHeight() - 148, 0),
                          juce::Justification::centredTop, 6, 1.0f);
    }
}

//==============================================================================
RollBank::Row::Row (const Roll& rollToShow, int indexInList)
    : roll (rollToShow), index (indexInList)
{
    setInterceptsMouseClicks (true, false);
}

RollBank::Row::~Row() = default;

void RollBank::Row::mouseMove (const juce::MouseEvent& e)
{
    // The star's zone is the rightmost `actionZoneWidth` pixels. In a 524 px row, that means x ≥
    // 484.
    const auto inZone = e.x >= getWidth() - actionZoneWidth;

    // Repaints only when the row first becomes hovered or the pointer crosses into or out of the
    // star zone.
    if (hovered && actionHovered == inZone)
        return;

    actionHovered = inZone;
    hovered = true;
    repaint();
}

void RollBank::Row::mouseEnter (const juce::MouseEvent& e)
{
    // Shares the move logic, so the hover and zone state are right from the first pixel.
    mouseMove (e);
}

void RollBank::Row::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    actionHovered = false;
    repaint();
}

void RollBank::Row::mouseUp (const juce::MouseEvent& e)
{
    const auto w = getWidth();

    // A release outside the row does nothing, so pressing and then dragging off the row cancels
    // the action.
    if (e.x < 0 || e.x >= w || e.y < 0 || e.y >= getHeight())
        return;

    // Both actions may delete this row (a removal rebuilds the list, a pick may close the
    // overlay): take copies of the callable and its argument, and touch no member after the call.
    if (e.x < w - actionZoneWidth)
    {
        if (onPick != nullptr)
        {
            auto pick = onPick;
            const auto picked = roll;
            pick (picked);
        }
    }
    else if (onRemove != nullptr)
    {
        auto remove = onRemove;
        const auto removedIndex = index;
        remove (removedIndex);
    }
}

void RollBank::Row::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (hovered)
    {
        g.setColour (juce::Colour (krv::Colours::accent).withAlpha ((juce::uint8) 26));
        g.fillRoundedRectangle (2.0f, 1.0f, (float) juce::jmax (w - 4, 0), (float) juce::jmax (h - 2, 0), 3.0f);
    }

    g.setColour (juce::Colour (krv::Colours::divider));
    g.fillRect (0, h - 1, w, 1);

    // The bottom pixel row holds the divider, so the text and star are laid out in the rest.
    const auto contentHeight = h - 1;
    // The zone is capped at the row's width, so the sums below never use more than is there.
    const auto zone = juce::jmin (w, actionZoneWidth);
    // Leaves a 14 px left margin and a 14 px gap before the star zone. For w = 524: 524 − 40 − 28
    // = 456.
    const auto textWidth = juce::jmax (w - zone - 28, 0);
    // The seed column is at most 112 px, so with w = 524 the details start at x 126 and are 344 px
    // wide.
    const auto seedWidth = juce::jmin (textWidth, 112);

    g.setColour (juce::Colour (krv::Colours::cardValue));
    g.setFont (krv::Fonts::bold (23.0f));
    g.drawText (juce::String (roll.seed), 14, 0, seedWidth, contentHeight, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (krv::Colours::cardValue).withAlpha ((juce::uint8) 209));
    g.setFont (krv::Fonts::semiBold (15.0f));
    // Kept to one line; the text may be squeezed to 85% of its width before it is cut.
    g.drawFittedText (detailsText (roll), 14 + seedWidth, 0, textWidth - seedWidth, contentHeight,
                      juce::Justification::centredLeft, 1, 0.85f);

    // The star sits in the zone with a 12 px inset: for w = 524 and h = 58, it is at x 496, 16 px
    // wide and 33 px high.
    drawStar (g, juce::Rectangle<float> ((float) (w - zone + 12), 12.0f,
                                         (float) juce::jmax (zone - 24, 0), (float) juce::jmax (contentHeight - 24, 0)),
              juce::Colour (actionHovered ? krv::Colours::accentLight : krv::Colours::accent), true);
}

//==============================================================================
RollBank::RowList::RowList() = default;

RollBank::RowList::~RowList() = default;

void RollBank::RowList::setRows (const std::vector<Roll>& rolls,
                                 std::function<void (const Roll&)> pick,
                                 std::function<void (int)> remove)
{
    // A copy: the list may be the store's, which a row's action changes while we build.
    const auto source = rolls;

    // Destroying the old rows also removes them from this component, so none of them can still
    // receive a click.
    rows.clear();

    for (size_t i = 0; i < source.size(); ++i)
    {
        // The index is the roll's position in the list as it was at build time, and it is handed
        // back to the remove callback unchanged.
        auto row = std::make_unique<Row> (source[i], (int) i);
        row->onPick = pick;
        row->onRemove = remove;
        addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }

    // `setBounds` runs `resized` only when the size changes, so `resized` is called directly to
    // give the new rows their bounds even when the row count, and so the height, stays the same.
    setBounds (getX(), getY(), getWidth(), rowHeight * (int) rows.size());
    resized();
}

void RollBank::RowList::resized()
{
    // Stacks the rows with no gaps; row i's top is 58 × i.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, rowHeight * (int) i, juce::jmax (getWidth(), 0), rowHeight);
}

} // namespace zabo
