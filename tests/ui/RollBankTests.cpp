// The saved-rolls overlay on a roll store of its own (under a scratch home folder): the
// empty text and the count, the rows' details, a row picked, a row removed (which deletes the
// row while its click runs), a release outside, hovering the star, and closing.

#include "ui/RollBank.h"
#include "processor/RollFileFormat.h"
#include "ui/DrawStar.h"
#include "ui/KRVLookAndFeel.h"
#include "UiTestSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zabo
{
namespace
{

// bars here is an index rather than a count: 0 shows as 1 bar, 1 as 2 bars, and 2 or more as 4
// bars, as the details cases show.
Roll roll (int seed, int bars = 1, const char* genre = "techhouse", int key = 0, int scale = 0)
{
    Roll r;
    r.seed = seed;
    r.bars = bars;
    r.genre = genre;
    r.key = key;
    r.scale = scale;
    return r;
}

struct RollBankFixture : ::testing::Test
{
    RollBankFixture()
    {
        // The home folder is switched before the store is made, so the store made next sees the
        // scratch folder as home. The old value is remembered so it can be put back, including
        // when HOME was unset.
        const auto* old = std::getenv ("HOME");
        hadHome = old != nullptr;
        oldHome = hadHome ? old : "";
        ::setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
        store = std::make_unique<RollStore>();
        bank = std::make_unique<RollBank> (*store);
        bank->setBounds (0, 0, 760, 672);

        // As the editor wires it: a change of the saved list rebuilds the rows.
        store->onChange = [this] { ++changes; bank->rebuildRows(); };
        bank->onPick = [this] (const Roll& r) { picked.push_back (r); };
        bank->onClose = [this] { ++closes; };
    }

    ~RollBankFixture() override
    {
        // The bank holds a reference to the store, so it goes first. Both go before HOME is
        // restored.
        bank.reset();
        store.reset();

        if (hadHome)
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
    }

    void save (std::initializer_list<Roll> rolls)
    {
        // addSaved puts each roll on top, so adding in reverse leaves the first roll given as row
        // 0.
        for (auto it = std::rbegin (rolls); it != std::rend (rolls); ++it)
            store->addSaved (*it);      // newest first: the first given ends up on top
        bank->rebuildRows();
    }

    // at() throws on a bad index instead of reading past the list.
    RollBank::Row& row (size_t i)    { return *bank->getRowList().rows.at (i); }
    size_t rowCount()                { return bank->getRowList().rows.size(); }

    test::TemporaryFolder scratch;
    bool hadHome = false;
    juce::String oldHome;
    std::unique_ptr<RollStore> store;
    std::unique_ptr<RollBank> bank;
    std::vector<Roll> picked;
    int changes = 0;
    int closes = 0;
};

TEST_F (RollBankFixture, LayoutOfThePanelAndItsList)
{
    // The 560 by 430 panel is centred in 760 by 672: (760 - 560) / 2 = 100 and (672 - 430) / 2 =
    // 121.
    EXPECT_EQ (bank->getPanelArea(), juce::Rectangle<int> (100, 121, 560, 430));
    EXPECT_EQ (bank->getCloseButton().getBounds(), juce::Rectangle<int> (622, 131, 26, 26));
    EXPECT_EQ (bank->getViewport().getBounds(), juce::Rectangle<int> (114, 165, 532, 372));
    EXPECT_EQ (bank->getCloseButton().getButtonText(), "X");

    bank->rebuildRows();
    EXPECT_TRUE (bank->showsEmptyText());
    EXPECT_EQ (rowCount(), 0u);

    save ({ roll (1), roll (2), roll (3), roll (4), roll (5), roll (6), roll (7) });
    EXPECT_FALSE (bank->showsEmptyText());
    ASSERT_EQ (rowCount(), 7u);
    // Rows are 58 px tall, so seven rows take 406 px. That is more than the 372 px viewport, so
    // the list scrolls.
    EXPECT_EQ (bank->getRowList().getBounds(), juce::Rectangle<int> (0, 0, 524, 7 * 58));
    EXPECT_EQ (row (6).getBounds(), juce::Rectangle<int> (0, 6 * 58, 524, 58));
    EXPECT_EQ (row (0).getRoll().seed, 1);
    EXPECT_TRUE (bank->getViewport().canScrollVertically());
}

TEST_F (RollBankFixture, CountAndDetailsTexts)
{
    EXPECT_EQ (RollBank::countText (1), "1 ROLL");
    EXPECT_EQ (RollBank::countText (2), "2 ROLLS");
    EXPECT_EQ (RollBank::countText (0), "0 ROLLS");

    struct Case { Roll r; const char* details; };
    // The bars index 7 clamps to 4 bars. An unknown genre such as "jazz" is shown as tech house.
    const Case cases[] {
        { roll (1, 0), "TECH HOUSE   C MINOR   1 BAR" },
        { roll (1, 1, "ukgarage", 6, 3), "UK GARAGE   F# HARM MINOR   2 BARS" },
        { roll (1, 2, "funkdisco", 9, 5), "FUNK / DISCO HOUSE   A MAJOR   4 BARS" },
        { roll (1, 7, "jazz"), "TECH HOUSE   C MINOR   4 BARS" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RollBank::detailsText (c.r), c.details);
}

TEST_F (RollBankFixture, ARowsLeftPartPicksItsRoll)
{
    save ({ roll (11), roll (22) });
    ASSERT_EQ (rowCount(), 2u);

    test::click (row (1), { 100.0f, 20.0f });
    ASSERT_EQ (picked.size(), 1u);
    EXPECT_EQ (picked[0], roll (22));
    // Two changes means both saves changed the store, and the pick did not.
    EXPECT_EQ (changes, 2);     // the two saves only
}

TEST_F (RollBankFixture, TheStarRemovesTheRollRewritesTheFileAndRebuildsWhileTheClickRuns)
{
    save ({ roll (11), roll (22), roll (33) });
    ASSERT_EQ (rowCount(), 3u);

    // The release on the star deletes this very row (the store's change rebuilds the list).
    test::click (row (1), { 510.0f, 20.0f });

    EXPECT_TRUE (picked.empty());
    ASSERT_EQ (rowCount(), 2u);
    EXPECT_EQ (row (0).getRoll(), roll (11));
    EXPECT_EQ (row (1).getRoll(), roll (33));
    // The rows are renumbered, so the roll formerly at index 2 now reports index 1.
    EXPECT_EQ (row (1).getIndex(), 1);

    // The removal also rewrote the rolls file on disk.
    const auto onDisk = zabo::rollformat::readFile (RollStore::getRollsFile());
    ASSERT_EQ (onDisk.rolls.size(), 2u);
    EXPECT_EQ (onDisk.rolls[1], roll (33));
}

TEST_F (RollBankFixture, AReleaseOutsideTheRowDoesNothing)
{
    save ({ roll (11) });
    const auto changesBefore = changes;

    // These releases end below the 58 px row, one pixel above it, and on x 524, which lies just
    // past its right edge. None of them may pick or remove.
    for (const auto to : { juce::Point<float> (100.0f, 70.0f), juce::Point<float> (510.0f, -1.0f), juce::Point<float> (524.0f, 20.0f) })
        test::click (row (0), { 100.0f, 20.0f }, to);

    EXPECT_TRUE (picked.empty());
    EXPECT_EQ (changes, changesBefore);
    EXPECT_EQ (rowCount(), 1u);
}

TEST_F (RollBankFixture, HoverTintsTheRowAndLightsTheStar)
{
    save ({ roll (11) });
    auto& r = row (0);

    const auto probe = [&] (const char* name)
    {
        const auto image = test::snapshot (r, name);
        // One pixel is read inside the star and one on the row's body.
        return std::make_pair (test::argbAt (image, 503, 28), test::argbAt (image, 200, 3));
    };

    auto [star, body] = probe ("rollbank-row-idle");
    EXPECT_EQ (star, 0xffdc9636u);
    EXPECT_EQ (body, 0x00000000u);

    r.mouseMove (test::mouseEvent (r, { 500.0f, 20.0f }));
    EXPECT_TRUE (r.isHovered());
    EXPECT_TRUE (r.isActionHovered());
    std::tie (star, body) = probe ("rollbank-row-star-hovered");
    EXPECT_EQ (star, 0xffe8b55bu);
    // The hovered body gets a faint tint of alpha 26 over a transparent idle body.
    EXPECT_EQ (juce::Colour (body).getAlpha(), 26);

    r.mouseMove (test::mouseEvent (r, { 100.0f, 20.0f }));
    EXPECT_TRUE (r.isHovered());
    EXPECT_FALSE (r.isActionHovered());

    r.mouseExit (test::mouseEvent (r, { 100.0f, 70.0f }));
    EXPECT_FALSE (r.isHovered());
    EXPECT_FALSE (r.isActionHovered());
}

TEST_F (RollBankFixture, AClickOutsideThePanelClosesOnThePanelItDoesNot)
{
    // (40, 40) lies outside the panel, which spans x 100..660 and y 121..551, so it closes. (400,
    // 530) lies inside the panel.
    bank->mouseDown (test::mouseEvent (*bank, { 40.0f, 40.0f }));
    EXPECT_EQ (closes, 1);
    bank->mouseDown (test::mouseEvent (*bank, { 400.0f, 530.0f }));    // the panel's empty space
    EXPECT_EQ (closes, 1);
    bank->getCloseButton().triggerClick();
    // The button's click is delivered through the message loop, so messages are pumped before
    // counting.
    test::pumpMessages (50);
    EXPECT_EQ (closes, 2);
}

// A rolls file that could not be read at start is told the first time the list shows, once,
// naming the file; later showings and a fine file say nothing.
TEST_F (RollBankFixture, AnUnreadableRollsFileIsToldWhenTheListFirstShows)
{
    // Searches the desktop's top-level components from the top down and returns the first alert
    // window.
    const auto findAlert = []() -> juce::AlertWindow*
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                return alert;

        return nullptr;
    };

    const auto file = RollStore::getRollsFile();

    for (const bool unreadable : { true, false })
    {
        SCOPED_TRACE (unreadable ? "unreadable" : "readable");
        // The old bank and store go first. The file is then written before the new store is made,
        // so the store reads it when it starts.
        bank.reset();
        store.reset();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (unreadable ? "not a rolls file" : "<ZaboRolls version=\"1\"/>"));

        store = std::make_unique<RollStore>();
        bank = std::make_unique<RollBank> (*store);
        bank->setBounds (0, 0, 760, 672);
        // Pumping first shows the store alone, before any showing, raises no alert.
        test::pumpMessages (20);
        EXPECT_EQ (findAlert(), nullptr) << "nothing before the list shows";

        bank->setVisible (true);
        juce::AlertWindow* alert = nullptr;
        // A readable file is given a shorter wait, since no alert is expected.
        const bool shown = test::pumpUntil ([&] { alert = findAlert(); return alert != nullptr; }, unreadable ? 2000 : 200);
        EXPECT_EQ (shown, unreadable);

        if (alert != nullptr)
        {
            EXPECT_TRUE (alert->getDescription().contains (file.getFullPathName())) << alert->getDescription();
            EXPECT_TRUE (alert->getDescription().contains ("kept")) << alert->getDescription();
            alert->triggerButtonClick ("OK");
            ASSERT_TRUE (test::pumpUntil ([&] { return findAlert() == nullptr; }, 2000));
        }

        // Hiding and showing again must not tell a second time.
        bank->setVisible (false);
        bank->setVisible (true);
        test::pumpMessages (50);
        EXPECT_EQ (findAlert(), nullptr) << "told once";
    }
}

TEST (DrawStar, FivePointsWithOnePointUpCentredInTheArea)
{
    // Area 16 by 33: the radius is half the smaller side, 8, around centre (18, 36.5). The side
    // points lie 18 degrees off the horizontal, so the width is 16 cos(0.1 pi). The bottom points
    // lie 8 cos(0.2 pi) below the centre.
    const auto star = makeStarPath ({ 10.0f, 20.0f, 16.0f, 33.0f });
    const auto bounds = star.getBounds();
    const auto cy = 20.0f + 16.5f;

    EXPECT_NEAR (bounds.getY(), cy - 8.0f, 1e-4);                         // the top point
    EXPECT_NEAR (bounds.getCentreX(), 18.0f, 1e-4);
    EXPECT_NEAR (bounds.getWidth(), 16.0f * std::cos (0.1f * juce::MathConstants<float>::pi), 1e-3);
    EXPECT_NEAR (bounds.getBottom(), cy + 8.0f * std::cos (0.2f * juce::MathConstants<float>::pi), 1e-3);
    EXPECT_TRUE (star.contains (18.0f, cy));
    EXPECT_FALSE (star.contains (18.0f, cy + 3.7f));   // below the centre lies the inner notch at 3.6
}

} // namespace
} // namespace zabo
