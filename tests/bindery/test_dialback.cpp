// Dial-back numbers: a double click on a dial-in member opens its dial-back dialog, and what
// the dialog ends with is written to, or deleted from, the member's KORVA_DIALBACK property.
#include "editor.h"

namespace {

using bindertest::EditorTest;
using bindertest::Lines;

// JOE has a number; ANN, also a dial-in member, has none.
const std::string kDialBackStore = std::string(bindertest::kStore) + "member add FS1 K490_DIALIN ANN\n";
// A number shows in the list as two lines, its value and the property that holds it. Deleting the
// number loses both; changing it replaces the first and leaves the second.
const Lines kJoesNumber = {"FS1 dialback JOE 5551234", "FS1 property 1 JOE KORVA_DIALBACK item flags 0x00 security 0x31"};

// Drives the dial-back dialog from inside the open editor. A test seeds a store and starts the
// network, opens the editor, and calls DoubleClick, which records the dialog's opening state and
// then lets the test's own step act on it. The outcome is read from the store after the editor
// closes, with Since for listed lines or Sql for raw bytes.
class DialBackTest : public EditorTest {
protected:
    // What the dial-back dialog showed when it opened.
    struct Opened {
        std::string caption;
        bool yes = false;
        bool no = false;
        // True when both the edit and its label are enabled; either one disabled makes it false.
        bool numberEnabled = false;
        std::string number;
        int width = 0;
    };

    // Double-clicks member in the open editor and, in the dialog that opens, runs act.
    Opened DoubleClick(const std::string& member, const std::function<void()>& act)
    {
        Opened o;
        // Queued before the double click, because the dialog runs inside that call and the step
        // has to be waiting when it opens. Capturing o by reference works since this function is
        // still on the stack then.
        driver.Then([&, act] {
            const HWND d = driver.Active();
            o.caption = bindertest::WindowText(d);
            o.yes = IsDlgButtonChecked(d, IDC_DIALBACK_YES) != 0;
            o.no = IsDlgButtonChecked(d, IDC_DIALBACK_NO) != 0;
            o.numberEnabled = IsWindowEnabled(GetDlgItem(d, IDC_DIALBACK_NUMBER)) &&
                              IsWindowEnabled(GetDlgItem(d, IDC_DIALBACK_LABEL));
            o.number = bindertest::WindowText(GetDlgItem(d, IDC_DIALBACK_NUMBER));
            RECT r{};
            GetWindowRect(d, &r);
            o.width = r.right - r.left;
            // Runs after every field is read, so Opened keeps the state at opening whatever act
            // changes. The act passed in must end the dialog, with OK or Cancel.
            act();
        });
        // The search from -1 begins at the top of the list and matches the whole text, so a longer
        // name starting with the member's is not taken.
        const int row = static_cast<int>(SendMessage(driver.Control(IDC_BINDERY_MEMBERS), LB_FINDSTRINGEXACT,
                                                     static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(member.c_str())));
        EXPECT_TRUE(driver.DoubleClickRow(IDC_BINDERY_MEMBERS, row));
        // A step still queued means that it never ran, and it would otherwise fire in some later
        // dialog.
        EXPECT_EQ(driver.PendingActions(), 0u) << "no dial-back dialog opened";
        return o;
    }
};

TEST_F(DialBackTest, TheDialogShowsTheMembersNumber)
{
    Start(kDialBackStore);
    Open([&] {
        const Opened joe = DoubleClick("JOE", [&] { driver.Click(IDCANCEL); });
        EXPECT_EQ(joe.caption, "JOE - Dial-Back");
        EXPECT_TRUE(joe.yes);
        EXPECT_FALSE(joe.no);
        EXPECT_TRUE(joe.numberEnabled);
        EXPECT_EQ(joe.number, "5551234");
        // The members are deselected afterwards.
        EXPECT_EQ(SendMessage(driver.Control(IDC_BINDERY_MEMBERS), LB_GETSELCOUNT, 0, 0), 0);
        // Remove depends on a selection among the members, so it goes off together with it.
        EXPECT_FALSE(View().remove);
        // Without a number the dialog opens on No, with the edit empty and disabled.
        const Opened ann = DoubleClick("ANN", [&] { driver.Click(IDCANCEL); });
        EXPECT_FALSE(ann.yes);
        EXPECT_TRUE(ann.no);
        EXPECT_FALSE(ann.numberEnabled);
        EXPECT_EQ(ann.number, "");
    });
}

TEST_F(DialBackTest, WhatTheDialogEndsWithIsWrittenOrDeleted)
{
    // The two lists hold whole lines of the store's listing. A changed number is one line added
    // and one removed, while a deleted number is two removed, as in kJoesNumber.
    const struct {
        const char* name;
        const char* member;
        std::function<void(ktw::TestDriver&)> act;
        Lines added;
        Lines removed;
    } cases[] = {
        {"a new number", "JOE",
         [](ktw::TestDriver& d) {
             d.SetText(IDC_DIALBACK_NUMBER, "9,5559999");
             d.Click(IDOK);
         },
         {"FS1 dialback JOE 9,5559999"}, {"FS1 dialback JOE 5551234"}},
        {"Yes with no number", "JOE",
         [](ktw::TestDriver& d) {
             // An empty number under Yes ends like No: the property is deleted along with its
             // value.
             d.SetText(IDC_DIALBACK_NUMBER, "");
             d.Click(IDOK);
         },
         {}, kJoesNumber},
        {"No", "JOE",
         [](ktw::TestDriver& d) {
             // Choosing No empties and disables the edit at once; the store changes when OK is
             // clicked.
             d.Click(IDC_DIALBACK_NO);
             EXPECT_FALSE(IsWindowEnabled(d.Control(IDC_DIALBACK_NUMBER)));
             EXPECT_EQ(bindertest::WindowText(d.Control(IDC_DIALBACK_NUMBER)), "");
             EXPECT_FALSE(IsDlgButtonChecked(d.Active(), IDC_DIALBACK_YES));
             d.Click(IDOK);
         },
         {}, kJoesNumber},
        {"Cancel", "JOE",
         [](ktw::TestDriver& d) {
             d.SetText(IDC_DIALBACK_NUMBER, "1");
             d.Click(IDCANCEL);
         },
         {}, {}},
        {"Yes and a first number", "ANN",
         [](ktw::TestDriver& d) {
             // ANN has no property yet, so OK has to create it before writing, which is why two
             // lines are added.
             d.Click(IDC_DIALBACK_YES);
             EXPECT_TRUE(IsWindowEnabled(d.Control(IDC_DIALBACK_NUMBER)));
             EXPECT_FALSE(IsDlgButtonChecked(d.Active(), IDC_DIALBACK_NO));
             d.SetText(IDC_DIALBACK_NUMBER, "5550000");
             d.Click(IDOK);
         },
         {"FS1 dialback ANN 5550000", "FS1 property 1 ANN KORVA_DIALBACK item flags 0x00 security 0x31"}, {}},
        // No number before and none after: nothing to delete, and nothing to report.
        {"No without a number", "ANN", [](ktw::TestDriver& d) { d.Click(IDOK); }, {}, {}},
        {"Yes without a number", "ANN",
         [](ktw::TestDriver& d) {
             d.Click(IDC_DIALBACK_YES);
             d.Click(IDOK);
         },
         {}, {}},
        // The edit keeps 127 characters, the most a segment holds with its terminator.
        {"a number too long", "JOE",
         [](ktw::TestDriver& d) {
             // Of the 130 digits set, 127 reach the store and the last three are dropped.
             d.SetText(IDC_DIALBACK_NUMBER, std::string(130, '7'));
             d.Click(IDOK);
         },
         {"FS1 dialback JOE " + std::string(127, '7')}, {"FS1 dialback JOE 5551234"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The network is stopped before the store is replaced and started again on the new one, so
        // no case sees the numbers or the station state of the case before. In the first round
        // there is nothing to stop.
        ShutdownNetworkAndBindery();
        Reseed(kDialBackStore);
        ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
        const Lines before = List();
        Open([&] { DoubleClick(c.member, [&] { c.act(driver); }); });
        EXPECT_EQ(Since(before).added, c.added);
        EXPECT_EQ(Since(before).removed, c.removed);
    }
}

TEST_F(DialBackTest, TheNumberIsSegmentOneAsTextAndZeroBytes)
{
    Start(kDialBackStore);
    Open([&] {
        DoubleClick("ANN", [&] {
            driver.Click(IDC_DIALBACK_YES);
            driver.SetText(IDC_DIALBACK_NUMBER, "9,555 12");
            driver.Click(IDOK);
        });
    });
    // The text "9,555 12" is 8 bytes, or 16 hex digits, and the 240 zeros after it are 120 bytes,
    // filling the segment's 128. The security 49 is the 0x31 of the listing. A single row also
    // shows that no second segment was written.
    EXPECT_EQ(Sql("SELECT g.number, hex(g.data), p.flags, p.security FROM segments g JOIN properties p ON "
                  "p.id = g.property JOIN objects o ON o.id = p.object WHERE o.name = 'ANN' AND "
                  "p.name = 'KORVA_DIALBACK'"),
              "1|392C353535203132" + std::string(240, '0') + "|0|49\n");
}

TEST_F(DialBackTest, ASegmentWithoutATerminatorReadsAsItsFirst127Characters)
{
    Start(kDialBackStore);
    // The precision in printf repeats the 5 to 128 characters, filling the segment so that no zero
    // byte ends the text. The reader must stop by itself at 127.
    Sql("UPDATE segments SET data = CAST(printf('%.128c', '5') AS BLOB) WHERE property = (SELECT p.id FROM "
        "properties p JOIN objects o ON o.id = p.object WHERE o.name = 'JOE' AND p.name = 'KORVA_DIALBACK')");
    Open([&] {
        const Opened joe = DoubleClick("JOE", [&] { driver.Click(IDCANCEL); });
        EXPECT_EQ(joe.number, std::string(127, '5'));
    });
}

TEST_F(DialBackTest, APropertyLeftWithoutItsSegmentTakesTheNumber)
{
    Start(kDialBackStore);
    // Removes the value but leaves the property row, a state in which creating the property again
    // would be wrong.
    Sql("DELETE FROM segments WHERE property = (SELECT p.id FROM properties p JOIN objects o ON o.id = p.object "
        "WHERE o.name = 'JOE' AND p.name = 'KORVA_DIALBACK')");
    const Lines before = List();
    Open([&] {
        const Opened joe = DoubleClick("JOE", [&] {
            driver.Click(IDC_DIALBACK_YES);
            driver.SetText(IDC_DIALBACK_NUMBER, "5552222");
            driver.Click(IDOK);
        });
        // A property with no value counts as no number, so the dialog opens on No.
        EXPECT_TRUE(joe.no);
    });
    // One line is added, not two, because the property was already in the listing taken before.
    EXPECT_EQ(Since(before).added, Lines{"FS1 dialback JOE 5552222"});
}

TEST_F(DialBackTest, ARefusedWriteIsReportedAndLeavesNoHalfMadeProperty)
{
    const struct {
        const char* member;
        Lines removed;
    } cases[] = {
        {"JOE", {}},
        // ANN's property, made for the number, goes again with the write.
        {"ANN", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        ShutdownNetworkAndBindery();
        // The added script line makes the write of the value fail with 0xF2, while creating and
        // deleting a property still work.
        Reseed(kDialBackStore + "fault WritePropertyValue 0xF2\n");
        ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
        const Lines before = List();
        // Announced before the editor opens, since the box comes up while Open is still running.
        driver.ExpectBox("Error setting Dial-Back number - Check your privileges.", IDOK);
        Open([&] {
            DoubleClick(c.member, [&] {
                driver.Click(IDC_DIALBACK_YES);
                driver.SetText(IDC_DIALBACK_NUMBER, "5553333");
                driver.Click(IDOK);
            });
        });
        // For ANN, a property left behind by the failed write would show here as an added line.
        // For JOE, nothing removed means that the old number and its property survive the failure.
        EXPECT_EQ(Since(before).added, Lines{});
        EXPECT_EQ(Since(before).removed, c.removed);
    }
}

TEST_F(DialBackTest, OnlyOneDialInMemberAtATime)
{
    Start(kDialBackStore);
    driver.ExpectBox("Select only one user before entering a Dial-Back number.", IDOK);
    Open([&] {
        Select(IDC_BINDERY_MEMBERS, {"ANN", "JOE"});
        // A double click with Ctrl held keeps both selected.
        const HWND members = driver.Control(IDC_BINDERY_MEMBERS);
        // The notification is sent to the editor directly, as a list box would send it: control id
        // in the low word, LBN_DBLCLK in the high word and the list's window in the last
        // parameter. The selection of two rows is thus left as it is.
        SendMessage(driver.Active(), WM_COMMAND, MAKEWPARAM(IDC_BINDERY_MEMBERS, LBN_DBLCLK),
                    reinterpret_cast<LPARAM>(members));
        EXPECT_EQ(SendMessage(members, LB_GETSELCOUNT, 0, 0), 0);
        EXPECT_FALSE(View().remove);
        // Dial-out members have no dial-back number: nothing opens.
        ChooseGroup("K490_DIALOUT");
        const HWND editor = driver.Active();
        // Row 0 is JOE, the sole member of this group. He does have a number, so it is the group
        // that keeps the dialog from opening.
        EXPECT_TRUE(driver.DoubleClickRow(IDC_BINDERY_MEMBERS, 0));
        EXPECT_EQ(driver.Active(), editor);
    });
}

TEST_F(DialBackTest, ALongNameWidensTheDialogToShowItsCaption)
{
    // Wide letters make a caption far longer than the one for JOE.
    const std::string name(47, 'W');
    Start(kDialBackStore + "user add FS1 " + name + "\nmember add FS1 K490_DIALIN " + name + "\n");
    Open([&] {
        const Opened joe = DoubleClick("JOE", [&] { driver.Click(IDCANCEL); });
        const Opened longName = DoubleClick(name, [&] {
            const HWND d = driver.Active();
            const std::string caption = bindertest::WindowText(d);
            HDC dc = GetDC(d);
            // GetTextExtent packs the width into the low word and the height into the high word.
            const int text = LOWORD(GetTextExtent(dc, caption.c_str(), static_cast<int>(caption.size())));
            ReleaseDC(d, dc);
            RECT r{};
            GetWindowRect(d, &r);
            // The expected width is the caption's text plus room for two caption buttons, measured
            // while the dialog is still open.
            EXPECT_EQ(r.right - r.left, text + 2 * GetSystemMetrics(SM_CXSIZE));
            driver.Click(IDCANCEL);
        });
        EXPECT_EQ(longName.caption, name + " - Dial-Back");
        EXPECT_GT(longName.width, joe.width);
    });
}

} // namespace
