// The device and configuration document bases on their own: file names, the change level,
// the record copies and Discard, the command states, the transfer document's callbacks, and
// the stored passwords decoded and encoded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shared/ids.h"
#include "app/shared/resources.h"
#include "devices/core/adminpassword.h"
#include "devices/core/configdoc.h"
#include "devices/core/korvadevice.h"
#include "devices/core/resources.h"
#include "devices/core/userpassword.h"
#include "msglib/password.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/testdriver.h"

namespace {

// A document of a small record with a backup.
class SmallDoc : public CConfigDocument {
public:
    // The two copies start with different texts, so a test can tell from data.text alone whether
    // the backup has been copied over it.
    struct Record {
        char text[8];
    } data{"working"}, backup{"backup"};
    // Each out pointer may be null and is then skipped, so a caller can ask for just the atom or
    // just the buffers. What is handed out are pointers into this document, so they last no longer
    // than it does.
    void GetAtomTypeAndBuffers(u8* atom, void** d, void** b, u16* size) override
    {
        if (atom)
            *atom = 200;
        if (d)
            *d = &data;
        // A null backup is how a document says it keeps none; clearing withBackup makes the same
        // object stand for that case in the Discard test.
        if (b)
            *b = withBackup ? &backup : nullptr;
        if (size)
            *size = sizeof data;
    }
    // Returning status + 1 makes the call recognisable from outside: a status of 4 comes back as
    // 5, which cannot be mistaken for the 1 given when there is no transfer document.
    u32 ProcessGetVariableConfiguration(u32 status, VARIABLE_CONFIG_ITEM*) override { return status + 1; }
    // Stores the bare pointer and takes no ownership. The tests that bind a device set it back to
    // null at their end, so the document's destructor runs without one.
    void Bind(CKorvaDevice* d) { device_ = d; }
    BOOL withBackup = TRUE;
    int defaults = 0;
    BOOL SetDefaults() override
    {
        ++defaults;
        return TRUE;
    }
};

class DocumentBases : public ::testing::Test {
protected:
    // Messages from the driver become failures of the running test. The resources are loaded here
    // because the captions, menu texts and questions checked below are compared word for word.
    DocumentBases() : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        EXPECT_TRUE(LoadConsoleResources());
        EXPECT_TRUE(LoadDeviceCoreResources());
    }
    ktw::TestDriver driver;
};

// An empty name falls back to the device's name, and without a device to the title. "HQ ROUTER.1"
// is cut to "HQ ROUTE" and becomes "HQ_ROUTE"; the dot is already gone by then. A given name is
// not cut: its 19 characters stay 19, with the nine separators turned into underscores.
TEST_F(DocumentBases, FileNamesComeFromTheNameTheDeviceOrTheTitle)
{
    CKorvaDevice hq(nullptr, "HQ ROUTER.1");
    SmallDoc withDevice;
    withDevice.Bind(&hq);
    SmallDoc file;
    file.SetTitle("K490-002 Configuration1");
    struct {
        SmallDoc* doc;
        const char* name;
        const char* result;
    } cases[] = {
        {&withDevice, "", "HQ_ROUTE"},               // cut to 8 first, then the blank replaced
        {&file, "", "K490-002"},                     // the title without a device
        {&file, "a b#c%d;e/f\\g.h:i,j", "a_b_c_d_e_f_g_h_i_j"}, // a name given is kept whole
        {&withDevice, "PLAIN", "PLAIN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.doc->MakeFileName(c.name)), c.result) << c.name;
    withDevice.Bind(nullptr);
}

// Level 1 is the restart and 2 the port reset, so the smaller number is the stronger one and a
// plain maximum would be wrong: 1 then 2 stays 1, while 2 then 1 becomes 1. Zero is no weaker
// request but a reset: 2 then 0 gives 0.
TEST_F(DocumentBases, ARestartIsNeverLoweredToAPortReset)
{
    struct {
        std::uint16_t first, second, level;
    } cases[] = {{1, 2, 1}, {2, 1, 1}, {0, 2, 2}, {2, 0, 0}, {1, 1, 1}};
    for (const auto& c : cases) {
        SmallDoc doc;
        doc.SetChangeLevel(c.first, TRUE);
        // The second argument becomes the modified flag, so this call also takes back the TRUE of
        // the one before, even where the level itself stays.
        doc.SetChangeLevel(c.second, FALSE);
        EXPECT_EQ(doc.GetChangeLevel(), c.level) << c.first << " then " << c.second;
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(DocumentBases, DiscardPutsTheBackupBackOnlyAfterItsQuestion)
{
    SmallDoc doc;
    doc.SetChangeLevel(1, TRUE);
    // An expectation has to be queued before the call that opens the box, since DiscardChanges
    // does not return until the box is answered.
    driver.ExpectBox("Do you really want to discard the changes made in the configuration window?", IDCANCEL);
    doc.DiscardChanges();
    EXPECT_STREQ(doc.data.text, "working");
    EXPECT_TRUE(doc.IsModified());
    driver.ExpectBox("discard the changes", IDOK);
    doc.DiscardChanges();
    EXPECT_STREQ(doc.data.text, "backup");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetChangeLevel(), 0);
    // Without a backup there is nothing to go back to: no question.
    doc.withBackup = FALSE;
    // The flag is set again because the discard above cleared it; that it survives the next call
    // shows that the call changed nothing.
    doc.SetModifiedFlag(TRUE);
    doc.DiscardChanges();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    // The copies both ways.
    doc.withBackup = TRUE;
    std::strcpy(doc.data.text, "edited");
    doc.CopyDataToBackup();
    EXPECT_STREQ(doc.backup.text, "edited");
}

TEST_F(DocumentBases, CommandStatesFollowTheDocumentAndItsDevice)
{
    CKorvaDevice d(nullptr, "R");
    // Runs one command through the update routing as a menu would. With TRUE as second argument
    // DoUpdate also disables a command that has no handler, so a false result can mean either a
    // handler's refusal or no handler at all.
    auto state = [](SmallDoc& doc, UINT id, std::string* text = nullptr) {
        CTestCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(&doc, TRUE);
        if (text)
            *text = ui.m_strText;
        return ui.m_bEnabled != FALSE;
    };
    SmallDoc file, device;
    device.Bind(&d);
    std::string text;
    EXPECT_FALSE(state(file, ID_DISCARD_CONFIGURATION));
    file.SetModifiedFlag(TRUE);
    EXPECT_TRUE(state(file, ID_DISCARD_CONFIGURATION));
    EXPECT_TRUE(state(file, ID_FILE_SAVE));
    EXPECT_FALSE(state(device, ID_FILE_SAVE)); // a device's window saves only copies
    EXPECT_TRUE(state(file, ID_FILE_SAVE_AS, &text));
    EXPECT_EQ(text, "Save &As...");
    EXPECT_TRUE(state(device, ID_FILE_SAVE_AS, &text));
    EXPECT_EQ(text, "Save a Copy &As...");
    EXPECT_FALSE(state(file, ID_SET_CONFIGURATION)); // no application, no network
    device.Bind(nullptr);
}

TEST_F(DocumentBases, RecordCallbacksReachTheTransferDocumentOnly)
{
    EXPECT_EQ(CDeviceDocument::GetTransferDocument(), nullptr);
    EXPECT_EQ(CDeviceDocument::ReceiveRecordCallback(0, nullptr), 1u); // none: stop
    EXPECT_EQ(CDeviceDocument::SendRecordCallback(0, nullptr), 1u);
    {
        SmallDoc doc;
        // The setter returns the document it replaces, here null because none was set before.
        EXPECT_EQ(CDeviceDocument::SetTransferDocument(&doc), nullptr);
        EXPECT_EQ(CDeviceDocument::ReceiveRecordCallback(4, nullptr), 5u);
        // SmallDoc overrides just the receiving side, so this 0 is the base class's own answer for
        // sending.
        EXPECT_EQ(CDeviceDocument::SendRecordCallback(4, nullptr), 0u);
    }
    EXPECT_EQ(CDeviceDocument::GetTransferDocument(), nullptr); // a document that goes is no longer it
}

TEST_F(DocumentBases, WithoutADeviceNothingIsReadOrSentAndNewDocumentsTakeTheDefaults)
{
    SmallDoc doc;
    EXPECT_TRUE(doc.ReceiveFromDevice());
    EXPECT_TRUE(doc.SendToDevice(TRUE));
    EXPECT_STREQ(doc.data.text, "working");
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.defaults, 1);
    EXPECT_EQ(driver.Transcript().size(), 0u);
    // Emptied first, so that the last line read below can come only from the call on the bare
    // document.
    ktw::ClearTraceLog();
    CDeviceDocument bare;
    u8 atom = 0;
    // Starts out non-null, so the null found afterwards proves that the base class wrote it.
    void* data = &atom;
    bare.GetAtomTypeAndBuffers(&atom, &data);
    EXPECT_EQ(atom, ATOM_NONE);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(ktw::TraceLog().back(), "GetAtomTypeAndBuffers MUST be overridden by the subclasses.\n");
}

TEST_F(DocumentBases, StoredPasswordsDecodeByTheirVersion)
{
    // The forms of "abc" with seed 0x1234, as the library's header gives them.
    const char* text = "EjTHnsnN_e0A7vParG4SeYeh1w";
    // The same 19 bytes as the text above, as 38 hex digits. The text packs 6 bits into each of
    // its 26 characters, 156 bits for the 152 needed: "EjTH" gives 12 34 C7, the first three bytes
    // here.
    const char* hex = "1234C79EC9CDFDED00EEF3DAAC6E127987A1D7";
    // Versions 3 and 4 share the text form. For version 2 the hex flag tells whether the input is
    // digits or the raw bytes.
    struct {
        const char* encoded;
        u16 version;
        BOOL hex;
        const char* plain;
    } cases[] = {
        {"", 3, TRUE, ""},
        {text, 3, TRUE, "abc"},
        {text, 4, FALSE, "abc"},
        {hex, 2, TRUE, "abc"},
        {"12ZZ", 2, TRUE, ""},           // not hex digits: no password
        {text, 1, TRUE, ""},             // a digest cannot be turned back
        {"not a password", 3, TRUE, ""}, // not 26 characters of the alphabet
    };
    for (const auto& c : cases) {
        CPasswordText plain;
        // Filled beforehand, so the cases that expect an empty result also prove that a failed
        // decode clears the old text.
        plain.SetText("left over");
        DecodeUserPassword(c.encoded, c.version, c.hex, plain);
        EXPECT_EQ(std::string(plain.Text()), c.plain) << c.encoded << " v" << c.version;
    }
    // Version 2 without hex: the stored bytes as they are, the NUL among them included.
    char stored[28] = {0x12, 0x34, char(0xC7), char(0x9E), char(0xC9), char(0xCD), char(0xFD), char(0xED), 0x00,
                       char(0xEE), char(0xF3), char(0xDA), char(0xAC), 0x6E, 0x12, 0x79, char(0x87), char(0xA1),
                       char(0xD7)};
    CPasswordText plain;
    // The ninth byte is the zero, so a decoder that copied this as a string would stop after 8 of
    // the 19 bytes.
    DecodeUserPassword(stored, 2, FALSE, plain);
    EXPECT_EQ(std::string(plain.Text()), "abc");
    // A long hex text is read no further than the form's bytes.
    DecodeUserPassword((std::string(hex) + std::string(200, 'A')).c_str(), 2, TRUE, plain);
    EXPECT_EQ(std::string(plain.Text()), "abc");
    // NULL is a programming error: an assertion, an empty result.
    int asserts = ktw::AssertionCount();
    DecodeUserPassword(nullptr, 3, TRUE, plain);
    EXPECT_EQ(ktw::AssertionCount(), asserts + 1);
    EXPECT_TRUE(plain.IsEmpty());
}

TEST_F(DocumentBases, PasswordsEncodeIntoTheFormOfTheirVersion)
{
    struct {
        u16 version, form, size;
    } cases[] = {{1, VERSION_1, 16}, {2, VERSION_2, 19}, {3, VERSION_3, 27}, {4, VERSION_3, 27}};
    // Version 4 is stored in the version 3 form. The two reversible forms are checked by turning
    // them back into plain text; a digest has no way back, so version 1 is compared with a digest
    // made directly from the same password.
    for (const auto& c : cases) {
        const u8* stored = EncodeUserPassword("Secret", c.version);
        // Room for 16 characters and the closing NUL.
        char plain[17] = {};
        if (c.form == VERSION_1) {
            u8 digest[16];
            PasswordMd4("Secret", digest);
            EXPECT_EQ(std::memcmp(stored, digest, 16), 0);
            continue;
        }
        PasswordToPlain(c.form, stored, plain, 16);
        EXPECT_STREQ(plain, "Secret") << c.version;
    }
    static const u8 zero[28] = {};
    // An empty password is stored as zeros throughout, not as a scrambled empty text.
    EXPECT_EQ(std::memcmp(EncodeUserPassword("", 3), zero, 28), 0);
    int asserts = ktw::AssertionCount();
    // An unknown version gives the same zeros as an empty password, so the result alone does not
    // tell them apart; the assertion and the trace line do.
    EXPECT_EQ(std::memcmp(EncodeUserPassword("Secret", 9), zero, 28), 0);
    EXPECT_EQ(ktw::AssertionCount(), asserts + 1);
    const auto& log = ktw::TraceLog();
    // Has to stop the test on failure: with fewer than two entries the unsigned log.size() - 2
    // would wrap round and index far outside the log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "hit a bogus password version\n");
}

TEST_F(DocumentBases, ThePasswordDialogFitsItsCaptionAndGivesRootOrNothing)
{
    struct {
        const char* device;
        bool widened;
    } cases[] = {{"HQ", false}, {"A-ROUTER-WITH-A-NAME-OF-FORTY-SEVEN-CHARACTERS-", true}};
    for (const auto& c : cases) {
        CKorvaDevice d(nullptr, c.device);
        CGetAdminPasswordDialog dialog(nullptr, &d);
        int width = 0;
        std::string caption;
        // Queued before DoModal, which blocks until the dialog closes; the steps run while it is
        // open and must end with a click that closes it. The window is measured here because it no
        // longer exists once DoModal has returned.
        driver.Then([&] {
            HWND w = driver.Active();
            char text[128] = {};
            GetWindowText(w, text, sizeof text);
            caption = text;
            RECT r{};
            GetWindowRect(w, &r);
            width = r.right - r.left;
            HDC dc = GetDC(w);
            SIZE extent{};
            GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &extent);
            ReleaseDC(w, dc);
            // The caption has to fit beside two title bar buttons.
            EXPECT_GE(width, extent.cx + 2 * GetSystemMetrics(SM_CXSIZE));
            driver.SetText(IDC_ADMIN_PASSWORD, "Typed");
            driver.Click(IDOK);
        });
        // A dialog that ended otherwise stops the test here, before its members are read.
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(caption, std::string(c.device) + "-  Enter Administrator Password");
        EXPECT_EQ(std::string(dialog.m_UserName), "root");
        // A horizontal dialog unit is a quarter of the base width: with a base of 8, 185 units are
        // 370 pixels, and a window wider than 380 counts as widened.
        EXPECT_EQ(std::string(dialog.m_Password), "Typed");
        // 185 dialog units, unless the caption needs more.
        EXPECT_EQ(width > MulDiv(185, LOWORD(GetDialogBaseUnits()), 4) + 10, c.widened) << width;
    }
    CKorvaDevice d(nullptr, "HQ");
    CGetAdminPasswordDialog dialog(nullptr, &d);
    driver.Then([&] {
        driver.SetText(IDC_ADMIN_PASSWORD, "Typed");
        driver.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The text was typed before Cancel, so an empty member shows that it is not taken over from
    // the field.
    EXPECT_TRUE(dialog.m_Password.IsEmpty());
}

} // namespace
