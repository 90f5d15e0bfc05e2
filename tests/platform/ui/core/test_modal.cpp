/*
 * Plays message boxes and the file, print and colour dialogs without a user. A test queues the
 * answers on the driver first, then makes the ordinary API call, which takes the next answer and
 * returns as if someone had clicked. Results are checked in the return value, in the caller's
 * record and in the driver's transcript, which keeps the requests in the order they came. Answers
 * are taken in the order they were queued, so the Expect calls must match the order of the
 * dialogs.
 */
#include "helpers.h"

#include <cstring>

using namespace ktwtest;

namespace {

class Modal : public CoreTest {};

TEST_F(Modal, MessageBoxesFollowTheScriptAndLeaveATranscript)
{
    // The fifth row passes a null caption, and the transcript below shows that box under the title
    // "Error".
    struct {
        const char* text;
        const char* caption;
        UINT style;
        int answer;
    } boxes[] = {
        { "Are you sure you want to cancel Setup?", "Vorn K490 Management Facility Setup", MB_YESNO | MB_ICONQUESTION, IDYES },
        { "Error writing 'x.txt'!", "Error", MB_OK | MB_ICONEXCLAMATION, IDOK },
        { "Save changes before exiting?", "K490 Activity Logger Preferences", MB_YESNOCANCEL, IDCANCEL },
        { "Unable to read source file.  Deal with it later.", "readme.wri", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL, IDOK },
        { "Cannot load SPREAD20.VBX", nullptr, MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2, IDCANCEL },
        { "Abort?", "Assert", MB_ABORTRETRYIGNORE, IDRETRY },
    };
    // Every answer is queued before the first box opens, because each MessageBox call returns its
    // answer at once.
    for (const auto& b : boxes) {
        driver.ExpectBox(b.text, b.answer, b.caption ? b.caption : "");
    }
    for (const auto& b : boxes) {
        EXPECT_EQ(MessageBox(parent, b.text, b.caption, b.style), b.answer) << b.text;
    }
    EXPECT_EQ(driver.TranscriptText(),
              "MessageBox \"Vorn K490 Management Facility Setup\" \"Are you sure you want to cancel Setup?\" [Yes|No] Question -> Yes\n"
              "MessageBox \"Error\" \"Error writing 'x.txt'!\" [OK] Exclamation -> OK\n"
              "MessageBox \"K490 Activity Logger Preferences\" \"Save changes before exiting?\" [Yes|No|Cancel] -> Cancel\n"
              "MessageBox \"readme.wri\" \"Unable to read source file.  Deal with it later.\" [OK] Exclamation -> OK\n"
              "MessageBox \"Error\" \"Cannot load SPREAD20.VBX\" [OK|Cancel] Stop -> Cancel\n"
              "MessageBox \"Assert\" \"Abort?\" [Abort|Retry|Ignore] -> Retry\n");
    // The transcript line shows neither default button nor modality, so both are read from the
    // request. MB_DEFBUTTON2 on an OK and Cancel box makes Cancel the default.
    EXPECT_EQ(driver.Transcript()[4].request.defaultButton, IDCANCEL);
    EXPECT_EQ(driver.Transcript()[3].request.style & MB_MODEMASK, static_cast<UINT>(MB_TASKMODAL));
    EXPECT_EQ(driver.Transcript()[0].request.owner, parent);
}

TEST_F(Modal, BoxesThatWereNotExpectedFailTheTest)
{
    // The driver's complaints are the subject here, so they are collected in failures and compared
    // at the end.
    expectFailures = true;
    EXPECT_EQ(MessageBox(parent, "Surprise", "X", MB_YESNO), IDNO); // refused
    // Each queued answer is wrong in another way: the text differs, then the answer is not among
    // the buttons, then the expectation is for a file dialog.
    driver.ExpectBox("other text", IDOK);
    EXPECT_EQ(MessageBox(parent, "Surprise", "X", MB_OKCANCEL), IDCANCEL);
    driver.ExpectBox("Surprise", IDYES);
    EXPECT_EQ(MessageBox(parent, "Surprise", "X", MB_OK), IDOK); // Yes is no button of it
    driver.ExpectOpen("C:\\A.TXT");
    EXPECT_EQ(MessageBox(parent, "Surprise", "X", MB_OK), IDOK);
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0], "unexpected MessageBox \"X\": \"Surprise\"");
    // Refused boxes are recorded too, one entry for each of the four calls.
    EXPECT_EQ(driver.Transcript().size(), 4u);
}

TEST_F(Modal, OwnerIsDisabledWhileABoxIsOpen)
{
    struct Probe : ktw::ModalService {
        HWND owner;
        // Starts as true so that the check after the box also proves that Ask ran; if it were not
        // called, the value would stay true and the test would fail.
        bool ownerEnabled = true;
        ktw::ModalAnswer Ask(const ktw::ModalRequest&) override
        {
            ownerEnabled = IsWindowEnabled(owner);
            return {};
        }
    } probe;
    probe.owner = parent;
    // The box is given a child window as its owner, yet the window that must be disabled is the
    // parent above it.
    HWND child = CreateWindow("BUTTON", "", WS_CHILD, 0, 0, 1, 1, parent, nullptr, nullptr, nullptr);
    ktw::SetModalService(&probe);
    MessageBox(child, "t", "c", MB_OK);
    // The probe is a local object, so it is taken out of service before the test ends.
    ktw::SetModalService(nullptr);
    EXPECT_FALSE(probe.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(parent));
    // Without a service a box answers its default button.
    EXPECT_EQ(MessageBox(nullptr, "no service", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    ktw::SetModalService(nullptr);
}

TEST_F(Modal, FileDialogsFillTheirRecord)
{
    // Name and pattern each end in a null, and the literal's own terminator adds the second null
    // that closes the list.
    char filter[] = "Text Files(*.TXT)\0*.TXT\0";
    char file[128] = "";
    char title[32] = "";
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = parent;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrTitle = "Save As";
    ofn.lpstrDefExt = "TXT";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_HIDEREADONLY;
    driver.ExpectSave("C:\\LOGS\\TRAPS");
    driver.ExpectSave("");
    driver.ExpectOpen("C:\\LOGS\\OLD.TXT");
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(file, "C:\\LOGS\\TRAPS.TXT"); // the default extension added
    EXPECT_STREQ(title, "TRAPS.TXT");
    // Offsets count from zero in C:\LOGS\TRAPS.TXT: the name starts at 8, after the last
    // backslash, and the extension at 14, after the dot.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 14);
    EXPECT_FALSE(GetSaveFileName(&ofn));
    // Zero tells a cancelled dialog from one that failed.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ofn.lpstrTitle = nullptr;
    // The scripted path has 15 characters and needs 16 with its null, so 8 cannot hold it.
    ofn.nMaxFile = 8; // too small
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    const auto& t = driver.Transcript();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].request.text, "Text Files(*.TXT)|*.TXT");
    EXPECT_EQ(t[0].request.style & OFN_OVERWRITEPROMPT, static_cast<DWORD>(OFN_OVERWRITEPROMPT));
    EXPECT_EQ(t[2].request.title, "Open");
    EXPECT_EQ(driver.TranscriptText(),
              "Save \"Save As\" \"Text Files(*.TXT)|*.TXT\" -> C:\\LOGS\\TRAPS\n"
              "Save \"Save As\" \"Text Files(*.TXT)|*.TXT\" -> Cancel\n"
              "Open \"Open\" \"Text Files(*.TXT)|*.TXT\" -> C:\\LOGS\\OLD.TXT\n");
}

TEST_F(Modal, PrintAndColour)
{
    PRINTDLG pd {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = parent;
    pd.Flags = PD_RETURNDC;
    driver.ExpectPrint(true, 2);
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(pd.nCopies, 2);
    EXPECT_NE(pd.hDC, nullptr);
    DeleteDC(pd.hDC);
    CHOOSECOLOR cc {};
    cc.lStructSize = sizeof cc;
    driver.ExpectColor(true, RGB(255, 0, 0));
    driver.ExpectColor(false);
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
    EXPECT_FALSE(ChooseColor(&cc));
    // No colour answer is left in the queue; the wrong size alone makes the call fail.
    cc.lStructSize = 3;
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

} // namespace
