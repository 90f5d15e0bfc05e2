// The copying dialog with its progress bar, rendered offscreen to a picture.
#include "setup/setup.h"

#include "platform/ui/core/draw.h"
#include "tests/platform/ui/qt/qtfixture.h"

namespace {

// Draws the installer's dialogs without running their logic: they are created with a null dialog
// procedure, so nothing is copied and no button is answered.
class SetupRenderTest : public ktwqt::QtTest {};

TEST_F(SetupRenderTest, TheCopyingDialogWithItsProgressBar)
{
    // The global state is made anew, since an earlier test may have left its own; the instance
    // must be set before the resources are loaded for it.
    g_setup = SetupState {};
    g_setup.instance = ktw::ProgramInstance();
    ASSERT_TRUE(ktw::LoadResourceText(g_setup.instance, kSetupResources));
    RegisterProgressClass();
    HWND dlg = CreateDialog(g_setup.instance, "VornCopyFilesDlg", nullptr, nullptr);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, IDC_COPYTEXT, "Copying Management Facility application (k490mf.exe)...");
    ShowWindow(dlg, SW_SHOWNORMAL);
    HWND bar = GetDlgItem(dlg, IDC_PROGRESS);
    SendMessage(bar, PGM_SETPERCENT, 41, 0);
    Drain();
    const auto& calls = ktw::LastPaint(bar);
    // The bar paints in three calls: the frame, then the percentage text twice, for the filled and
    // the unfilled part. Index 1 is the filled part.
    ASSERT_EQ(calls.size(), 3u) << ktw::DescribePaint(calls);
    EXPECT_EQ(calls[1].text, " 41% ");
    std::string png = Png(dlg, "setup-copying");
    QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    // Window classes outlive the test, and the next one requires its own registration of them to
    // succeed.
    UnregisterClass(kProgressClass, g_setup.instance);
}

TEST_F(SetupRenderTest, TheOtherDialogs)
{
    g_setup = SetupState {};
    g_setup.instance = ktw::ProgramInstance();
    ASSERT_TRUE(ktw::LoadResourceText(g_setup.instance, kSetupResources));
    ASSERT_TRUE(RegisterSetupClasses());
    struct Case {
        const char* dialog;
        int edit;
        const char* text;
    } cases[] = {
        { "VornSetupDlg", 0, nullptr },
        { "VornDestDirDlg", IDC_DESTDIR, "c:\\vornk490" },
        { "SourceDirDlg", IDC_SOURCEDIR, "a:\\disk1" },
    };
    for (const Case& c : cases) {
        HWND dlg = CreateDialog(g_setup.instance, c.dialog, nullptr, nullptr);
        ASSERT_NE(dlg, nullptr) << c.dialog;
        // An edit of 0 marks a dialog without a field to fill, whose text is null and must not be
        // used.
        if (c.edit) {
            SetDlgItemText(dlg, c.edit, c.text);
        }
        ShowWindow(dlg, SW_SHOWNORMAL);
        Drain();
        // The dialog's name is part of the picture's name, so the three pictures do not overwrite
        // one another.
        EXPECT_FALSE(QImage(QString::fromStdString(Png(dlg, std::string("setup-") + c.dialog))).isNull());
        DestroyWindow(dlg);
        Drain();
    }
    UnregisterClass(kSetupClass, g_setup.instance);
    UnregisterClass(kProgressClass, g_setup.instance);
}

} // namespace
