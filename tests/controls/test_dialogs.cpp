// The selection dialogs and the status dialog, driven headless.
#include "controls/resources.h"
#include "controls/selectiondialogs.h"
#include "controls/statusdialog.h"
#include "platform/ui/core/testdriver.h"
#include "tests/support/classwindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the selection dialogs and the status dialog from scripted steps and checks what they
// report. DoModal blocks, so a test queues its clicks with driver.Then first and reads the results
// from the dialog object after DoModal returns. The status dialog is modeless: its tests call it
// directly and use a second window, whose procedure counts messages into the fixture, to see how
// far each call pumps the queue. A complaint from the driver becomes a test failure.
class Chooser : public CMultiSelectionListDialog {
public:
    Chooser(std::vector<LPCSTR> items, UINT templateId)
        : CMultiSelectionListDialog("Choose", "Pick one:", nullptr, templateId), m_Items(std::move(items))
    {
    }
    void FillListBox() override
    {
        for (LPCSTR item : m_Items) {
            m_List.AddString(item);
        }
    }

private:
    // Holds pointers and not copies, so the texts must outlive the dialog; the tests pass string
    // literals.
    std::vector<LPCSTR> m_Items;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadSharedWindowResources()); }
    ktw::TestDriver driver { [](const std::string& m) { ADD_FAILURE() << m; } };
};

TEST_F(DialogTest, OKStaysOffForAnEmptyList)
{
    Chooser dialog({}, IDD_SELECTION_LIST);
    // The step runs inside DoModal, the only time at which the dialog's controls exist to be
    // asked.
    driver.Then([&] {
        EXPECT_FALSE(IsWindowEnabled(driver.Control(IDOK)));
        char title[64] = "";
        GetWindowText(driver.Active(), title, sizeof title);
        EXPECT_STREQ(title, "Choose");
        driver.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // After Cancel the index is -1, which stands for no choice.
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
}

TEST_F(DialogTest, ADoubleClickActsAsOK)
{
    Chooser dialog({ "Port 1", "Port 2", "Port 3" }, IDD_SELECTION_LIST);
    driver.Then([&] {
        EXPECT_FALSE(IsWindowEnabled(driver.Control(IDOK))); // no selection yet
        driver.SelectRow(2680, 0);
        EXPECT_TRUE(IsWindowEnabled(driver.Control(IDOK)));
        // Row 0 is selected at this point, so the result 1 below shows that the double click moves
        // the selection as well as closing the dialog.
        driver.DoubleClickRow(2680, 1);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSelectedIndex(), 1);
    EXPECT_EQ(dialog.GetSelectedText(), CString("Port 2"));
}

TEST_F(DialogTest, MultipleSelectionGivesIndicesAndTextsAndASecondUseReplacesThem)
{
    // The box sorts the texts, so the rows are Zone A at 0, Zone B at 1 and Zone C at 2, whatever
    // order they were added in.
    Chooser dialog({ "Zone C", "Zone A", "Zone B" }, IDD_MULTI_SELECTION_LIST); // sorted list
    driver.Then([&] {
        driver.SelectRow(4008, 0);
        // The last argument adds row 2 to the selection instead of replacing row 0, which gives
        // the count of two below.
        driver.SelectRow(4008, 2, false, true);
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(dialog.GetSelCount(), 2);
    int indices[2] = { -1, -1 };
    // The second argument is the room in the buffer: with two rows selected and room for one, only
    // index 0 is written and the second slot keeps its -1.
    EXPECT_EQ(dialog.GetSelIndices(indices, 1), 1);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], -1);
    // A null buffer gives 0, whatever size is claimed for it.
    EXPECT_EQ(dialog.GetSelIndices(nullptr, 2), 0);
    ASSERT_NE(dialog.GetSelTexts(), nullptr);
    EXPECT_EQ(dialog.GetSelTexts()[0], CString("Zone A"));
    EXPECT_EQ(dialog.GetSelTexts()[1], CString("Zone C"));

    // The same dialog object runs again. Only Zone B may be left afterwards, so the results of the
    // first run have to be cleared and not added to.
    driver.Then([&] {
        driver.SelectRow(4008, 1);
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(dialog.GetSelCount(), 1);
    EXPECT_EQ(dialog.GetSelTexts()[0], CString("Zone B"));
}

TEST_F(DialogTest, MultipleFormOnASingleSelectionListReportsNoChoice)
{
    // A multiple-selection class on the single-selection template: OK still works, but the
    // multiple results stay empty and null.
    Chooser dialog({ "one" }, IDD_SELECTION_LIST);
    driver.Then([&] {
        driver.SelectRow(2680, 0);
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSelCount(), 0);
    EXPECT_EQ(dialog.GetSelTexts(), nullptr);
    EXPECT_EQ(dialog.GetSelectedIndex(), 0); // the single choice is still read
}

// Counts what reaches it, so a test sees how many messages a pump let through.
LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 7) {
        // The window's user data must already point to an int when this message arrives; SetUp
        // stores the address of seen there before a test posts anything.
        ++*reinterpret_cast<int*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class StatusTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base loads the shared resources that the status dialog is created from.
        DialogTest::SetUp();
        counter = ktwtest::CreateClassWindow({ .className = "Counting", .proc = CountingProc, .style = WS_OVERLAPPED });
        SetWindowLongPtr(counter, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
    }
    HWND Meter() { return GetDlgItem(status->m_hWnd, 142); }
    void Open(BOOL cancelAllowed)
    {
        status = new CStatusDialog(nullptr, "Sending the user list", 5, cancelAllowed);
        ASSERT_TRUE(IsWindow(status->m_hWnd));
        // Clears what opening the dialog left in the queue, so that the tests pump only messages
        // they posted themselves.
        driver.Drain();
    }
    void TearDown() override
    {
        if (status && IsWindow(status->m_hWnd)) {
            status->DestroyWindow(); // deletes the object
        }
    }
    HWND counter = nullptr;
    int seen = 0;
    CStatusDialog* status = nullptr;
};

TEST_F(StatusTest, PositionReadsBackAfterStepIt)
{
    Open(TRUE);
    status->StepIt();
    status->StepIt();
    // Two single steps from the start read back as position 2.
    EXPECT_EQ(SendMessage(Meter(), 0x0FCB, 0, 0), 2);
    status->SetRange(20); // back to 0
    EXPECT_EQ(SendMessage(Meter(), 0x0FCB, 0, 0), 0);
    status->SetPosition(15);
    EXPECT_EQ(SendMessage(Meter(), 0x0FCB, 0, 0), 15);
    char text[64] = "";
    GetDlgItemText(status->m_hWnd, 143, text, sizeof text);
    EXPECT_STREQ(text, "Sending the user list");
    EXPECT_TRUE(GetWindowLongPtr(status->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(StatusTest, OneMessagePerPump)
{
    Open(TRUE);
    // Three waiting messages go through one at a time: the first by PumpMessage, the second by
    // SetText, which pumps once itself, and the third by the next PumpMessage, which returns 0
    // because the queue is then empty.
    for (int i = 0; i < 3; ++i) {
        PostMessage(counter, WM_USER + 7, 0, 0);
    }
    status->PumpMessage();
    EXPECT_EQ(seen, 1);
    status->SetText("Step two");
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(status->PumpMessage(), 0); // the last one
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(status->PumpMessage(), 0); // nothing waits
}

TEST_F(StatusTest, APostedCancelClickOrEnterCancelsOnlyWhileAllowed)
{
    // In each row the expected result equals allowed, whether the cancel comes from a click or
    // from Enter.
    struct {
        BOOL allowed;
        bool enter;
        BOOL cancelled;
    } table[] = { { TRUE, false, TRUE }, { FALSE, false, FALSE }, { TRUE, true, TRUE }, { FALSE, true, FALSE } };
    for (auto& t : table) {
        Open(t.allowed);
        if (t.enter) {
            // The key goes to the counting window and not to the dialog, so it can only cancel if
            // the dialog's own pump looks at messages for other windows.
            PostMessage(counter, WM_CHAR, 13, 0); // Enter anywhere in the program
        } else {
            driver.PostClick(IDCANCEL);
        }
        BOOL cancelled = FALSE;
        for (int i = 0; i < 3; ++i) {
            // Nothing else pumps the posted message here. Only the last value is kept, so a cancel
            // noticed in an earlier call must still hold in the third.
            cancelled = status->IsCanceled();
        }
        EXPECT_EQ(cancelled, t.cancelled) << t.allowed << t.enter;
        status->DestroyWindow();
        // The object went with its window, so the pointer is cleared to keep TearDown from
        // touching it.
        status = nullptr;
    }
}

TEST_F(StatusTest, AQuitPostedMeanwhileStillEndsTheProgram)
{
    Open(TRUE);
    PostQuitMessage(3);
    status->StepIt();
    EXPECT_FALSE(status->IsCanceled());
    MSG msg;
    // GetMessage returns FALSE only for a quit message. Had StepIt or IsCanceled swallowed the
    // quit, this call would find none; the exit code 3 must survive as well.
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

} // namespace
