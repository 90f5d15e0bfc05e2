// The element list: where sorted insertion places an element and how often it compares,
// links after random inserts and removes, foreign elements, positions out of range.
#include "controls/elementlist.h"

#include <gtest/gtest.h>

#include <ostream>

#include <random>
#include <vector>

namespace {

// Checks a linked list that inserts in order through a compare function: where an element lands,
// how many compares that takes and whether the links still hold. Each Value carries a number to
// sort by and a tag that tells equal numbers apart. The compare function and the destructor count
// in two globals shared by all tests, so a test sets a counter to zero right before the step it
// measures.
int g_compares = 0;
int g_destroyed = 0;

struct Value : CElement {
    Value(int v, int tag = 0) : value(v), tag(tag) {}
    ~Value() override { ++g_destroyed; }
    int value;
    int tag;
};

// The existing element comes first and the result is negative when it is the smaller one. Swapping
// the two would turn the order around.
short CompareValues(const CElement* existing, const CElement* added)
{
    ++g_compares;
    int a = static_cast<const Value*>(existing)->value;
    int b = static_cast<const Value*>(added)->value;
    return static_cast<short>(a < b ? -1 : a > b ? 1 : 0);
}

// Follows the next links from the head, so the result shows the real order of the chain, equal
// values included.
std::vector<int> Tags(const CElementList& list)
{
    std::vector<int> out;
    for (CElement* e = list.GetHead(); e; e = e->GetNext()) {
        out.push_back(static_cast<Value*>(e)->tag);
    }
    return out;
}

// Links run both ways, first and last agree with them, and the count matches.
void ExpectLinked(const CElementList& list, int count)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(list.GetCount(), count);
    if (count == 0) {
        EXPECT_EQ(list.GetHead(), nullptr);
        EXPECT_EQ(list.GetTail(), nullptr);
        return;
    }
    EXPECT_EQ(list.GetHead()->GetPrev(), nullptr);
    EXPECT_EQ(list.GetTail()->GetNext(), nullptr);
    const CElement* prev = nullptr;
    for (const CElement* e = list.GetHead(); e; e = e->GetNext()) {
        EXPECT_EQ(e->GetPrev(), prev);
        prev = e;
    }
    // prev trails the walk by one, so at the end it holds the last element reached, which must be
    // the tail.
    EXPECT_EQ(prev, list.GetTail());
}

// One case: the existing values get tags from 1 upwards and the added one gets tag 0.
struct Placement {
    const char* name;
    std::vector<int> existing;
    int added;
    int position; // where the new element lands
    int compares;
};

// gtest finds this function by the argument type and prints the case name in place of raw bytes.
void PrintTo(const Placement& c, std::ostream* os) { *os << c.name; }

class ElementPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(ElementPlacement, LandsWhereTheBisectionEndsWithFewCompares)
{
    const Placement& p = GetParam();
    CElementList list(CompareValues);
    int tag = 1;
    for (int v : p.existing) {
        // Inserting before null appends. The case must therefore list its values already in order.
        list.InsertBefore(nullptr, new Value(v, tag++)); // set up without comparing
    }
    g_compares = 0;
    list.Add(new Value(p.added, 0));
    EXPECT_EQ(g_compares, p.compares);
    std::vector<int> tags = Tags(list);
    std::vector<int> expected;
    for (int i = 1; i <= static_cast<int>(p.existing.size()); ++i) {
        expected.push_back(i);
    }
    // For position 3 among five elements the expected tags are 1, 2, 3, 0, 4, 5.
    expected.insert(expected.begin() + p.position, 0);
    EXPECT_EQ(tags, expected);
    ExpectLinked(list, static_cast<int>(p.existing.size()) + 1);
}

// The counts show the order of the search. The last element is compared first, so appending costs
// one compare; the first element comes next, so prepending costs two. After that the middle is
// tried, and an equal middle ends the search: 2 into 1, 2, 2, 2, 3 lands behind the third element
// after three compares.
INSTANTIATE_TEST_SUITE_P(Table, ElementPlacement,
    ::testing::Values(
        Placement { "EmptyListNoCompare", {}, 5, 0, 0 },
        Placement { "LargestAppends", { 1, 2, 3 }, 4, 3, 1 },
        Placement { "EqualToLastGoesBehindIt", { 1, 2, 3 }, 3, 3, 1 },
        Placement { "SmallestPrepends", { 2, 3 }, 1, 0, 2 },
        Placement { "EqualToFirstGoesInFront", { 1, 2, 3 }, 1, 0, 2 },
        Placement { "BetweenTwoNeighbours", { 1, 3 }, 2, 1, 3 },
        Placement { "EqualInnerGoesBehindTheMiddle", { 1, 2, 2, 2, 3 }, 2, 3, 3 },
        Placement { "OddCountBisects", { 1, 3, 5, 7, 9 }, 6, 3, 5 },
        Placement { "EvenCountTakesTheLowerMiddle", { 1, 3, 5, 7 }, 4, 2, 5 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElementList, WithoutCompareKeepsArrivalOrder)
{
    CElementList list;
    // The values 3, 1, 2 are out of order on purpose, while the tags give the order of arrival.
    // Add returns the list, so calls can be chained.
    list.Add(new Value(3, 1)).Add(new Value(1, 2)).Add(new Value(2, 3));
    EXPECT_EQ(Tags(list), (std::vector<int> { 1, 2, 3 }));
}

TEST(ElementList, RandomInsertsAndRemovesKeepOrderAndLinks)
{
    // A fixed seed repeats the same sequence in each run.
    std::mt19937 rng(7);
    CElementList list(CompareValues);
    std::vector<Value*> held;
    for (int step = 0; step < 2000; ++step) {
        // Roughly two steps in three insert, so the list grows while removals keep mixing in; an
        // empty list always gets an insert.
        if (held.empty() || rng() % 3 != 0) {
            // Only 50 different values over 2000 steps, so equal ones meet often.
            auto* v = new Value(static_cast<int>(rng() % 50));
            list.Add(v);
            held.push_back(v);
        } else {
            std::size_t i = rng() % held.size();
            // Read before the removal, because Remove clears both links of the element.
            CElement* next = held[i]->GetNext();
            EXPECT_EQ(list.Remove(held[i]), next);
            EXPECT_EQ(held[i]->GetNext(), nullptr);
            EXPECT_EQ(held[i]->GetPrev(), nullptr);
            // Remove only unlinks, so the caller still owns the element.
            delete held[i];
            held.erase(held.begin() + static_cast<long>(i));
        }
    }
    ExpectLinked(list, static_cast<int>(held.size()));
    // Lower than any value drawn, so the first element passes. Equal neighbours are allowed.
    int last = -1;
    for (CElement* e = list.GetHead(); e; e = e->GetNext()) {
        EXPECT_LE(last, static_cast<Value*>(e)->value);
        last = static_cast<Value*>(e)->value;
    }
}

TEST(ElementList, ForeignElementIsLeftAlone)
{
    CElementList mine(CompareValues);
    CElementList other(CompareValues);
    mine.Add(new Value(1)).Add(new Value(2));
    auto* theirs = new Value(5);
    other.Add(new Value(4)).Add(theirs);
    // It has no neighbours, just like the only element of a list, so its links alone do not show
    // that it is foreign.
    Value loose(3);

    // A foreign element comes back itself, where a real removal returns the next element.
    EXPECT_EQ(mine.Remove(theirs), theirs);
    EXPECT_EQ(mine.Remove(&loose), &loose);
    EXPECT_EQ(mine.Remove(nullptr), nullptr);
    ExpectLinked(mine, 2);
    ExpectLinked(other, 2);
    EXPECT_EQ(other.GetTail(), theirs);
}

TEST(ElementList, RemovingTheOnlyElementEmptiesTheList)
{
    CElementList list(CompareValues);
    // On the stack, so Remove must not delete it; with no element behind it the result is null.
    Value only(1);
    list.Add(&only);
    EXPECT_EQ(list.Remove(&only), nullptr);
    ExpectLinked(list, 0);
}

TEST(ElementList, GetAtOutOfRange)
{
    CElementList list;
    EXPECT_EQ(list.GetAt(0), nullptr);
    list.Add(new Value(1, 1)).Add(new Value(2, 2));
    // The two ends differ: a negative position gives the head, a position at the count gives null.
    EXPECT_EQ(list.GetAt(-1), list.GetHead());
    EXPECT_EQ(static_cast<Value*>(list.GetAt(1))->tag, 2);
    EXPECT_EQ(list.GetAt(list.GetCount()), nullptr);
}

TEST(ElementList, DeleteAllFreesThroughTheDerivedDestructorAndRefills)
{
    CElementList list(CompareValues);
    list.DeleteAll(); // empty: nothing to do
    list.Add(new Value(2)).Add(new Value(1));
    // Set to zero after the adds, so that only the two deletions by DeleteAll are counted.
    g_destroyed = 0;
    list.DeleteAll();
    EXPECT_EQ(g_destroyed, 2);
    ExpectLinked(list, 0);
    list.Add(new Value(3));
    ExpectLinked(list, 1);
}

} // namespace
