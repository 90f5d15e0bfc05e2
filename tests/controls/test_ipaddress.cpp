// The IP address controls on a test dialog: typed characters, the checks when the focus
// leaves, the messages with Retry and Cancel, the reserved-address dialog and "IPedit".
#include "controls/ipaddress.h"
#include "controls/resources.h"
#include "platform/ui/core/testdriver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Types into IP address fields on a test dialog and checks which text stays, which message comes
// up and where the focus ends. Two plain edit fields are subclassed as address and mask, a third
// only takes the focus away, and a fourth gets its behaviour from its window class. A field checks
// its text through a posted message after the focus leaves, so Leave drains the queue, and the
// answer to a message must be scripted before Leave is called. Retry keeps the text and Cancel
// empties the field.
enum { kAddress = 300, kMask = 301, kOther = 302, kExported = 303 };

class IPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadSharedWindowResources());
        // The dialog holds an item of class "IPedit", so the class must be registered before the
        // dialog is created.
        ASSERT_TRUE(CIPAddress::RegisterControlClass());
        ktw::DialogTemplate t;
        t.caption = "Addresses";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.cx = 200;
        t.cy = 100;
        auto item = [&](int id, const char* cls) {
            ktw::DialogItemTemplate i;
            i.id = id;
            i.className = cls;
            i.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
            i.cx = 60;
            i.cy = 12;
            t.items.push_back(i);
        };
        item(kAddress, "EDIT");
        item(kMask, "EDIT");
        item(kOther, "EDIT");
        item(kExported, "IPedit");
        ktw::AddDialog(nullptr, "IPTEST", t);
        ASSERT_TRUE(dialog.Create("IPTEST"));
        // Subclassing needs an existing window, so it follows Create.
        ASSERT_TRUE(address.SubclassDlgItem(kAddress, &dialog));
        ASSERT_TRUE(mask.SubclassDlgItem(kMask, &dialog));
    }
    void TearDown() override
    {
        // The windows go while address and mask, still attached to two of them, are alive.
        dialog.DestroyWindow();
    }
    std::string Text(int id)
    {
        char text[32] = "";
        GetDlgItemText(dialog.m_hWnd, id, text, sizeof text);
        return text;
    }
    // Types into the control after emptying it, then moves the focus on and lets the
    // posted check run.
    void Leave(int id, const std::string& text)
    {
        SetDlgItemText(dialog.m_hWnd, id, text.c_str());
        ::SetFocus(GetDlgItem(dialog.m_hWnd, id));
        ::SetFocus(GetDlgItem(dialog.m_hWnd, kOther));
        driver.Drain();
    }

    ktw::TestDriver driver { [](const std::string& m) { ADD_FAILURE() << m; } };
    CDialog dialog;
    CIPAddress address;
    CIPMask mask;
};

TEST_F(IPTest, TypedDotsAndLettersBeep)
{
    // A dot is refused at the start, after another dot and after the fourth part, and a letter is
    // refused anywhere. The refused character beeps once and the rest stays, so "1a2" leaves "12".
    struct {
        const char* typed;
        const char* shown;
        std::size_t beeps;
    } table[] = {
        { "10.1.2.3", "10.1.2.3", 0 },
        { ".1", "1", 1 },
        { "1..2", "1.2", 1 },
        { "1.2.3.4.", "1.2.3.4", 1 },
        { "1a2", "12", 1 },
        { "x", "", 1 },
    };
    // Both ways of making an address control, by subclassing and by class name, must behave the
    // same.
    for (int id : { kAddress, kExported }) {
        for (auto& t : table) {
            SetDlgItemText(dialog.m_hWnd, id, "");
            ::SetFocus(GetDlgItem(dialog.m_hWnd, id));
            // The beep count is kept outside the test, so each case starts it from zero.
            ktw::ResetMessageBeeps();
            driver.Type(id, t.typed);
            EXPECT_EQ(Text(id), t.shown) << id << " " << t.typed;
            EXPECT_EQ(ktw::MessageBeepCount(), t.beeps) << id << " " << t.typed;
        }
    }
}

TEST_F(IPTest, AnIPeditWindowIsAnAddressControlFromItsCreation)
{
    ::SetFocus(GetDlgItem(dialog.m_hWnd, kExported));
    // Of these 19 digits 15 stay, the length of the longest address, 255.255.255.255.
    driver.Type(kExported, "1234567890123456789");
    EXPECT_EQ(Text(kExported), "123456789012345"); // limited to 15 when it was created
    const auto& log = ktw::TraceLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "CIPAddressExported::WndProcHook - hooking the window proc\n"), log.end());
}

TEST_F(IPTest, AnIncompleteAddressOffersRetryAndCancel)
{
    // The text has two parts of four. After Retry it stays and the focus comes back to the field.
    driver.ExpectBox("10.1 is not a proper IP address.", IDRETRY);
    Leave(kAddress, "10.1");
    EXPECT_EQ(Text(kAddress), "10.1");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog.m_hWnd, kAddress));
    const auto& box = driver.Transcript().back().request;
    EXPECT_EQ(box.buttons, "Retry|Cancel");
    EXPECT_EQ(box.icon, "Exclamation");
    // Cancel is the default button, so plain Enter would erase the field.
    EXPECT_EQ(box.defaultButton, IDCANCEL);

    driver.ExpectBox("10.1 is not a proper IP address.", IDCANCEL);
    Leave(kAddress, "10.1");
    EXPECT_EQ(Text(kAddress), "");
}

TEST_F(IPTest, AReservedAddressShowsTheErrorDialog)
{
    for (int answer : { IDRETRY, IDCANCEL }) {
        driver.Then([&, answer] {
            char shown[32] = "";
            GetDlgItemText(driver.Active(), 4000, shown, sizeof shown);
            EXPECT_STREQ(shown, "127.0.0.1");
            // Retry is button 1 in this dialog and not IDRETRY, so the answer is mapped to the
            // dialog's own ids.
            driver.Click(answer == IDRETRY ? 1 : 2);
        });
        Leave(kAddress, "127.0.0.1");
        EXPECT_EQ(Text(kAddress), answer == IDRETRY ? "127.0.0.1" : "");
    }
    Leave(kAddress, "192.0.1.5"); // not reserved: nothing shown
    EXPECT_EQ(Text(kAddress), "192.0.1.5");
}

TEST_F(IPTest, ABadMaskIsExplained)
{
    driver.ExpectBox("255.0.255.0 is not a legitimate mask.\nPress F1 for more help.", IDCANCEL);
    Leave(kMask, "255.0.255.0");
    EXPECT_EQ(Text(kMask), "");
    Leave(kMask, "255.255.128.0");
    EXPECT_EQ(Text(kMask), "255.255.128.0");
    // Too few parts gives the address message and not the mask message, so completeness is checked
    // first.
    driver.ExpectBox("255.255 is not a proper IP address.", IDRETRY);
    Leave(kMask, "255.255");
    EXPECT_EQ(Text(kMask), "255.255");
}

TEST_F(IPTest, ZeroShowsAsEmptyAndLosingTheFocusToNoWindowErasesQuietly)
{
    // The control turns the zero address into an empty text when it is set.
    SetDlgItemText(dialog.m_hWnd, kAddress, "0.0.0.0");
    EXPECT_EQ(Text(kAddress), "");
    SetDlgItemText(dialog.m_hWnd, kAddress, "10.1");
    ::SetFocus(GetDlgItem(dialog.m_hWnd, kAddress));
    ::SetFocus(nullptr);
    // The focus went to no window at all, so the check erases the incomplete text without asking;
    // the empty transcript shows that no box came up.
    driver.Drain();
    EXPECT_EQ(Text(kAddress), "");
    EXPECT_TRUE(driver.Transcript().empty());
}

} // namespace
