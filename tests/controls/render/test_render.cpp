// Each kind of shared window rendered offscreen to a picture, with its texts checked in
// the mirror: the selection and status dialogs, the IP address error dialog and the
// preferences window (a paged frame with its bar and page).
#include "app/preferenceswindow.h"
#include "controls/ipaddress.h"
#include "controls/resources.h"
#include "controls/selectiondialogs.h"
#include "controls/statusdialog.h"
#include "tests/platform/ui/qt/qtfixture.h"

#include <QFile>
#include <QImage>

namespace {

// Shows each kind of shared window, has the fixture save it as a PNG and checks that the file
// loads as a picture of a plausible size. The fixture loads the shared dialog resources before a
// test body runs, so the dialogs can be created by id. The two dialogs made from a template and
// the status dialog stand alone, while the preferences window first needs an application, a main
// frame, a document template and a document read from a small ini file.
class Chooser : public CSelectionListDialog {
public:
    Chooser() : CSelectionListDialog("Choose a Port", "Select an item:", nullptr) {}
    void FillListBox() override
    {
        for (LPCSTR port : { "Port 1", "Port 2", "Port 3" }) {
            m_List.AddString(port);
        }
    }
};

class Render : public ktwqt::QtTest {
protected:
    // A gtest ASSERT contains a return and cannot stand in a constructor, so a failed load is
    // recorded here and the test body still runs.
    Render() { EXPECT_TRUE(LoadSharedWindowResources()); }
    static void ExpectPicture(HWND hwnd, const std::string& name)
    {
        // Pending messages, paints among them, are handled before the window is captured.
        Drain();
        std::string path = Png(hwnd, name);
        QImage image(QString::fromStdString(path));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_GT(image.width(), 50) << name;
    }
};

TEST_F(Render, SelectionAndStatusDialogs)
{
    Chooser chooser;
    ASSERT_TRUE(chooser.Create(IDD_SELECTION_LIST));
    chooser.ShowWindow(SW_SHOW);
    ExpectPicture(chooser.m_hWnd, "selection-list");
    chooser.DestroyWindow();

    auto* status = new CStatusDialog(nullptr, "Sending the user list to\nRouter 1", 4, TRUE);
    // One step moves the meter off zero before the picture is taken.
    status->StepIt();
    ExpectPicture(status->m_hWnd, "status");
    // Destroying the window also deletes the object, so status must not be used or deleted after
    // this.
    status->DestroyWindow();
}

TEST_F(Render, IPAddressErrorDialog)
{
    CIPAddressErrorDialog dialog("127.0.0.1", nullptr);
    ASSERT_TRUE(dialog.Create(IDD_IP_ADDRESS_ERROR));
    dialog.ShowWindow(SW_SHOW);
    ExpectPicture(dialog.m_hWnd, "ip-address-error");
    dialog.DestroyWindow();
}

TEST_F(Render, PreferencesWindow)
{
    // LoadFrame(9000) below takes its title and menu from these two resources, so they are loaded
    // first.
    ASSERT_TRUE(ktw::LoadResourceText(nullptr, "string 9000 \"Console\"\nmenu 9000\n  popup \"&Window\"\n"
                                               "    item 57650 \"&Cascade\"\n  end\nend\n"));
    CWinApp app("Console");
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->LoadFrame(9000, WS_OVERLAPPEDWINDOW));
    main->ShowWindow(SW_SHOW);
    app.m_pMainWnd = main;
    auto* prefs = new CMultiDocTemplate(IDR_PREFERENCES, RUNTIME_CLASS(CPreferencesDocument),
                                        RUNTIME_CLASS(CPreferencesFrame), RUNTIME_CLASS(CPrefsDeviceFilteringTypesView));
    app.AddDocTemplate(prefs);
    QDir().mkpath(KTW_BINARY_DIR "/qt-png"); // a fresh build folder has none yet
    std::string ini = std::string(KTW_BINARY_DIR) + "/qt-png/prefs.ini";
    QFile file(QString::fromStdString(ini));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The escape \xC5 ends at the equals sign, which is no hex digit, and gives one byte outside
    // ASCII in the last key.
    file.write("[Device Filter Types]\r\nAFP Server=\r\nLaserWriter=\r\nTidewell\xC5=\r\n");
    file.close();
    auto* doc = static_cast<CPreferencesDocument*>(prefs->OpenDocumentFile(ini.c_str(), FALSE));
    ASSERT_NE(doc, nullptr);
    CFrameWnd* frame = prefs->CreateNewFrame(doc, nullptr);
    ASSERT_NE(frame, nullptr);
    // The views get their initial update here, so the frame has its content before the picture is
    // taken.
    prefs->InitialUpdateFrame(frame, doc, TRUE);
    ExpectPicture(frame->m_hWnd, "preferences");
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    delete doc;
}

} // namespace
