/*
 * Drives combo boxes, edit fields, buttons, statics and scroll bars with the messages a program
 * sends, and checks their state and notifications. Child puts each control under the recording
 * parent, and a test clears Notes() just before an action whose notifications it compares. A
 * person's input is played by SelectComboRow, TypeText and Click in ktw. Each test builds on the
 * state its earlier steps left, so the steps cannot be reordered freely.
 */
#include "helpers.h"

using namespace ktwtest;

namespace {

class Combo : public CoreTest {};

TEST_F(Combo, DropDownListModel)
{
    HWND cb = Child("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT, 137);
    // Sorting ignores case, so the rows end up as 0 "All Types", 1 "k490-001", 2 "K490-002". The
    // row numbers below depend on this.
    for (const char* a : { "K490-002", "All Types", "k490-001" }) {
        EXPECT_GE(SendMessage(cb, CB_ADDSTRING, 0, Str(a)), 0);
    }
    char buf[32];
    SendMessage(cb, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "All Types");
    // A start of -1 searches from the first row. The exact search compares whole strings but not
    // case, so it finds row 1.
    EXPECT_EQ(SendMessage(cb, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Str("K490-001")), 1);
    EXPECT_EQ(SendMessage(cb, CB_FINDSTRING, static_cast<WPARAM>(-1), Str("x")), CB_ERR);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(Text(cb), "K490-002");
    EXPECT_EQ(SendMessage(cb, CB_GETLBTEXT, 7, reinterpret_cast<LPARAM>(buf)), CB_ERR);
    EXPECT_EQ(SendMessage(cb, CB_SETITEMDATA, 1, 77), CB_OKAY);
    EXPECT_EQ(SendMessage(cb, CB_GETITEMDATA, 1, 0), 77);
    // The text of a drop-down list can only be one of its items.
    EXPECT_EQ(SendMessage(cb, WM_SETTEXT, 0, Str("nothing")), CB_ERR);
    // Text that matches an item without regard to case selects that item, here moving the
    // selection from row 2 to row 0.
    EXPECT_EQ(SendMessage(cb, WM_SETTEXT, 0, Str("all types")), TRUE);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 0);
    // This style has no edit field, so there is no edit selection to report.
    EXPECT_EQ(SendMessage(cb, CB_GETEDITSEL, 0, 0), CB_ERR);

    Notes().clear();
    ASSERT_TRUE(ktw::SelectComboRow(cb, 1));
    EXPECT_EQ(Text(cb), "k490-001");
    EXPECT_EQ(Notes(), (std::vector<Note> { { 137, CBN_SETFOCUS }, { 137, CBN_DROPDOWN }, { 137, CBN_SELCHANGE },
                                            { 137, CBN_SELENDOK }, { 137, CBN_CLOSEUP } }));
    EXPECT_FALSE(ktw::ComboDropped(cb));
    // Three rows are already held, so a capacity of 3 leaves no room for a fourth. The setting
    // names no control and therefore must be put back to 0 afterwards.
    ktw::SetListBoxCapacity(3);
    EXPECT_EQ(SendMessage(cb, CB_ADDSTRING, 0, Str("full")), CB_ERRSPACE);
    ktw::SetListBoxCapacity(0);
    // The answer is the number of rows left. Row 1 was the selected one, so the selection and the
    // shown text go with it.
    EXPECT_EQ(SendMessage(cb, CB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(Text(cb), "");
}

TEST_F(Combo, DropDownWithEdit)
{
    HWND cb = Child("COMBOBOX", CBS_DROPDOWN, 141);
    SendMessage(cb, CB_ADDSTRING, 0, Str("00000001"));
    SendMessage(cb, CB_ADDSTRING, 0, Str("0000ABCD"));
    SendMessage(cb, CB_LIMITTEXT, 8, 0);
    // This is a prefix search without case: "0000a" parts from "00000001" at the fifth character
    // and matches row 1.
    EXPECT_EQ(SendMessage(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), Str("0000a")), 1);
    EXPECT_EQ(Text(cb), "0000ABCD");
    SetWindowText(cb, "");
    Notes().clear();
    ASSERT_TRUE(ktw::TypeText(cb, "123456789"));
    EXPECT_EQ(Text(cb), "12345678"); // the limit holds
    // An assertion and not an expectation, since the next lines index the first three notes.
    ASSERT_GE(Notes().size(), 3u);
    EXPECT_EQ(Notes()[0], (Note { 141, CBN_SETFOCUS }));
    EXPECT_EQ(Notes()[1], (Note { 141, CBN_EDITUPDATE }));
    EXPECT_EQ(Notes()[2], (Note { 141, CBN_EDITCHANGE }));
    // Eight characters fit and each brings one change; the ninth is refused and brings none.
    EXPECT_EQ(std::count(Notes().begin(), Notes().end(), Note { 141, CBN_EDITCHANGE }), 8);
    SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    // Losing the focus closes an open list.
    SetFocus(parent);
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
}

class Edit : public CoreTest {};

TEST_F(Edit, LimitSelectionAndNotifications)
{
    HWND e = Child("EDIT", ES_AUTOHSCROLL | WS_BORDER, 1301);
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    Notes().clear();
    // Text set by the program notifies the parent like typing does, but leaves the modified flag
    // clear.
    SetWindowText(e, "12");
    EXPECT_EQ(Notes(), (std::vector<Note> { { 1301, EN_UPDATE }, { 1301, EN_CHANGE } }));
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), 0); // the caret stands at the start after WM_SETTEXT
    // The caret has to move behind "12", or the typing would go in front of it. Then "3" and "4"
    // fill the limit of 4 and "5" is refused, which makes EN_MAXTEXT the last note.
    SendMessage(e, EM_SETSEL, 2, 2);
    Notes().clear();
    ASSERT_TRUE(ktw::TypeText(e, "345"));
    EXPECT_EQ(Text(e), "1234");
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(Notes().back(), (Note { 1301, EN_MAXTEXT }));
    DWORD a = 0, b = 0;
    // The selection runs from position 1 up to but not including 3, so it covers "23" of "1234"
    // and the replacement gives "1x4".
    SendMessage(e, EM_SETSEL, 1, 3);
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    SendMessage(e, EM_REPLACESEL, 0, Str("x"));
    EXPECT_EQ(Text(e), "1x4");
    // The caret stands behind the inserted "x", so the backspace removes just that.
    SendMessage(e, WM_CHAR, '\b', 0);
    EXPECT_EQ(Text(e), "14");
    // From 0 to -1 selects the whole text.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), "");
    EXPECT_EQ(ktw::ClipboardText(), "14");
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), "14");
    // Read-only stops typing, while the existing text stays.
    SendMessage(e, EM_SETREADONLY, TRUE, 0);
    ktw::TypeText(e, "9");
    EXPECT_EQ(Text(e), "14");
    int tabs[] = { 36, 76 };
    SendMessage(e, EM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
    EXPECT_EQ(ktw::EditTabStops(e), (std::vector<int> { 36, 76 }));
}

TEST_F(Edit, CaseStyles)
{
    HWND up = Child("EDIT", ES_UPPERCASE, 1);
    // Upper-casing reaches beyond ASCII: E9 and C9 are the small and capital e acute of the
    // Windows code page.
    ktw::TypeText(up, "abc\xE9");
    EXPECT_EQ(Text(up), "ABC\xC9");
    HWND multi = Child("EDIT", ES_MULTILINE | ES_WANTRETURN, 2);
    // A typed carriage return is stored as the pair "\r\n" and starts a second line.
    ktw::TypeText(multi, "a\rb");
    EXPECT_EQ(Text(multi), "a\r\nb");
    EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 2);
}

class Buttons : public CoreTest {};

TEST_F(Buttons, ChecksRadiosAndGroups)
{
    HWND group = Child("BUTTON", BS_GROUPBOX, 10, "Signal");
    // A radio group runs from one WS_GROUP control to the next in creation order, so 1305 to 1307
    // belong together and 1400 starts another. Creating them in a different order would change
    // which buttons clear each other.
    HWND r1 = Child("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 1305, "Icon");
    HWND r2 = Child("BUTTON", BS_AUTORADIOBUTTON, 1306, "Message");
    HWND r3 = Child("BUTTON", BS_AUTORADIOBUTTON, 1307, "Maximize");
    HWND other = Child("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 1400, "Other group");
    HWND check = Child("BUTTON", BS_AUTOCHECKBOX, 1300, "Enabled");
    HWND manual = Child("BUTTON", BS_CHECKBOX, 1302, "Purge");
    HWND push = Child("BUTTON", BS_PUSHBUTTON, 1313, "&Browse");
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(r1, BM_SETCHECK, BST_CHECKED, 0);
    Notes().clear();
    // A group box takes no clicks, so it adds nothing to the notes compared below.
    EXPECT_FALSE(ktw::Click(group));
    ASSERT_TRUE(ktw::Click(r3));
    EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED); // another group
    ASSERT_TRUE(ktw::Click(check));
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    ASSERT_TRUE(ktw::Click(manual));
    EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED); // the program checks it
    ASSERT_TRUE(ktw::Click(push));
    EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), 0);
    // One BN_CLICKED for each accepted click, in click order; r1 is unchecked by the click on r3
    // without a note of its own.
    EXPECT_EQ(Notes(), (std::vector<Note> { { 1307, BN_CLICKED }, { 1300, BN_CLICKED }, { 1302, BN_CLICKED }, { 1313, BN_CLICKED } }));
    EnableWindow(push, FALSE);
    EXPECT_FALSE(ktw::Click(push));
    ShowWindow(check, SW_HIDE);
    EXPECT_FALSE(ktw::Click(check));
}

TEST_F(Buttons, StaticsAndScrollBars)
{
    // The icon must be registered before the static is created, because the static looks it up by
    // its window text.
    ktw::AddIcon(nullptr, "LOGO");
    HWND icon = Child("STATIC", SS_ICON, 181, "LOGO");
    EXPECT_NE(SendMessage(icon, STM_GETICON, 0, 0), 0);
    HICON hand = LoadIcon(nullptr, IDI_HAND);
    SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(hand), 0);
    EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(hand));
    // No icon goes by this name. The static is still created and simply has none.
    HWND missing = Child("STATIC", SS_ICON, 182, "SetupIcon");
    EXPECT_EQ(SendMessage(missing, STM_GETICON, 0, 0), 0);

    HWND bar = Child("SCROLLBAR", SBS_HORZ, 50);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    // The return value is the previous position, 0. The requested 20 lies outside the range and is
    // held at 10.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 20, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    int lo = 0, hi = 0;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 10);
}

} // namespace
