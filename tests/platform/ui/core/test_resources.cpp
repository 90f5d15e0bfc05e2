/*
 * Loads a small resource script written as text and checks that strings, icons, dialogs,
 * accelerators and menus come back through the Win32 calls. Loader and lookups both pass a null
 * module handle, which is how they meet on the same resources. Further tests edit a loaded menu,
 * turn keys into commands, hand global memory to the clipboard and measure text. The expected IDs,
 * positions and counts follow the script's text.
 */
#include "helpers.h"

#include <cstring>

using namespace ktwtest;

namespace {

// A raw literal, so escapes such as \t and \xE9 reach the loader as typed and it has to decode
// them. Tests address menu items by position as well as by ID, so reordering lines here changes
// their results.
const char* kResources = R"(# resources of a small program
string 1 "Out of memory!"
string 12 "  Date\t\tDevice Name\tMessage"
string 28 "End Activity Logging  "
string 10 "Administrator password for \"%s\":"
string 40 "caf\xE9"
icon LOGO "logo.png"
menu LOGMENU
  popup "&File"
    item 1200 "&Save as...\tCtrl-S"
    separator
    item 1201 "E&xit"
  end
  popup "&Logger"
    item 1214 "&Start Logging" checked
    item 1215 "S&top Logging"
    item 1216 "Set &Preferences..." grayed
  end
end
accelerators LoggerAccel
  key Ctrl+S 1200
  key Shift+Insert 57637
  key Alt+Backspace 57643
  key F1 57669
end
dialog 175 10 20 160 80 caption "System-wide Resource Status" style WS_POPUP|WS_CAPTION font 8 "Helv"
  control 1 BUTTON "OK" 10 60 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 180 STATIC "" 10 10 100 20 hidden
end
)";

class Resources : public CoreTest {};

TEST_F(Resources, TextFormatLoadsStringsMenusAcceleratorsDialogs)
{
    std::string error;
    ASSERT_TRUE(ktw::LoadResourceText(nullptr, kResources, &error)) << error;
    char buf[64];
    // Here the compiler decodes the escapes, so equality shows that the loader decodes its own
    // alike and keeps leading and trailing blanks.
    struct {
        UINT id;
        const char* text;
    } strings[] = {
        { 1, "Out of memory!" }, { 12, "  Date\t\tDevice Name\tMessage" }, { 28, "End Activity Logging  " },
        { 10, "Administrator password for \"%s\":" }, { 40, "caf\xE9" },
    };
    for (const auto& s : strings) {
        EXPECT_EQ(LoadString(nullptr, s.id, buf, sizeof buf), static_cast<int>(std::strlen(s.text)));
        EXPECT_STREQ(buf, s.text);
    }
    EXPECT_EQ(LoadString(nullptr, 99, buf, sizeof buf), 0);
    // Five bytes hold four characters and the terminator, so the text is cut to "Out " and the
    // result counts what was copied.
    char small[5];
    EXPECT_EQ(LoadString(nullptr, 1, small, sizeof small), 4);
    EXPECT_STREQ(small, "Out ");
    EXPECT_TRUE(ktw::FindIcon(nullptr, "logo"));
    EXPECT_NE(LoadIcon(nullptr, "LOGO"), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, "SetupIcon"), nullptr);

    const ktw::DialogTemplate* d = ktw::FindDialog(nullptr, MAKEINTRESOURCE(175));
    ASSERT_NE(d, nullptr);
    // A name of # and digits means the numeric ID, so both spellings find the same template
    // object.
    EXPECT_EQ(d, ktw::FindDialog(nullptr, "#175"));
    EXPECT_EQ(d->caption, "System-wide Resource Status");
    EXPECT_EQ(d->faceName, "Helv");
    ASSERT_EQ(d->items.size(), 2u);
    // The script names only the last two styles; the loader adds WS_CHILD and WS_VISIBLE, and the
    // word hidden on the second control leaves WS_VISIBLE out.
    EXPECT_EQ(d->items[0].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP));
    EXPECT_EQ(d->items[1].style & WS_VISIBLE, 0u);
    EXPECT_EQ(d->items[1].cx, 100);

    auto acc = ktw::AcceleratorEntries(LoadAccelerators(nullptr, "LOGGERACCEL"));
    ASSERT_EQ(acc.size(), 4u);
    EXPECT_EQ(acc[0].key, 'S');
    EXPECT_EQ(acc[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(acc[1].key, VK_INSERT);
    EXPECT_EQ(acc[2].fVirt, FVIRTKEY | FALT);
    EXPECT_EQ(acc[3].key, VK_F1);
}

TEST_F(Resources, ErrorsNameTheLineAndAddNothing)
{
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        { "string 1 \"open", "line 1: unterminated text" },
        { "string x \"t\"", "line 1: string ID \"text\" expected" },
        { "\n\ndialog D 0 0 1 1 style WS_NOSUCH\nend", "line 3: unknown style WS_NOSUCH" },
        { "menu M\n popup \"a\"\n  item 1 \"b\"\n end\n", "line 5: end of menu missing" },
        { "accelerators A\n key Hyper+S 1\nend", "line 2: unknown modifier hyper" },
        { "bogus", "line 1: unknown statement bogus" },
        { "string 1 \"a\\x4\"", "line 1: bad \\x escape" },
    };
    for (const auto& c : cases) {
        std::string error;
        // A valid string goes in front of each text, to show below that a failed load keeps
        // nothing, not even what it read before the error.
        EXPECT_FALSE(ktw::LoadResourceText(nullptr, std::string("string 77 \"kept out\"\n") + c.text, &error));
        std::string want = c.error;
        // The first line of the text above is the extra string.
        int line = std::atoi(want.c_str() + 5) + 1;
        want = "line " + std::to_string(line) + want.substr(want.find(':'));
        EXPECT_EQ(error, want) << c.text;
    }
    char buf[16];
    EXPECT_EQ(LoadString(nullptr, 77, buf, sizeof buf), 0);
}

TEST_F(Resources, MenusAreEditedAtRunTime)
{
    ASSERT_TRUE(ktw::LoadResourceText(nullptr, kResources));
    HMENU menu = LoadMenu(nullptr, "LogMenu");
    ASSERT_NE(menu, nullptr);
    int menuChanges = 0;
    ktw::SetChangeListener(parent, [&](HWND, ktw::Change c) { menuChanges += c == ktw::Change::Menu; });
    SetMenu(parent, menu);
    EXPECT_EQ(menuChanges, 1);
    HMENU logger = GetSubMenu(menu, 1);
    EXPECT_EQ(GetMenuState(menu, 1214, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // SetLoggingState(FALSE): the mark moves to Stop Logging.
    EXPECT_EQ(CheckMenuItem(menu, 1214, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    // The result is the state before the call: the script had 1214 checked and 1215 not.
    EXPECT_EQ(CheckMenuItem(menu, 1215, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(logger, 1, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // An unknown ID gives all ones and raises no change, so SetMenu and the two edits above make
    // the three counted next.
    EXPECT_EQ(CheckMenuItem(menu, 4242, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_EQ(menuChanges, 3); // the window hears of edits in its popups
    EXPECT_EQ(EnableMenuItem(menu, 1216, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 1216, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Remove an item and then the separator at a position, as the console does.
    EXPECT_TRUE(DeleteMenu(menu, 1200, MF_BYCOMMAND));
    // With 1200 gone the separator has moved up to position 0; before that deletion the Save item
    // was there.
    EXPECT_TRUE(DeleteMenu(GetSubMenu(menu, 0), 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 1);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 1201u);
    // By command, the bar's handle is enough to reach an item inside a popup; the new item goes in
    // front of 1201.
    EXPECT_TRUE(InsertMenu(menu, 1201, MF_BYCOMMAND | MF_STRING, 1300, "&New"));
    EXPECT_TRUE(ModifyMenu(menu, 1201, MF_BYCOMMAND | MF_STRING, 1201, "Quit"));
    char text[32];
    GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    GetMenuString(GetSubMenu(menu, 0), 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Quit");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 1300u);
    EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu); // a popup
    // The bar and its two popups count as three menus.
    std::size_t live = ktw::LiveMenuCount();
    DestroyWindow(parent); // its menu goes with it
    EXPECT_EQ(ktw::LiveMenuCount(), live - 3);
}

TEST_F(Resources, AcceleratorsSendCommandsUnlessTheItemIsDisabled)
{
    ASSERT_TRUE(ktw::LoadResourceText(nullptr, kResources));
    HMENU menu = LoadMenu(nullptr, "LOGMENU");
    SetMenu(parent, menu);
    HACCEL acc = LoadAccelerators(nullptr, "LoggerAccel");
    driver.SetPreTranslate([&](MSG& m) { return TranslateAccelerator(parent, acc, &m) != 0; });
    Notes().clear();
    SetFocus(parent);
    driver.Key('S', false, true);
    driver.Key('S'); // without Ctrl: no command
    driver.Key(VK_INSERT, true);
    // Graying the menu item also silences its accelerator, so the second Ctrl+S adds no note.
    // 57637 is on no menu and is sent regardless. The 1 in each note is the code WM_COMMAND
    // carries for an accelerator; a menu choice has 0.
    EnableMenuItem(menu, 1200, MF_BYCOMMAND | MF_GRAYED);
    driver.Key('S', false, true);
    EXPECT_EQ(Notes(), (std::vector<Note> { { 1200, 1 }, { 57637, 1 } }));
}

TEST_F(Resources, ClipboardTextAndRegisteredFormats)
{
    UINT fmt = RegisterClipboardFormat("KTW3UserList");
    EXPECT_GE(fmt, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("ktw3userlist"), fmt);
    char name[32];
    GetClipboardFormatName(fmt, name, sizeof name);
    EXPECT_STREQ(name, "KTW3UserList");
    int changes = 0;
    ktw::SetClipboardObserver([&] { ++changes; });
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(parent));
    EXPECT_FALSE(OpenClipboard(parent));
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GHND, 16);
    std::strcpy(static_cast<char*>(GlobalLock(text)), "a\tb\r\n");
    GlobalUnlock(text);
    // From here the clipboard owns the block, so the test neither frees nor uses it again.
    SetClipboardData(CF_TEXT, text);
    HGLOBAL mine = GlobalAlloc(GHND, 4);
    SetClipboardData(fmt, mine);
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), fmt);
    CloseClipboard();
    // Emptying and setting two formats within one open and close make a single notification.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ktw::ClipboardText(), "a\tb\r\n");
    EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
    EXPECT_EQ(GetClipboardOwner(), parent);
    std::size_t blocks = ktw::GlobalLiveBlocks();
    OpenClipboard(nullptr);
    EmptyClipboard(); // frees what the clipboard held
    CloseClipboard();
    EXPECT_EQ(ktw::GlobalLiveBlocks(), blocks - 2);
    EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(Resources, FixedTextMetrics)
{
    HFONT helv = CreateFont(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    HDC dc = GetDC(parent);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 16); // the system font
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    HGDIOBJ old = SelectObject(dc, helv);
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 8);
    EXPECT_EQ(tm.tmAveCharWidth, 4);
    EXPECT_EQ(LOWORD(GetTextExtent(dc, "K490-001", 8)), 32);
    EXPECT_EQ(HIWORD(GetTextExtent(dc, "K490-001", 8)), 8);
    int tabs[] = { 36, 76, 160 };
    struct {
        const char* text;
        int tabCount;
        WORD width;
    } cases[] = {
        { "ab\tc", 3, 36 + 4 },   // to the first stop
        { "abcdefghij\tc", 3, 76 + 4 }, // past the first stop: the next
        { "a\tb\tc\td\te", 3, 160 + 4 + 4 + 4 }, // past the last stop a tab is one blank
        { "a\tb", 0, 32 + 4 },    // default stops: every 8 average widths
        { "a\tb", 1, 36 + 4 },    // one stop: every 36 pixels
    };
    for (const auto& c : cases) {
        // The third case traced: a ends at 4 and tabs to 36, b ends at 40 and tabs to 76, c ends
        // at 80 and tabs to 160, d ends at 164, the blank makes 168 and e 172.
        EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc, c.text, static_cast<int>(std::strlen(c.text)), c.tabCount, tabs)), c.width)
            << c.text;
    }
    // The old font goes back in first, since a font must not be deleted while a device context has
    // it selected.
    SelectObject(dc, old);
    ReleaseDC(parent, dc);
    DeleteObject(helv);
    EXPECT_EQ(ktw::LiveDcCount(), 0u);
    EXPECT_EQ(GetDialogBaseUnits(), static_cast<LONG>(MAKELONG(8, 16)));
    // 768 / 72 is 10.67 and rounds to 11; -3.5 becomes -4, so halves round away from zero.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(-7, 1, 2), -4);
}

} // namespace
