// Edit lists on a test dialog: rows and entries in step on a sorted list box, duplicate
// searches, the remove prompt, buttons and the count, and the cap of entries.
#include "controls/editlist.h"
#include "controls/resources.h"
#include "platform/ui/core/testdriver.h"
#include "platform/ui/framework/framework.h"
#include "tests/support/listrows.h"

#include <gtest/gtest.h>

namespace {

// Ties edit lists to a list box, three buttons, a count label and an edit field on a dialog built
// in memory, and checks that entries and controls stay in step. SetUp creates the dialog and Bind
// joins a list to its controls; the tests then change entries through the edit list and read the
// outcome from both the list and the windows. An accepted entry is left to the list, while a
// refused one stays with the caller. An answer to a prompt is queued with ExpectBox before the
// call that raises it.
enum { kList = 10, kAdd = 11, kReplace = 12, kRemove = 13, kCount = 14, kEdit = 15 };

BOOL TestDialogProc(HWND, UINT msg, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG lets the system set the first focus; FALSE for the rest leaves it to
    // the default handling.
    return msg == WM_INITDIALOG;
}

class EditListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadSharedWindowResources());
        ktw::DialogTemplate t;
        t.caption = "Edit list";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.cx = 200;
        t.cy = 120;
        // Items get a size but no position, since the tests reach them by id and never by place.
        auto item = [&](int id, const char* cls, const char* text, DWORD style) {
            ktw::DialogItemTemplate i;
            i.id = id;
            i.className = cls;
            i.text = text;
            i.style = WS_CHILD | WS_VISIBLE | style;
            i.cx = 50;
            i.cy = 12;
            t.items.push_back(i);
        };
        // LBS_SORT makes the row order differ from the entry order, which is what the row tests
        // depend on.
        item(kList, "LISTBOX", "", LBS_SORT | LBS_NOTIFY);
        item(kAdd, "BUTTON", "Add", BS_PUSHBUTTON);
        item(kReplace, "BUTTON", "Replace", BS_PUSHBUTTON);
        item(kRemove, "BUTTON", "Remove", BS_PUSHBUTTON);
        item(kCount, "STATIC", "", SS_LEFT);
        item(kEdit, "EDIT", "", ES_AUTOHSCROLL);
        dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, TestDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        listBox.Attach(GetDlgItem(dialog, kList));
    }
    // The window belongs to the dialog, so the wrapper lets go of the handle before it is
    // destroyed itself.
    void TearDown() override { listBox.Detach(); }

    // The caller owns the returned object. The ids go in the order add, replace, remove, count,
    // edit.
    CEditList* Bind(CList* list) { return new CEditList(list, &listBox, kAdd, kReplace, kRemove, kCount, kEdit); }
    std::string Row(int row) { return ktwtest::ListRow(listBox.m_hWnd, row); }
    // Joins the texts in entry order, not row order. An empty entry shows as two commas in a row,
    // as in "pear,,fig".
    std::string Texts(const CList& list)
    {
        std::string out;
        for (int i = 0; i < list.GetCount(); ++i) {
            out += std::string(out.empty() ? "" : ",") + static_cast<LPCSTR>(list.GetEntry(i)->GetText(0));
        }
        return out;
    }
    std::string CountText()
    {
        char text[16] = "";
        GetDlgItemText(dialog, kCount, text, sizeof text);
        return text;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

    ktw::TestDriver driver { [](const std::string& m) { ADD_FAILURE() << m; } };
    HWND dialog = nullptr;
    CListBox listBox;
};

TEST_F(EditListTest, OnASortedListBoxEachRowActsOnItsOwnEntry)
{
    CList list;
    list.AddEntry(new CStringListEntry("pear"));
    list.AddEntry(new CStringListEntry(""));      // the fill skips it
    list.AddEntry(new CStringListEntry("apple"));
    // Declared after the list, so it is destroyed first, while the list it points to still exists.
    std::unique_ptr<CEditList> edit(Bind(&list));
    edit->FillListBox();
    ASSERT_EQ(Row(0), "apple");
    // Entries are counted and not rows: the box shows apple and pear, but the empty entry counts
    // too.
    EXPECT_EQ(CountText(), "3");

    SendMessage(listBox.m_hWnd, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(edit->GetSelectedEntry()->GetText(0), CString("apple"));

    auto* fig = new CStringListEntry("fig");
    // Row 0 is apple, the third entry. The new entry takes that same place in the list, though its
    // row is placed by sorting.
    ASSERT_TRUE(edit->ReplaceEntry(fig));
    EXPECT_EQ(Texts(list), "pear,,fig");
    EXPECT_EQ(Row(0), "fig");

    // The rows are now banana, fig, pear, and the added row becomes the selected one.
    ASSERT_TRUE(edit->AddEntry(new CStringListEntry("banana")));
    EXPECT_EQ(Row(0), "banana");
    EXPECT_EQ(edit->GetSelectedEntry()->GetText(0), CString("banana"));

    SendMessage(listBox.m_hWnd, LB_SETCURSEL, 2, 0); // pear
    CListEntry* removed = nullptr;
    // With a pointer given, the removed entry is handed back and not deleted, so the test deletes
    // it.
    ASSERT_TRUE(edit->RemoveSelected(TRUE, &removed));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetText(0), CString("pear"));
    delete removed;
    EXPECT_EQ(Texts(list).find("pear"), std::string::npos);
    EXPECT_EQ(CountText(), std::to_string(list.GetCount()));
    EXPECT_EQ(edit->GetCurSel(), 1); // the removed row was the last: the one before it
}

TEST_F(EditListTest, PrefixSearchRefusesWhatExactSearchAccepts)
{
    CList list;
    std::unique_ptr<CEditList> edit(Bind(&list));
    ASSERT_TRUE(edit->AddWithMessages(new CStringListEntry("Zone A")));

    // By default a text that merely begins an existing one counts as a duplicate: "Zone" is found
    // at the start of "Zone A".
    driver.ExpectBox("The entry \"Zone\" already exists.", IDOK);
    auto* zone = new CStringListEntry("Zone");
    EXPECT_FALSE(edit->AddWithMessages(zone));
    EXPECT_EQ(list.GetCount(), 1);

    // Switches to comparing whole texts. The refused entry was neither kept nor deleted, so the
    // same object can be offered again.
    edit->SetDuplicateFlags(FALSE, TRUE);
    EXPECT_TRUE(edit->AddWithMessages(zone));
    EXPECT_EQ(list.GetCount(), 2);

    driver.ExpectBox("The entry \"zone a\" already exists.", IDOK); // the list box ignores case
    auto* again = new CStringListEntry("zone a");
    EXPECT_FALSE(edit->AddWithMessages(again));
    delete again;
    // A box that never came up would still be pending, so zero shows that both messages appeared.
    EXPECT_TRUE(driver.PendingExpectations() == 0);
}

TEST_F(EditListTest, ReplacingWithAnotherRowsTextIsRefused)
{
    CList list;
    std::unique_ptr<CEditList> edit(Bind(&list));
    edit->AddEntry(new CStringListEntry("alpha"));
    edit->AddEntry(new CStringListEntry("beta"));
    // Selects beta. A replacement is then compared with the other rows: alpha is found in row 0
    // and refused.
    SendMessage(listBox.m_hWnd, LB_SETCURSEL, 1, 0);
    driver.ExpectBox("The entry \"alpha\" already exists.", IDOK);
    auto* alpha = new CStringListEntry("alpha");
    EXPECT_FALSE(edit->ReplaceEntry(alpha));
    delete alpha;
    auto* betaTwo = new CStringListEntry("beta"); // its own row: accepted
    EXPECT_TRUE(edit->ReplaceEntry(betaTwo));
    EXPECT_EQ(Texts(list), "alpha,beta");
    // The texts are the same before and after, so only the pointer shows that the entry was really
    // exchanged.
    EXPECT_EQ(list.GetEntry(1), betaTwo);
}

TEST_F(EditListTest, RemoveAsksFirstAndTheButtonsFollowTheSelection)
{
    CList list;
    std::unique_ptr<CEditList> edit(Bind(&list));
    edit->AddEntry(new CStringListEntry("only"));
    // An empty field turns Add off, while Remove and Replace depend on the selection, which the
    // added entry has.
    SetDlgItemText(dialog, kEdit, "");
    edit->UpdateButtons(TRUE);
    EXPECT_FALSE(Enabled(kAdd)); // nothing typed
    EXPECT_TRUE(Enabled(kRemove));
    EXPECT_TRUE(Enabled(kReplace));

    // With Cancel as the answer the entry must stay; the same call with OK then removes it.
    driver.ExpectBox("Are you sure you want to remove the selected entry?", IDCANCEL);
    edit->RemoveWithConfirm();
    EXPECT_EQ(list.GetCount(), 1);

    driver.ExpectBox("Are you sure you want to remove the selected entry?", IDOK);
    edit->RemoveWithConfirm();
    EXPECT_EQ(list.GetCount(), 0);
    // With no row left there is no selection, and so Remove and Replace go off.
    EXPECT_EQ(edit->GetCurSel(), -1);
    EXPECT_FALSE(Enabled(kRemove));
    EXPECT_FALSE(Enabled(kReplace));
    EXPECT_EQ(CountText(), "0");
}

TEST_F(EditListTest, AMaximumOfThreeDisablesAddUntilARemoval)
{
    CList list;
    CMaxEntriesEditList edit(3, &list, &listBox, kAdd, kReplace, kRemove, kCount, kEdit);
    SetDlgItemText(dialog, kEdit, "x");
    for (const char* t : { "one", "two", "three" }) {
        // In the first round the test has not called UpdateButtons yet, so the state of Add is not
        // checked while the list is empty.
        EXPECT_TRUE(Enabled(kAdd) || list.GetCount() == 0);
        ASSERT_TRUE(edit.AddWithMessages(new CStringListEntry(t)));
        SetDlgItemText(dialog, kEdit, "x"); // the add emptied the field
        edit.UpdateButtons(TRUE);
    }
    // The field holds "x", so it is the third entry and not an empty field that turns Add off.
    EXPECT_FALSE(Enabled(kAdd));
    driver.ExpectBox("Are you sure", IDOK);
    edit.RemoveWithConfirm();
    EXPECT_TRUE(Enabled(kAdd));
}

TEST_F(EditListTest, AddEmptiesAndFocusesTheField)
{
    CList list;
    std::unique_ptr<CEditList> edit(Bind(&list));
    SetDlgItemText(dialog, kEdit, "typed");
    ASSERT_TRUE(edit->AddWithMessages(new CStringListEntry("typed")));
    EXPECT_EQ(GetWindowTextLength(GetDlgItem(dialog, kEdit)), 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEdit));
    // Add is off again because the field was emptied.
    EXPECT_FALSE(Enabled(kAdd));
}

TEST_F(EditListTest, WithoutAListOrListBoxNothingHappens)
{
    // This wrapper has no window attached, while noList below has a window but no list; either one
    // missing must stop the work.
    CListBox none;
    CList list;
    CEditList noBox(&list, &none, kAdd);
    CEditList noList(nullptr, &listBox, kAdd);
    // The entry lives on the stack, so both refusals must neither keep the pointer nor delete it.
    CStringListEntry entry("x");
    EXPECT_FALSE(noBox.AddEntry(&entry));
    EXPECT_FALSE(noList.AddEntry(&entry));
    EXPECT_EQ(noList.GetCurSel(), -1);
    noList.FillListBox();
    EXPECT_EQ(SendMessage(listBox.m_hWnd, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(EditListTest, ListsFillAComboWithoutEmptyTextsAndWithOrWithoutDuplicates)
{
    HWND comboWnd = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 50, 50, dialog,
                                 nullptr, nullptr, nullptr);
    CComboBox combo;
    combo.Attach(comboWnd);
    CList list;
    for (const char* t : { "Tidewell\xC5", "", "AFP Server", "afp server" }) {
        list.AddEntry(new CStringListEntry(t));
    }
    // Of four texts the empty one is skipped and "afp server" matches "AFP Server", which leaves
    // two. With duplicates allowed below, three remain.
    list.FillComboBox(&combo, 0, FALSE); // the exact search ignores case
    EXPECT_EQ(combo.GetCount(), 2);
    combo.ResetContent();
    list.FillComboBox(&combo, 0, TRUE);
    EXPECT_EQ(combo.GetCount(), 3);
    CString first;
    combo.GetLBText(0, first);
    // The combo box has no sort style, so the first text added stays first even though AFP Server
    // would sort before it.
    EXPECT_EQ(first, CString("Tidewell\xC5"));
    combo.Detach();
}

TEST_F(EditListTest, EntryWordsFromTheStringTable)
{
    CList list;
    std::unique_ptr<CEditList> edit(Bind(&list));
    EXPECT_EQ(edit->GetEntryTypeName(FALSE), CString("entry"));
    EXPECT_EQ(edit->GetEntryTypeName(TRUE), CString("entries"));
    ktw::AddString(nullptr, 9001, "zone");
    // With -1 for the plural, it is formed by adding an s to the singular: zone gives zones.
    edit->SetEntryTypeNames(9001, -1);
    EXPECT_EQ(edit->GetEntryTypeName(FALSE), CString("zone"));
    EXPECT_EQ(edit->GetEntryTypeName(TRUE), CString("zones"));
}

} // namespace
