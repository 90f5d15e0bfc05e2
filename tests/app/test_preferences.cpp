// The preferences: reading and writing the device filtering types section, and the page
// on which they are added and removed, driven headless.
#include "app/preferenceswindow.h"
#include "controls/resources.h"
#include "platform/ui/core/testdriver.h"
#include "tests/platform/win/tempdir.h"
#include "tests/support/listrows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// LoadFrame(9000) in SetUp takes the frame's menu and title from the entries numbered 9000, so
// this text has to be loaded before the frame is made.
const char kTestResources[] = R"RES(
string 9000 "Console"
menu 9000
  popup "&Window"
    item 57650 "&Cascade"
  end
end
menu 176
  popup "&Window"
    item 57650 "&Cascade"
  end
end
)RES";

// 33 characters, one more than the 32 that the page's entry box accepts.
const std::string kLongType(33, 'x');

// Binary mode keeps each \r\n as it stands, so the tests can compare the file byte for byte. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before the document reads it.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadSharedWindowResources());
        ASSERT_TRUE(ktw::LoadResourceText(nullptr, kTestResources));
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->LoadFrame(9000, WS_OVERLAPPEDWINDOW));
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        prefsTemplate = new CMultiDocTemplate(IDR_PREFERENCES, RUNTIME_CLASS(CPreferencesDocument),
                                              RUNTIME_CLASS(CPreferencesFrame),
                                              RUNTIME_CLASS(CPrefsDeviceFilteringTypesView));
        app.AddDocTemplate(prefsTemplate);
        // Only the path is taken here; each test that calls Open first writes its own contents to
        // it.
        ini = temp.File("VornK490.INI");
    }
    void TearDown() override
    {
        if (IsWindow(main->m_hWnd)) {
            main->DestroyWindow();
        }
        // The document goes after the windows, so no view outlives the document it shows. In a
        // test that never calls Open the pointer is null and the delete does nothing.
        delete doc;
    }
    // Opens the INI file as the hidden preferences document, as the console does at start.
    void Open()
    {
        doc = static_cast<CPreferencesDocument*>(prefsTemplate->OpenDocumentFile(ini.c_str(), FALSE));
        ASSERT_NE(doc, nullptr);
    }
    // Needs Open first, since the new frame is made for the document already read.
    void ShowWindow()
    {
        CFrameWnd* frame = prefsTemplate->CreateNewFrame(doc, nullptr);
        ASSERT_NE(frame, nullptr);
        prefsTemplate->InitialUpdateFrame(frame, doc, TRUE);
        // GetDlgItem searches direct children only, so Control needs the immediate parent of the
        // list (194), not the frame around it.
        page = driver.Control(frame->m_hWnd, 194) ? GetParent(driver.Control(frame->m_hWnd, 194)) : nullptr;
        ASSERT_NE(page, nullptr);
    }
    HWND Control(int id) { return GetDlgItem(page, id); }
    // What the page shows, top to bottom, joined as "A|B"; an empty list gives "".
    std::string Rows()
    {
        std::string out;
        for (const std::string& row : ktwtest::ListRows(Control(194))) {
            out += std::string(out.empty() ? "" : "|") + row;
        }
        return out;
    }
    // What the document holds, in the same form as Rows, so the two can be compared before and
    // after OK. A null list also gives "", which is why one test checks GetCount as well.
    std::string Types()
    {
        std::string out;
        CList* list = doc->GetDeviceTypes(FALSE);
        for (int i = 0; list && i < list->GetCount(); ++i) {
            out += std::string(out.empty() ? "" : "|") + static_cast<LPCSTR>(list->GetEntry(i)->GetText(0));
        }
        return out;
    }
    void Click(int id)
    {
        ktw::Click(Control(id));
        driver.Drain();
    }
    void TypeNew(const std::string& text)
    {
        SetWindowText(Control(195), "");
        ktw::TypeText(Control(195), text);
        driver.Drain();
    }

    // Members are destroyed in reverse order, so the application and the driver are gone before
    // the temporary files.
    ktwtest::TempConfig temp;
    ktw::TestDriver driver { [](const std::string& m) { ADD_FAILURE() << m; } };
    CWinApp app { "Console" };
    CMDIFrameWnd* main = nullptr;
    CMultiDocTemplate* prefsTemplate = nullptr;
    CPreferencesDocument* doc = nullptr;
    HWND page = nullptr;
    std::string ini;
};

TEST_F(PreferencesTest, ATooLongKeyIsReportedAndIgnored)
{
    WriteFile(ini, "[KTW]\r\nx=1\r\n[Device Filter Types]\r\nAFP Server=\r\n" + kLongType + "=\r\nTidewell\xC5=\r\n");
    // The box comes up while the file is being read, so it has to be expected before Open. The
    // keys on both sides of the bad one are still kept.
    driver.ExpectBox("An invalid device filtering type (" + kLongType
                         + ") was found when reading the Preferences file, " + ini + ".  The entry will be ignored.",
                     IDOK);
    Open();
    EXPECT_EQ(Types(), "AFP Server|Tidewell\xC5");
    EXPECT_EQ(doc->GetTitle(), CString("Preferences"));
}

TEST_F(PreferencesTest, WithoutTheSectionTheListIsEmpty)
{
    WriteFile(ini, "[KTW]\r\nx=1\r\n");
    Open();
    EXPECT_EQ(Types(), "");
    EXPECT_EQ(doc->GetDeviceTypes(FALSE)->GetCount(), 0);
}

TEST_F(PreferencesTest, APrefixOfATypeIsRefusedAndOKWritesTheSectionWithTheWildcardKept)
{
    WriteFile(ini, "[KTW]\r\nx=1\r\n[Device Filter Types]\r\nTidewell\xC5=\r\n[Other]\r\ny=2\r\n");
    Open();
    ShowWindow();
    EXPECT_EQ(Rows(), "Tidewell\xC5");
    EXPECT_EQ(SendMessage(Control(195), CB_GETCOUNT, 0, 0), 5);

    TypeNew(std::string(40, 'a'));
    EXPECT_EQ(GetWindowTextLength(Control(195)), 32); // no longer than a type may be
    // "Tide" is only the beginning of the stored entry, yet it counts as a duplicate. The button
    // stays enabled; the refusal comes on the click.
    TypeNew("Tide");
    EXPECT_TRUE(IsWindowEnabled(Control(197)));
    driver.ExpectBox("The entry \"Tide\" already exists.", IDOK);
    Click(197);
    EXPECT_EQ(Rows(), "Tidewell\xC5");

    TypeNew("Cablo\xC5");
    Click(197);
    // Added second but shown first: the rows are sorted, not kept in order of entry.
    EXPECT_EQ(Rows(), "Cablo\xC5|Tidewell\xC5");
    EXPECT_EQ(GetWindowTextLength(Control(195)), 0); // emptied for the next one
    EXPECT_EQ(Types(), "Tidewell\xC5"); // the page works on a copy until OK

    Click(IDOK);
    EXPECT_EQ(Types(), "Cablo\xC5|Tidewell\xC5"); // in the rows' order
    // The section is not rewritten in place: it leaves its spot between [KTW] and [Other] and is
    // appended after a blank line, with the other sections unchanged.
    EXPECT_EQ(ReadFile(ini),
              "[KTW]\r\nx=1\r\n[Other]\r\ny=2\r\n\r\n[Device Filter Types]\r\nCablo\xC5=\r\nTidewell\xC5=\r\n");
}

TEST_F(PreferencesTest, CancelLeavesTheFileAsItWas)
{
    const std::string before = "[Device Filter Types]\r\nLaserWriter=\r\n";
    WriteFile(ini, before);
    Open();
    ShowWindow();
    TypeNew("AFP Server");
    Click(197);
    EXPECT_EQ(Rows(), "AFP Server|LaserWriter");
    Click(IDCANCEL);
    // Adding a row wrote nothing: the file still has its first bytes and the document its single
    // type.
    EXPECT_EQ(ReadFile(ini), before);
    EXPECT_EQ(Types(), "LaserWriter");
}

TEST_F(PreferencesTest, RemovingEveryTypeLeavesTheSectionWithNoKeys)
{
    WriteFile(ini, "[Device Filter Types]\r\nLaserWriter=\r\nSwiftgate=\r\n[KTW]\r\nx=1\r\n");
    Open();
    ShowWindow();
    for (int i = 0; i < 2; ++i) {
        // Row 0 both times: once LaserWriter is removed, Swiftgate moves up into its place.
        ktw::ClickListRow(Control(194), 0);
        driver.ExpectBox("Are you sure you want to remove the selected entry?", IDOK);
        Click(196);
    }
    EXPECT_EQ(Rows(), "");
    EXPECT_FALSE(IsWindowEnabled(Control(196)));
    Click(IDOK);
    EXPECT_EQ(Types(), "");
    std::string after = ReadFile(ini);
    EXPECT_NE(after.find("[Device Filter Types]"), std::string::npos);
    char keys[64] = "x";
    // A null key name asks for the names of all keys in the section, so a result of 0 means none
    // are left. The header is checked separately above, because a missing section would also give
    // 0.
    EXPECT_EQ(GetPrivateProfileString("Device Filter Types", nullptr, "", keys, sizeof keys, ini.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("KTW", "x", 0, ini.c_str()), 1u);
}

TEST_F(PreferencesTest, WithoutAPathOrAWritableFileNothingIsWritten)
{
    // Made without the template, so it starts with neither a path nor a list read from a file.
    CPreferencesDocument loose;
    CList types;
    types.AddEntry(new CStringListEntry("LaserWriter"));
    EXPECT_FALSE(loose.SetDeviceTypes(&types));  // before a first read
    EXPECT_FALSE(loose.ReadDeviceTypes(nullptr)); // no path
    EXPECT_FALSE(loose.SetDeviceTypes(&types));  // nowhere to write

    std::string unwritable = temp.File("missing/VornK490.INI");
    loose.SetPathName(unwritable.c_str());
    // Reading succeeds even though there is no file to read, so the FALSE below comes from the
    // failed write and not from a missing first read.
    EXPECT_TRUE(loose.ReadDeviceTypes(unwritable.c_str()));
    EXPECT_FALSE(loose.SetDeviceTypes(&types));
}

} // namespace
