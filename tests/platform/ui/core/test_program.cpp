// A small program on the window system: a main window of its own class with a menu and
// accelerators, and a dialog from a template with every kind of control, driven through
// the test driver as a person would use it.
#include "helpers.h"

#include <map>

using namespace ktwtest;

namespace {

// The resources of the program. Controls are listed in tab order, and WS_GROUP on 204 and again on
// 206 bounds the radio group to 204 and 205. The code looks names up in another case, such as
// MainMenu for MAINMENU, which works because resource names ignore case.
const char* kProgram = R"(
string 1 "Sample Program"
string 2 "Save settings?"
icon APPICON
menu MAINMENU
  popup "&File"
    item 100 "&Settings...\tCtrl+E"
    item 101 "&Tools..."
    separator
    item 102 "E&xit"
  end
end
accelerators MAINACCEL
  key Ctrl+E 100
end
dialog SETTINGS 20 20 240 180 caption "Settings" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME font 8 "Helv"
  control 200 STATIC "&Name:" 5 5 40 8
  control 201 EDIT "" 50 5 100 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control 202 STATIC "APPICON" 200 5 16 16 style SS_ICON
  control 203 BUTTON "Signal" 5 20 100 50 style BS_GROUPBOX
  control 204 BUTTON "Icon" 10 30 80 10 style BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control 205 BUTTON "Message" 10 42 80 10 style BS_AUTORADIOBUTTON
  control 206 BUTTON "Enabled" 110 20 80 10 style BS_AUTOCHECKBOX|WS_GROUP|WS_TABSTOP
  control 207 LISTBOX "" 5 75 100 60 style LBS_SORT|LBS_NOTIFY|LBS_EXTENDEDSEL|LBS_USETABSTOPS|WS_VSCROLL|WS_BORDER|WS_TABSTOP
  control 208 COMBOBOX "" 110 75 80 60 style CBS_DROPDOWNLIST|CBS_SORT|WS_VSCROLL|WS_TABSTOP
  control 209 COMBOBOX "" 110 95 80 60 style CBS_DROPDOWN|WS_VSCROLL|WS_TABSTOP
  control 210 SCROLLBAR "" 5 140 100 10 style SBS_HORZ
  control 211 STATIC "" 110 140 120 8
  control 1 BUTTON "OK" 50 160 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 100 160 40 14 style BS_PUSHBUTTON|WS_TABSTOP
end
)";

// What the dialog hands back. All fields but edits are filled only when OK is confirmed with Yes.
struct Settings {
    std::string name;
    // 1 when radio button 204 is checked, 2 for 205, 0 for neither.
    int signal = 0;
    bool enabled = false;
    std::vector<std::string> devices;
    std::string kind;
    std::string modem;
    int level = 0;
    // Counts EN_CHANGE notices while the dialog runs, whether or not it is confirmed later.
    int edits = 0;
};

// The window procedures are plain functions, so they share their state with the tests through
// globals.
Settings g_settings;
HINSTANCE g_inst = nullptr;
// Set only when the modal dialog has ended, so 0 means that it has not run to its end.
INT_PTR g_result = 0;

// Serves the modal and the modeless dialog alike. TRUE marks a message as handled, and FALSE
// leaves it to the dialog's default handling.
BOOL SettingsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Keeps the creation parameter with the dialog; it is 42 when the dialog is opened from
        // the menu command 100.
        SetWindowLongPtr(dlg, DWL_USER, lParam);
        // Typing "Gateway-7 and more" therefore leaves "Gateway-", the first 8 characters.
        SendDlgItemMessage(dlg, 201, EM_LIMITTEXT, 8, 0);
        // Added out of order on purpose of the sorted list, which ignores case: the rows become
        // router a, Router B, Router C.
        for (const char* d : { "Router C", "router a", "Router B" }) {
            SendDlgItemMessage(dlg, 207, LB_ADDSTRING, 0, Str(d));
        }
        for (const char* k : { "K490-002", "K490-001" }) {
            SendDlgItemMessage(dlg, 208, CB_ADDSTRING, 0, Str(k));
        }
        // The box is sorted, so row 0 is K490-001 although it was added second.
        SendDlgItemMessage(dlg, 208, CB_SETCURSEL, 0, 0);
        SendDlgItemMessage(dlg, 209, CB_ADDSTRING, 0, Str("Hayes"));
        CheckRadioButton(dlg, 204, 205, 204);
        SetScrollRange(GetDlgItem(dlg, 210), SB_CTL, 0, 10, FALSE);
        // OK stays disabled until a row of the list is selected; the LBN_SELCHANGE case below
        // switches it.
        EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
        g_settings.edits = 0;
        // TRUE lets the dialog give the focus to its first tab stop, the edit field.
        return TRUE;
    case WM_HSCROLL: {
        // A scroll bar that is a control sends its own handle in lParam, and its position is read
        // with SB_CTL.
        HWND bar = reinterpret_cast<HWND>(lParam);
        int pos = GetScrollPos(bar, SB_CTL);
        if (LOWORD(wParam) == SB_LINERIGHT) {
            ++pos;
        } else if (LOWORD(wParam) == SB_THUMBPOSITION) {
            pos = static_cast<SHORT>(HIWORD(wParam));
        }
        SetScrollPos(bar, SB_CTL, pos, TRUE);
        // Reads the position back instead of using pos, so the label shows what the bar accepted
        // within its range of 0 to 10.
        SetDlgItemInt(dlg, 211, static_cast<UINT>(GetScrollPos(bar, SB_CTL)), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 201:
            if (HIWORD(wParam) == EN_CHANGE) {
                ++g_settings.edits;
            }
            return TRUE;
        case 207:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                // Runs on each change of selection, so clearing the last selected row disables OK
                // again.
                EnableWindow(GetDlgItem(dlg, IDOK), SendDlgItemMessage(dlg, 207, LB_GETSELCOUNT, 0, 0) > 0);
            }
            return TRUE;
        case 208:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                char kind[32];
                GetDlgItemText(dlg, 208, kind, sizeof kind);
                SetDlgItemText(dlg, 211, kind);
            }
            return TRUE;
        case IDOK: {
            char buf[64];
            // Any answer but Yes leaves the dialog open and the stored settings as they were.
            if (MessageBox(dlg, "Save settings?", "Settings", MB_YESNO | MB_ICONQUESTION) != IDYES) {
                return TRUE;
            }
            Settings& s = g_settings;
            GetDlgItemText(dlg, 201, buf, sizeof buf);
            s.name = buf;
            s.signal = IsDlgButtonChecked(dlg, 204) ? 1 : IsDlgButtonChecked(dlg, 205) ? 2 : 0;
            s.enabled = IsDlgButtonChecked(dlg, 206) == BST_CHECKED;
            int rows[8];
            // Returns how many row numbers were written, at most the 8 that fit, in ascending
            // order. An error would be negative and the loop would not run.
            auto n = SendDlgItemMessage(dlg, 207, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(rows));
            s.devices.clear();
            for (LRESULT i = 0; i < n; ++i) {
                SendDlgItemMessage(dlg, 207, LB_GETTEXT, static_cast<WPARAM>(rows[i]), reinterpret_cast<LPARAM>(buf));
                s.devices.push_back(buf);
            }
            GetDlgItemText(dlg, 208, buf, sizeof buf);
            s.kind = buf;
            // This combo box has an edit field, so its text need not be one of the listed rows.
            GetDlgItemText(dlg, 209, buf, sizeof buf);
            s.modem = buf;
            s.level = GetScrollPos(GetDlgItem(dlg, 210), SB_CTL);
            // Comes after the controls are read; the value given here is what DialogBoxParam
            // returns.
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// While this is set, menu command 101 opens no second dialog.
HWND g_tools = nullptr;

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == 100) {
            // Does not return until the dialog has ended. The dialog runs its own message loop,
            // with the main window disabled.
            g_result = DialogBoxParam(g_inst, "Settings", hwnd, SettingsProc, 42);
        } else if (LOWORD(wParam) == 101 && !g_tools) {
            // Returns at once, and the template has no WS_VISIBLE, so the dialog must be shown
            // separately.
            g_tools = CreateDialog(g_inst, "SETTINGS", hwnd, SettingsProc);
            ShowWindow(g_tools, SW_SHOW);
        } else if (LOWORD(wParam) == 102) {
            DestroyWindow(hwnd);
        }
        return 0;
    // The code 3 is carried by the quit message and checked by the test that closes the window.
    case WM_DESTROY: PostQuitMessage(3); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

class Program : public CoreTest {
protected:
    void SetUp() override
    {
        g_inst = ktw::CreateModule("sample");
        std::string error;
        // Must come before the icon, menu, string and accelerator lookups, which all find their
        // data in this module.
        ASSERT_TRUE(ktw::LoadResourceText(g_inst, kProgram, &error)) << error;
        WNDCLASS wc {};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = g_inst;
        wc.hIcon = LoadIcon(g_inst, "APPICON");
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszMenuName = "MainMenu";
        wc.lpszClassName = "Sample:Main";
        ASSERT_TRUE(RegisterClass(&wc));
        char title[32];
        LoadString(g_inst, 1, title, sizeof title);
        main = CreateWindow("Sample:Main", title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                            nullptr, g_inst, nullptr);
        ASSERT_NE(main, nullptr);
        ShowWindow(main, SW_SHOWNORMAL);
        accel = LoadAccelerators(g_inst, "MainAccel");
        // The globals outlive a single test, so each test starts by clearing them.
        g_settings = Settings {};
        g_result = 0;
        g_tools = nullptr;
    }
    HWND main = nullptr;
    HACCEL accel = nullptr;
};

TEST_F(Program, ModalDialogWithEveryControlKind)
{
    EXPECT_EQ(FindWindow("sample:main", nullptr), main);
    EXPECT_EQ(Text(main), "Sample Program");
    ASSERT_NE(GetMenu(main), nullptr);

    std::map<ktw::Change, int> changes;
    // Installed after the main window was created, so only the dialog and its controls are
    // counted.
    ktw::SetGlobalChangeListener([&](HWND, ktw::Change c) { ++changes[c]; });
    std::vector<ktw::Change> listChanges;

    // Queued before the dialog exists. The actions run later, inside its message loop, which is
    // why each one asks the driver for the active dialog or its controls.
    driver.Then([&] {
        HWND dlg = driver.Active();
        ASSERT_TRUE(ktw::IsDialogWindow(dlg));
        EXPECT_EQ(Text(dlg), "Settings");
        EXPECT_EQ(GetWindowLongPtr(dlg, DWL_USER), 42);
        EXPECT_FALSE(IsWindowEnabled(main));
        EXPECT_EQ(GetFocus(), driver.Control(201)); // the first tab stop
        // Dialog units through the dialog's font (Helv 8 pt: 11 pixels high, 6 wide).
        RECT r { 0, 0, 4, 8 };
        // A horizontal unit is a quarter of the character width and a vertical one an eighth of
        // the height: 4 * 6 / 4 = 6 and 8 * 11 / 8 = 11. The edit field is 100 units wide, hence
        // 150 pixels.
        MapDialogRect(dlg, &r);
        EXPECT_EQ(r.right, 6);
        EXPECT_EQ(r.bottom, 11);
        RECT er;
        GetWindowRect(driver.Control(201), &er);
        EXPECT_EQ(er.right - er.left, 150);
        EXPECT_NE(SendDlgItemMessage(dlg, 202, STM_GETICON, 0, 0), 0);
        // The list exists only while the dialog does, so its listener is set from inside the
        // script.
        ktw::SetChangeListener(driver.Control(207), [&](HWND, ktw::Change c) { listChanges.push_back(c); });
    });
    driver.Then([&] { driver.Type(201, "Gateway-7 and more"); });
    driver.Then([&] { driver.Click(205); });
    driver.Then([&] { driver.Click(206); });
    driver.Then([&] {
        EXPECT_FALSE(IsWindowEnabled(driver.Control(IDOK)));
        // Row 0, then rows 0 to 2, then row 1 taken out leaves rows 0 and 2, the two devices
        // expected at the end.
        driver.SelectRow(207, 0);
        driver.SelectRow(207, 2, true); // shift: rows 0 to 2
        EXPECT_TRUE(IsWindowEnabled(driver.Control(IDOK)));
        driver.SelectRow(207, 1, false, true); // ctrl: row 1 out again
    });
    driver.Then([&] { driver.SelectComboRow(208, 1); });
    driver.Then([&] {
        EXPECT_EQ(Text(driver.Control(211)), "K490-002");
        driver.SetText(209, "US Robotics");
        driver.Scroll(210, SB_LINERIGHT);
        // A thumb position is absolute, so the bar goes to 7 whatever the step before it did.
        driver.Scroll(210, SB_THUMBPOSITION, 7);
        EXPECT_EQ(Text(driver.Control(211)), "7");
    });
    driver.ExpectBox("Save settings?", IDNO, "Settings");
    // Return presses the default button, OK, so it raises the same question as the click further
    // down.
    driver.Then([&] { driver.Key(VK_RETURN); });   // No: the dialog stays
    driver.ExpectBox("Save settings?", IDYES, "Settings");
    driver.Then([&] { driver.Click(IDOK); });

    // Stands in for the accelerator call of a program's message loop; without it Ctrl+E would not
    // become command 100.
    driver.SetPreTranslate([&](MSG& m) { return TranslateAccelerator(main, accel, &m) != 0; });
    SetFocus(main);
    driver.Key('E', false, true); // Ctrl+E opens the dialog; the script runs inside its loop

    EXPECT_EQ(g_result, IDOK);
    // Zero shows that the whole script ran, and with it the checks inside the actions.
    EXPECT_EQ(driver.PendingActions(), 0u);
    const Settings& s = g_settings;
    EXPECT_EQ(s.name, "Gateway-");
    // One change for each of the 8 characters accepted; the refused ones send none.
    EXPECT_EQ(s.edits, 8);
    EXPECT_EQ(s.signal, 2);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.devices, (std::vector<std::string> { "router a", "Router C" }));
    EXPECT_EQ(s.kind, "K490-002");
    EXPECT_EQ(s.modem, "US Robotics");
    EXPECT_EQ(s.level, 7);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
    // 14 controls and the dialog were created and destroyed; the list told of its changes.
    EXPECT_EQ(changes[ktw::Change::Created], 15);
    EXPECT_EQ(changes[ktw::Change::Destroyed], 15);
    EXPECT_NE(std::count(listChanges.begin(), listChanges.end(), ktw::Change::Selection), 0);
    EXPECT_NE(std::count(listChanges.begin(), listChanges.end(), ktw::Change::Destroyed), 0);
    EXPECT_EQ(driver.Transcript().size(), 2u);
}

TEST_F(Program, KeyboardInTheDialog)
{
    driver.Then([&] {
        std::vector<int> order;
        for (int i = 0; i < 8; ++i) {
            // Notes the focus before each Tab. The eighth entry is the edit field again, and the
            // last Tab moves on to 204.
            order.push_back(GetDlgCtrlID(GetFocus()));
            driver.Key(VK_TAB);
        }
        // OK is disabled, so Tab passes over it; the group of radios is one stop.
        EXPECT_EQ(order, (std::vector<int> { 201, 204, 206, 207, 208, 209, 2, 201 }));
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 204);
        driver.Key(VK_DOWN); // arrows move within the radio group and check
        EXPECT_EQ(IsDlgButtonChecked(driver.Active(), 205), static_cast<UINT>(BST_CHECKED));
        // Only 204 of the two radio buttons has WS_TABSTOP, so going back from 205 stops there
        // first.
        driver.Key(VK_TAB, true); // back to the previous tab stop
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 204);
        driver.Key(VK_TAB, true);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 201);
    });
    // The script must close the dialog, since DialogBox returns only after that.
    driver.Then([&] { driver.Key(VK_ESCAPE); });
    EXPECT_EQ(DialogBox(g_inst, "SETTINGS", main, SettingsProc), IDCANCEL);
}

TEST_F(Program, ModelessDialogBesideTheMainWindow)
{
    driver.Command(main, 101);
    ASSERT_NE(g_tools, nullptr);
    EXPECT_TRUE(IsWindowVisible(g_tools));
    EXPECT_TRUE(IsWindowEnabled(main)); // modeless: the owner stays usable
    EXPECT_EQ(driver.Active(), g_tools);
    driver.Type(201, "abc");
    EXPECT_EQ(Text(driver.Control(201)), "abc");
    driver.Key(VK_ESCAPE); // through IsDialogMessage of the active dialog
    // Ending a modeless dialog only hides it; the window remains until it is destroyed below.
    EXPECT_TRUE(ktw::DialogEnded(g_tools));
    EXPECT_FALSE(IsWindowVisible(g_tools));
    DestroyWindow(g_tools);
    // The system menu's Close ends the program.
    driver.Close(main);
    EXPECT_FALSE(IsWindow(main));
    // Lets the loop reach the quit message that WM_DESTROY posted.
    driver.Drain();
    EXPECT_TRUE(driver.QuitPosted());
    EXPECT_EQ(driver.QuitCode(), 3);
}

TEST_F(Program, DisabledMenuCommandsAreRefused)
{
    EnableMenuItem(GetMenu(main), 100, MF_BYCOMMAND | MF_GRAYED);
    // The driver reports a command that is greyed as a failure, and that one report is what the
    // test counts.
    expectFailures = true;
    EXPECT_FALSE(driver.Command(main, 100));
    EXPECT_EQ(failures.size(), 1u);
    expectFailures = false;
    // Still 0, so the refused command never reached the dialog call in MainProc.
    EXPECT_EQ(g_result, 0);
}

} // namespace
