#pragma once

// The overlay that lists the saved rolls: a dark panel over the editor with a title, the count,
// a close button and a scrolling list, one row per roll. A click on a row's left part applies the
// roll; a click on the star at its right end removes it from the saved list.

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/RollStore.h"

#include <functional>
#include <memory>
#include <vector>

namespace zabo
{

class RollBank : public juce::Component
{
public:
    explicit RollBank (RollStore& store);
    ~RollBank() override;

    std::function<void (const Roll&)> onPick;
    std::function<void()> onClose;

    /** Rebuilds the rows from the store's saved list. */
    void rebuildRows();
    void applyCloseButtonColours();

    /** The details line of a row: "TECH HOUSE   F# HARM MINOR   2 BARS". */
    static juce::String detailsText (const Roll&);
    /** "1 ROLL", "2 ROLLS". */
    static juce::String countText (int count);

    static constexpr int rowHeight = 58;
    static constexpr int actionZoneWidth = 40;

    class Row : public juce::Component
    {
    public:
        Row (const Roll&, int index);
        ~Row() override;

        std::function<void (const Roll&)> onPick;
        std::function<void (int)> onRemove;

        const Roll& getRoll() const noexcept    { return roll; }
        int getIndex() const noexcept           { return index; }
        bool isHovered() const noexcept         { return hovered; }
        bool isActionHovered() const noexcept   { return actionHovered; }

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        Roll roll;
        int index;
        bool hovered = false;
        bool actionHovered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    class RowList : public juce::Component
    {
    public:
        RowList();
        ~RowList() override;

        void setRows (const std::vector<Roll>& rolls,
                      std::function<void (const Roll&)> pick,
                      std::function<void (int)> remove);
        void resized() override;

        std::vector<std::unique_ptr<Row>> rows;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowList)
    };

    juce::Rectangle<int> getPanelArea() const noexcept  { return panelArea; }
    RowList& getRowList() noexcept                      { return *rowList; }
    juce::Viewport& getViewport() noexcept              { return viewport; }
    juce::TextButton& getCloseButton() noexcept         { return closeButton; }
    bool showsEmptyText() const noexcept                { return isEmpty; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The first time the list shows, tells what the store found wrong with the rolls file at
        start (unreadable, or a newer version's), in the program's message box. */
    void visibilityChanged() override;

private:
    RollStore* store;
    juce::Rectangle<int> panelArea;
    juce::Viewport viewport;
    std::unique_ptr<RowList> rowList;
    juce::TextButton closeButton;
    bool isEmpty = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RollBank)
};

} // namespace zabo
