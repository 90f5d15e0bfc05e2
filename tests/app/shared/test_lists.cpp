// The typed lists: where sorted and indexed adds put an entry and what they answer,
// index 0, the same index at position 0, bad entries, finding, use counts and cloning.
#include "app/shared/lists.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

// An indexed entry of the tests' own, as the zone names give one.
class Numbered : public CIndexedListEntry {
public:
    Numbered(WORD index, const char* name = "") : CIndexedListEntry(index), m_Name(name) {}
    // The copy is a separate object with the same index and name, as cloning a list needs entries
    // it can own itself.
    CListEntry* Clone() const override { return new Numbered(GetIndex(), m_Name); }
    CString GetText(UINT_PTR) const override { return m_Name; }

private:
    CString m_Name;
};

// Each text is copied into a std::string before the temporary CString behind the pointer is gone,
// so the result stays valid when the list changes.
std::vector<std::string> Texts(const CList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        out.emplace_back(static_cast<LPCSTR>(list.GetEntry(i)->GetText(0)));
    }
    return out;
}

// The cast is unchecked, so this may only be used on lists that hold indexed entries.
std::vector<int> Indices(const CList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        out.push_back(static_cast<CIndexedListEntry*>(list.GetEntry(i))->GetIndex());
    }
    return out;
}

// The result is the position at which the entry went in, or -1 when an equal entry was already
// held and duplicates are off.
struct SortedCase {
    const char* name;
    BOOL duplicates;
    std::vector<const char*> held;
    const char* added;
    int result;
    std::vector<std::string> after;
};

// GoogleTest finds this function by its argument's type and uses it to name the case in a failure
// instead of dumping the bytes of the struct.
void PrintTo(const SortedCase& c, std::ostream* os) { *os << c.name; }

class SortedAdd : public ::testing::TestWithParam<SortedCase> {};

TEST_P(SortedAdd, AnswersThePositionOrMinusOne)
{
    const SortedCase& c = GetParam();
    CSortedList list(c.duplicates);
    for (const char* t : c.held) {
        list.AddEntry(new CStringListEntry(t));
    }
    // The pointer is kept because the list takes the entry over only if it accepts it.
    auto* entry = new CStringListEntry(c.added);
    int r = list.AddEntry(entry);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(Texts(list), c.after);
    if (r < 0) {
        delete entry; // refused: still the caller's
    }
}

// In the last case both "c" entries read the same, so the texts cannot tell which is the new one.
// Only the answer 1, rather than 2, shows that it went in front of its equal.
INSTANTIATE_TEST_SUITE_P(Table, SortedAdd,
    ::testing::Values(
        SortedCase { "IntoEmpty", FALSE, {}, "b", 0, { "b" } },
        SortedCase { "Between", FALSE, { "a", "c" }, "b", 1, { "a", "b", "c" } },
        SortedCase { "Largest", FALSE, { "a", "c" }, "d", 2, { "a", "c", "d" } },
        SortedCase { "EqualRefused", FALSE, { "a", "c" }, "c", -1, { "a", "c" } },
        SortedCase { "EqualInFrontWithDuplicates", TRUE, { "a", "c" }, "c", 1, { "a", "c", "c" } }),
    [](const auto& info) { return std::string(info.param.name); });

// A result of 0 or more is the position of the new entry. When the index is already held, the
// result is minus the position, less 1: index 3 at position 2 gives -3. The extra 1 is needed for
// position 0, where a plain minus sign would give 0 and look like an insertion at the front.
struct IndexedCase {
    const char* name;
    std::vector<int> held;
    int added;
    int result;
    std::vector<int> after;
};

void PrintTo(const IndexedCase& c, std::ostream* os) { *os << c.name; }

class IndexedAdd : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedAdd, AnswersThePositionOrTheSameIndex)
{
    const IndexedCase& c = GetParam();
    CIndexedList list;
    for (int i : c.held) {
        list.AddEntry(new Numbered(static_cast<WORD>(i), "old"));
    }
    auto* entry = new Numbered(static_cast<WORD>(c.added), "new");
    int r = list.AddEntry(entry);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(Indices(list), c.after);
    if (r < 0) {
        // This undoes the coding of the answer: -3 gives position 2 and -1 gives position 0.
        EXPECT_NE(list.GetEntry(-r - 1), entry); // the held entry stays
        delete entry;
    }
}

// The cases with index 0 check that it is an ordinary index and not a mark for "none". 40000 does
// not fit a signed 16-bit number, so it lands at the end only if indices are compared unsigned.
INSTANTIATE_TEST_SUITE_P(Table, IndexedAdd,
    ::testing::Values(
        IndexedCase { "SameIndexFound", { 1, 2, 3 }, 3, -3, { 1, 2, 3 } },
        IndexedCase { "Appends", { 1, 2, 3 }, 5, 3, { 1, 2, 3, 5 } },
        IndexedCase { "InFront", { 2, 3 }, 1, 0, { 1, 2, 3 } },
        IndexedCase { "IntoAGap", { 1, 4, 9 }, 5, 2, { 1, 4, 5, 9 } },
        IndexedCase { "IndexZeroIntoEmpty", {}, 0, 0, { 0 } },
        IndexedCase { "IndexZeroInFront", { 1, 2 }, 0, 0, { 0, 1, 2 } },
        IndexedCase { "SameIndexAtPositionZero", { 0, 1 }, 0, -1, { 0, 1 } },
        IndexedCase { "SameIndexBehindZero", { 0, 1, 2 }, 2, -3, { 0, 1, 2 } },
        IndexedCase { "LargeIndexAfterZero", { 0, 1, 2 }, 40000, 3, { 0, 1, 2, 40000 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexedList, ReplacingPutsTheNewEntryInPlaceAndHandsBackTheOld)
{
    // The second argument turns replacing on. The answer for a held index is the same -3 as for a
    // refusal, so a caller has to know the list's mode to know which of the two entries it must
    // free.
    CIndexedList list(TRUE, TRUE);
    for (WORD i = 1; i <= 3; ++i) {
        list.AddEntry(new Numbered(i, "old"));
    }
    // The old entry has to be fetched before the add, which takes it out of the list without
    // deleting it.
    CListEntry* old = list.GetEntry(2);
    auto* entry = new Numbered(3, "new");
    EXPECT_EQ(list.AddEntry(entry), -3);
    EXPECT_EQ(list.GetEntry(2), entry);
    EXPECT_EQ(list.GetCount(), 3);
    delete old;
}

TEST(Lists, NullAndWrongKindAreKeptApartFromTheSameIndex)
{
    CList plain;
    CSortedList sorted;
    CIndexedList indexed;
    EXPECT_EQ(plain.AddEntry(nullptr), LIST_BAD_ENTRY);
    EXPECT_EQ(sorted.AddEntry(nullptr), LIST_BAD_ENTRY);
    EXPECT_EQ(indexed.AddEntry(nullptr), LIST_BAD_ENTRY);
    // This entry is on the stack, so the list must refuse it: an owning list would later delete
    // what it holds.
    CStringListEntry text("zone");
    // The calls with null above may have traced or asserted too, so the log is emptied and the
    // count taken only now.
    ktw::ClearTraceLog();
    int asserts = ktw::AssertionCount();
    EXPECT_EQ(indexed.AddEntry(&text), LIST_BAD_ENTRY);
    EXPECT_EQ(indexed.GetCount(), 0);
    EXPECT_EQ(ktw::AssertionCount(), asserts + 1);
    ASSERT_FALSE(ktw::TraceLog().empty());
    EXPECT_NE(ktw::TraceLog().front().find("CIndexedList::AddEntry - Attempt to add NULL"), std::string::npos);
}

TEST(IndexedList, FindByIndexFromPositionZero)
{
    CIndexedList list;
    for (WORD i : { 0, 1, 2, 7 }) {
        list.AddEntry(new Numbered(i));
    }
    // Index 3 falls in the gap between 2 and 7, and 9 lies past the end, so a search can miss in
    // two ways.
    struct {
        WORD index;
        int position;
    } table[] = { { 0, 0 }, { 2, 2 }, { 7, 3 }, { 3, -1 }, { 9, -1 } };
    for (auto& t : table) {
        // 99 is no position in this list, so finding -1 afterwards proves that a miss writes the
        // position as well.
        int position = 99;
        CIndexedListEntry* e = list.FindByIndex(t.index, &position);
        EXPECT_EQ(position, t.position) << t.index;
        EXPECT_EQ(e != nullptr, t.position >= 0) << t.index;
        if (e) {
            EXPECT_EQ(e->GetIndex(), t.index);
        }
    }
    // An unsorted list keeps the order of adding, so index 0 sits behind 5. A search that stopped
    // at the first larger index would miss it.
    CIndexedList unsorted(FALSE);
    unsorted.AddEntry(new Numbered(5));
    unsorted.AddEntry(new Numbered(0));
    int position = 99;
    EXPECT_NE(unsorted.FindByIndex(0, &position), nullptr);
    EXPECT_EQ(position, 1);
}

// An empty list starts at 1, and otherwise the answer is the largest index plus 1: with 1, 2 and 7
// held it is 8, and the gap from 3 to 6 is not filled.
TEST(IndexedList, NextFreeIndex)
{
    CIndexedList list;
    EXPECT_EQ(list.GetNextFreeIndex(), 1);
    for (WORD i : { 1, 2, 7 }) {
        list.AddEntry(new Numbered(i));
    }
    EXPECT_EQ(list.GetNextFreeIndex(), 8);
    // The largest index stands in the middle here, so looking at the last entry alone would give 5
    // instead of 10.
    CIndexedList unsorted(FALSE);
    unsorted.AddEntry(new Numbered(3));
    unsorted.AddEntry(new Numbered(9));
    unsorted.AddEntry(new Numbered(4));
    EXPECT_EQ(unsorted.GetNextFreeIndex(), 10);
}

TEST(IndexedList, UnusedEntriesAreRemoved)
{
    CIndexedList list;
    for (WORD i = 1; i <= 4; ++i) {
        list.AddEntry(new Numbered(i));
    }
    list.IncrementUseCount(2);
    list.IncrementUseCount(4);
    list.IncrementUseCount(6); // no such index: nothing
    list.RemoveUnused();
    EXPECT_EQ(Indices(list), (std::vector<int> { 2, 4 }));
    // Entries 2 and 4 survived on their counts alone, so once these are cleared the next removal
    // takes them too.
    list.ClearUseCounts();
    list.RemoveUnused();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(Lists, CloneIsAnOwningCopyThatComparesEqual)
{
    CSortedList list;
    list.AddEntry(new CStringListEntry("b"));
    list.AddEntry(new CStringListEntry("a"));
    // The copy belongs to the caller. It holds clones of the entries, so adding to it or deleting
    // it leaves the first list as it was.
    CList* copy = list.Clone();
    EXPECT_TRUE(copy->GetOwnsEntries());
    EXPECT_EQ(Texts(*copy), (std::vector<std::string> { "a", "b" }));
    EXPECT_NE(copy->GetEntry(0), list.GetEntry(0));
    EXPECT_TRUE(copy->IsEqual(&list));
    copy->AddEntry(new CStringListEntry("c"));
    EXPECT_TRUE(copy->IsNotEqual(&list));
    delete copy;
}

TEST(ListEntries, ComparisonFamily)
{
    CStringListEntry a("a"), b("b"), a2("a");
    EXPECT_EQ(a.Compare(&b), -1);
    EXPECT_EQ(b.Compare(&a), 1);
    EXPECT_EQ(a.Compare(&a2), 0);
    EXPECT_TRUE(a.IsLess(&b) && a.IsLessOrEqual(&a2) && b.IsGreater(&a) && a.IsGreaterOrEqual(&a2));
    EXPECT_TRUE(a.IsEqual(&a2) && a.IsNotEqual(&b));
    Numbered low(1), high(0xFFFF);
    // Read as a signed 16-bit number, 0xFFFF would be -1 and sort before 1.
    EXPECT_EQ(low.Compare(&high), -1); // indices compare unsigned
    EXPECT_EQ(a.Compare(&low), -1);    // another kind: refused
    // Both directions give -1 for entries of different kinds, so that answer is no ordering
    // between them.
    EXPECT_EQ(low.Compare(&a), -1);
    EXPECT_EQ(CStringListEntry("x").GetDisplayText(0, nullptr), CString("x"));
}

TEST(Lists, GetEntryOutsideTheArrayIsNull)
{
    CList list;
    EXPECT_EQ(list.GetEntry(0), nullptr);
    list.AddEntry(new CStringListEntry("a"));
    // With one entry held, only position 0 is valid: the count itself is already outside.
    EXPECT_EQ(list.GetEntry(1), nullptr);
    EXPECT_EQ(list.GetEntry(-1), nullptr);
}

} // namespace
