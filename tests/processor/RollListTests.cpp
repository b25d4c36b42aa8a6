// How changes apply to the saved list when they arrive late, out of order or twice: the last change
// made to a roll wins, and taking the same changes in again changes nothing.

#include "processor/RollList.h"
#include "support/TestRolls.h"

#include <gtest/gtest.h>

using zabo::Roll;
using zabo::RollChange;
using zabo::RollList;
using zabo::test::rollWithSeed;

namespace
{
    RollChange add (int seed, juce::int64 at)       { return { true, rollWithSeed (seed), at }; }
    RollChange remove (int seed, juce::int64 at)    { return { false, rollWithSeed (seed), at }; }

    std::vector<int> seedsOf (const RollList& list)
    {
        return zabo::test::seedsOf (list.rolls);
    }

    RollList listOf (std::initializer_list<int> seeds, juce::int64 changed)
    {
        RollList list;
        for (const auto seed : seeds)
            list.append (rollWithSeed (seed), changed);
        return list;
    }
}

// Each row: a list of rolls 1 to 5 last changed at 10, and the changes in the order they reach it.
TEST (RollList, TheLastChangeMadeToARollWins)
{
    struct Case { const char* name; std::vector<RollChange> changes; std::vector<int> expected; };

    const Case cases[] = {
        { "a removal made before the roll was saved again is dropped",
          { remove (3, 30), add (3, 40), remove (3, 20) }, { 3, 1, 2, 4, 5 } },
        { "an addition made before the roll was removed is dropped",
          { add (7, 20), remove (7, 30), add (7, 15) }, { 1, 2, 3, 4, 5 } },
        { "an older removal of a roll saved before it still removes it",
          { remove (3, 11) }, { 1, 2, 4, 5 } },
        { "a removal older than the roll's last change is dropped",
          { remove (3, 9) }, { 1, 2, 3, 4, 5 } },
        { "adding a saved roll is a newer change to it",
          { add (3, 40), remove (3, 30) }, { 1, 2, 3, 4, 5 } },
        { "an addition made while the roll showed saved is a newer change too",
          { [] { auto c = add (3, 40); c.shownDone = true; return c; }(), remove (3, 30) }, { 1, 2, 3, 4, 5 } },
        { "an addition made while shown saved still saves a missing roll",
          { remove (3, 20), [] { auto c = add (3, 40); c.shownDone = true; return c; }() }, { 3, 1, 2, 4, 5 } },
        { "a removal and an addition made at the same moment: the removal wins",
          { add (7, 50), remove (7, 50), add (7, 50) }, { 1, 2, 3, 4, 5 } },
        { "a removal that found nothing still holds an older addition back",
          { remove (8, 50), add (8, 20) }, { 1, 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto list = listOf ({ 1, 2, 3, 4, 5 }, 10);

        for (const auto& change : c.changes)
            list.apply (change, 1000);

        EXPECT_EQ (seedsOf (list), c.expected);

        // Taking the same changes in again (a crash before their file was removed) changes nothing.
        auto again = list;
        bool changed = false;

        for (const auto& change : c.changes)
            changed = again.apply (change, 2000) || changed;

        EXPECT_FALSE (changed);
        EXPECT_EQ (seedsOf (again), c.expected);
        EXPECT_EQ (again.changedAt, list.changedAt);
    }
}

// What changes the user can see calls for a write; what only tells the order of changes does not.
TEST (RollList, WhatCallsForAWrite)
{
    auto list = listOf ({ 1, 2 }, 10);
    auto shownSaved = add (1, 40);
    shownSaved.shownDone = true;

    EXPECT_FALSE (list.apply (shownSaved, 0));
    EXPECT_EQ (list.changedAt[0], 40);
    EXPECT_TRUE (list.apply (add (2, 50), 0)) << "an addition made elsewhere of a saved roll";
    EXPECT_EQ (list.changedAt[1], 50);
    auto notShown = remove (9, 55);
    notShown.shownDone = true;
    EXPECT_FALSE (list.apply (notShown, 0)) << "removing a roll the maker's list did not show";
    ASSERT_EQ (list.removals.size(), 1u);
    EXPECT_EQ (list.removals[0].at, 55);

    // A removal that finds nothing still teaches the file when it is newer than the one it knows.
    EXPECT_TRUE (list.apply (remove (9, 60), 0));
    EXPECT_EQ (list.removals[0].at, 60);
    EXPECT_FALSE (list.apply (remove (9, 60), 0));
    EXPECT_FALSE (list.apply (remove (9, 58), 0));
    EXPECT_EQ (list.removals[0].at, 60);
    EXPECT_TRUE (list.apply (remove (1, 70), 0));
    EXPECT_EQ (seedsOf (list), (std::vector<int> { 2 }));
}

// At the bound of the times the files keep, where a change can be stamped no later, the change
// applied later wins; below it, a removal and an addition made at the same moment leave it removed.
// The bound is the last millisecond of the year 9999, the latest time a file is read with: no
// later one, so that every stamp reads back as given.
TEST (RollList, AtTheBoundOfTimesTheLaterChangeWins)
{
    constexpr auto bound = RollList::latestTime;
    const auto lastMsOf9999 = juce::Time (9999, 11, 31, 23, 59, 59, 999, false).toMilliseconds();
    EXPECT_EQ (RollList::justAfter (lastMsOf9999), lastMsOf9999);
    EXPECT_EQ (RollList::justAfter (lastMsOf9999 - 1), lastMsOf9999);
    auto list = listOf ({ 1 }, bound);

    EXPECT_TRUE (list.apply (remove (1, bound), 0));
    EXPECT_TRUE (list.apply (add (1, bound), 0));
    EXPECT_EQ (seedsOf (list), (std::vector<int> { 1 }));
    EXPECT_TRUE (list.apply (remove (1, bound), 0));
    EXPECT_TRUE (list.rolls.empty());
    EXPECT_FALSE (list.apply (add (1, bound - 1), 0));
    EXPECT_EQ (list.latestChangeTo (rollWithSeed (1)), bound);

    auto below = listOf ({ 1 }, 100);
    EXPECT_TRUE (below.apply (remove (1, 200), 0));
    EXPECT_FALSE (below.apply (add (1, 200), 0));
}

// Changes taken in together (the files of changes and a store's own) apply in the order made; of
// those to a roll at the bound only the last one counts, so that taking them in again (a crash
// before their files went) changes nothing there either.
TEST (RollList, ChangesTakenInTogetherAtTheBoundTwiceChangeNothing)
{
    constexpr auto bound = RollList::latestTime;
    std::vector<RollChange> changes { remove (1, bound), add (2, bound), add (3, 60), add (1, bound),
                                      remove (2, bound), remove (1, 70) };
    RollList::orderAsMade (changes);

    ASSERT_EQ (changes.size(), 4u);
    const std::pair<int, juce::int64> expected[] { { 3, 60 }, { 1, 70 }, { 1, bound }, { 2, bound } };

    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_EQ (changes[i].roll.seed, expected[i].first) << i;
        EXPECT_EQ (changes[i].at, expected[i].second) << i;
    }

    auto list = listOf ({ 1, 2 }, 10);

    for (const auto& c : changes)
        list.apply (c, 1000);

    EXPECT_EQ (seedsOf (list), (std::vector<int> { 1, 3 }));

    auto again = list;

    for (const auto& c : changes)
        EXPECT_FALSE (again.apply (c, 2000)) << c.roll.seed << " at " << c.at;

    EXPECT_EQ (seedsOf (again), seedsOf (list));
    EXPECT_EQ (again.rolls[0].saved, 1000);
}

// An addition is stamped with the time of the write and remembers when it was made; the list
// stays cut to its length and the removals to theirs, newest kept.
TEST (RollList, TimesAndBounds)
{
    RollList list;
    ASSERT_TRUE (list.apply (add (1, 100), 5000));
    EXPECT_EQ (list.rolls[0].saved, 5000);
    EXPECT_EQ (list.changedAt[0], 100);

    for (int i = 2; i <= RollList::maxSaved + 10; ++i)
        list.apply (add (i, 100 + i), 5000 + i);

    ASSERT_EQ (list.rolls.size(), (size_t) RollList::maxSaved);
    EXPECT_EQ (list.changedAt.size(), list.rolls.size());
    EXPECT_EQ (list.rolls.front().seed, RollList::maxSaved + 10);
    EXPECT_EQ (list.changedAt.front(), 100 + RollList::maxSaved + 10);

    // Rolls saved and removed again, more than the removals remembered.
    list = {};
    const auto removed = RollList::maxRemovals + 88;

    for (int i = 0; i < removed; ++i)
    {
        ASSERT_TRUE (list.apply (add (1000 + i, 20000 + 2 * i), 0));
        ASSERT_TRUE (list.apply (remove (1000 + i, 20000 + 2 * i + 1), 0));
    }

    EXPECT_TRUE (list.rolls.empty());
    ASSERT_EQ (list.removals.size(), (size_t) RollList::maxRemovals);
    EXPECT_EQ (list.removals.front().roll.seed, 1000 + removed - 1);

    // The newest removals are remembered; a forgotten one no longer holds an older addition back.
    EXPECT_FALSE (list.apply (add (1000 + removed - 1, 20000), 0));
    EXPECT_TRUE (list.apply (add (1000, 20000), 0));
}

// A file's removals may repeat a roll: the newest time counts, and the bound holds.
TEST (RollList, RemovalsReadFromAFile)
{
    RollList list;
    list.appendRemoval (rollWithSeed (1), 50);
    list.appendRemoval (rollWithSeed (1), 80);
    list.appendRemoval (rollWithSeed (1), 60);
    ASSERT_EQ (list.removals.size(), 1u);
    EXPECT_EQ (list.removals[0].at, 80);
    EXPECT_FALSE (list.apply (add (1, 70), 0));
    EXPECT_TRUE (list.apply (add (1, 90), 0));
    EXPECT_TRUE (list.removals.empty());

    // Times before 1970 (a clock set back, a file that says so) order as any others.
    auto early = listOf ({ 2 }, -50);
    EXPECT_FALSE (early.apply (remove (2, -60), 0));
    EXPECT_TRUE (early.apply (remove (2, -20), 0));

    for (int i = 0; i < RollList::maxRemovals + 5; ++i)
        list.appendRemoval (rollWithSeed (100 + i), i);

    EXPECT_EQ (list.removals.size(), (size_t) RollList::maxRemovals);
}
