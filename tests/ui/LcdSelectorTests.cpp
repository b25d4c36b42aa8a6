// The selector bound to a choice parameter: layout, stepping with wrap-around, the menu and its
// result, gestures only for real changes, and repaints for changes from any thread.

#include "processor/ParameterLayout.h"
#include "ui/LcdSelector.h"
#include "UiTestSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace zabo
{
namespace
{

/** A bare processor with two choice parameters and one float, counting change gestures. */
struct ChoiceProcessor : test::BareProcessor, juce::AudioProcessorListener
{
    // Builds the value tree state from layout() and registers this object as its own listener, so
    // every gesture a selector opens on any of the parameters is counted in gestures.
    ChoiceProcessor()
        : apvts (*this, nullptr, "T", layout())
    {
        addListener (this);
    }

    // Unregisters before the members go, so no callback reaches this listener while it is being
    // destroyed.
    ~ChoiceProcessor() override { removeListener (this); }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // Twelve keys give indices 0 to 11; the default index 0 is "C", which the wrap-around
        // steps below start from.
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIds::key, 1 }, "Key",
                   juce::StringArray { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIds::genre, 1 }, "Genre",
                   juce::StringArray { "TECH HOUSE", "LATIN TECH HOUSE", "MIN DEEP TECH" }, 0));
        // A float parameter, used below to bind a selector to an id that is no choice parameter.
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIds::density, 1 }, "Density", 0.0f, 1.0f, 0.5f));
        return l;
    }

    // Only called with choice ids here: the cast gives the choice parameter, and its index is what
    // the selector really wrote.
    int index (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (id))->getIndex(); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    // Only gesture begins are counted: each change the selector makes opens exactly one, so the
    // count equals the number of writes.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }


    juce::AudioProcessorValueTreeState apvts;
    int gestures = 0;
};

TEST (LcdSelector, LayoutOfBothForms)
{
    ChoiceProcessor proc;

    struct Case { int width; int arrow; };
    // Each case pairs a width with its expected arrow width. For example, width 224 gives arrows
    // 28 wide at x 0 and x 196, and a value area 168 wide from x 28. All three sit below an
    // 18-pixel caption row, 34 high in the 52-high box.
    for (const auto& c : { Case { 40, 10 }, Case { 224, 28 }, Case { 200, 28 }, Case { 100, 25 } })
    {
        LcdSelector stepper (proc.apvts, ParamIds::key, "KEY", 0);
        stepper.setBounds (0, 0, c.width, 52);
        EXPECT_EQ (stepper.getLeftArrowArea(), juce::Rectangle<int> (0, 18, c.arrow, 34)) << c.width;
        EXPECT_EQ (stepper.getRightArrowArea(), juce::Rectangle<int> (c.width - c.arrow, 18, c.arrow, 34));
        EXPECT_EQ (stepper.getValueArea(), juce::Rectangle<int> (c.arrow, 18, c.width - 2 * c.arrow, 34));
    }

    // The last argument 1 gives the menu-only form: no left arrow, a 26-wide right arrow over the
    // full height, and no caption row.
    LcdSelector style (proc.apvts, ParamIds::genre, "STYLE", 1);
    style.setBounds (0, 0, 180, 54);
    EXPECT_TRUE (style.getLeftArrowArea().isEmpty());
    EXPECT_EQ (style.getRightArrowArea(), juce::Rectangle<int> (154, 0, 26, 54));
    EXPECT_EQ (style.getValueArea(), juce::Rectangle<int> (0, 0, 154, 54));
}

TEST (LcdSelector, ArrowsStepWithWrapAroundAndEveryChangeIsOneGesture)
{
    ChoiceProcessor proc;
    LcdSelector key (proc.apvts, ParamIds::key, "KEY", 0);
    key.setBounds (0, 0, 224, 52);
    // At width 224 the arrows span x 0 to 28 and 196 to 224, so x 10 hits "<" and x 214 hits ">".
    // The point at y 8 lies above the 18-pixel caption edge.
    const juce::Point<float> left (10.0f, 30.0f), right (214.0f, 30.0f), value (112.0f, 30.0f), caption (112.0f, 8.0f);

    struct Step { juce::Point<float> at; int expected; int gestures; };
    const Step steps[] {
        { left, 11, 1 },        // from the first, "<" gives the last
        { right, 0, 2 },        // from the last, ">" gives the first
        { right, 1, 3 },
        { caption, 1, 3 },      // the caption row does nothing
    };

    for (const auto& s : steps)
    {
        key.mouseDown (test::mouseEvent (key, s.at));
        EXPECT_EQ (proc.index (ParamIds::key), s.expected);
        EXPECT_EQ (key.getIndex(), s.expected);
        EXPECT_EQ (proc.gestures, s.gestures);
    }

    EXPECT_EQ (key.getValueText(), "C#");

    // Index 1 is already selected, so no gesture is opened; 99 is clamped to 11 and opens the
    // fourth gesture.
    key.setIndex (1);       // already selected: no gesture, no write
    key.setIndex (99);      // clamped to the last
    EXPECT_EQ (proc.index (ParamIds::key), 11);
    EXPECT_EQ (proc.gestures, 4);

    // A disabled selector ignores presses on both the arrows and the value, so neither the index
    // nor the gesture count moves.
    key.setEnabled (false);
    key.mouseDown (test::mouseEvent (key, right));
    key.mouseDown (test::mouseEvent (key, value));
    EXPECT_EQ (proc.index (ParamIds::key), 11);
    EXPECT_EQ (proc.gestures, 4);
}

TEST (LcdSelector, MenuListsEveryChoiceAndItsResultWritesOnlyAChange)
{
    ChoiceProcessor proc;
    LcdSelector style (proc.apvts, ParamIds::genre, "STYLE", 1);
    style.setBounds (0, 0, 180, 54);
    // Selects "LATIN TECH HOUSE"; baseGestures includes the gesture this opens, so later checks
    // count only menu results.
    style.setIndex (1);
    const auto baseGestures = proc.gestures;

    std::vector<std::tuple<int, juce::String, bool>> items;
    const auto menu = style.buildChoiceMenu();
    // Item ids are the choice index plus one, and only the selected choice is ticked.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isTicked);

    const std::vector<std::tuple<int, juce::String, bool>> expected {
        { 1, "TECH HOUSE", false }, { 2, "LATIN TECH HOUSE", true }, { 3, "MIN DEEP TECH", false } };
    EXPECT_EQ (items, expected);

    // Result 0 is a dismissed menu, and 2 maps to index 1, which is already selected: neither
    // writes nor opens a gesture. Result 3 maps to index 2.
    style.menuResult (0);   // dismissed
    style.menuResult (2);   // the selected one
    EXPECT_EQ (proc.gestures, baseGestures);
    style.menuResult (3);
    EXPECT_EQ (proc.index (ParamIds::genre), 2);
    EXPECT_EQ (proc.gestures, baseGestures + 1);

    // A bound id that is no choice parameter: nothing to show, nothing to write.
    LcdSelector wrong (proc.apvts, ParamIds::density, "X", 0);
    // The bound id is a float parameter, so the selector has zero choices and empty text.
    // Stepping, menu results and opening the menu must all leave the processor untouched.
    wrong.setBounds (0, 0, 224, 52);
    EXPECT_EQ (wrong.getNumChoices(), 0);
    EXPECT_EQ (wrong.getValueText(), "");
    wrong.stepBy (1);
    wrong.menuResult (1);
    wrong.showChoiceMenu();
    EXPECT_EQ (proc.gestures, baseGestures + 1);
}

TEST (LcdSelector, AMenuLeftOpenWhenTheSelectorGoesIsHarmless)
{
    ChoiceProcessor proc;
    auto style = std::make_unique<LcdSelector> (proc.apvts, ParamIds::genre, "STYLE", 1);
    style->setBounds (0, 0, 180, 54);

    // The menu opens asynchronously; pumping lets it show before the selector is destroyed under
    // it. Dismissing it afterwards must write nothing.
    style->mouseDown (test::mouseEvent (*style, { 20.0f, 20.0f }));    // menu-only: any press opens the menu
    test::pumpMessages (50);
    style.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpMessages (100);

    EXPECT_EQ (proc.gestures, 0);
    EXPECT_EQ (proc.index (ParamIds::genre), 0);
}

TEST (LcdSelector, AChangeFromAnyThreadRepaintsOnTheMessageThread)
{
    ChoiceProcessor proc;
    LcdSelector key (proc.apvts, ParamIds::key, "KEY", 0);
    const auto& listener = key.getParameterListener();
    EXPECT_FALSE (listener.isChangePending());

    // Automation from another thread: the listener only raises its flag there ...
    auto* param = proc.apvts.getParameter (ParamIds::key);
    // convertTo0to1 (5) is the normalised value of index 5, which is "F".
    std::thread automation ([param] { param->setValueNotifyingHost (param->convertTo0to1 (5.0f)); });
    automation.join();
    EXPECT_TRUE (listener.isChangePending());
    // The value text is read from the parameter itself, so it is already "F" before any repaint.
    EXPECT_EQ (key.getValueText(), "F");

    // ... and the message thread picks it up by itself.
    EXPECT_TRUE (test::pumpUntil ([&] { return ! listener.isChangePending(); }, 2000));
}

} // namespace
} // namespace zabo
