// The copying dialog with its progress bar, rendered offscreen to a picture.
#include "setup/setup.h"

#include "platform/ui/core/draw.h"
#include "tests/platform/ui/qt/qtfixture.h"

namespace {

class SetupRenderTest : public ktwqt::QtTest {};

TEST_F(SetupRenderTest, TheCopyingDialogWithItsProgressBar)
{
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
    ASSERT_EQ(calls.size(), 3u) << ktw::DescribePaint(calls);
    EXPECT_EQ(calls[1].text, " 41% ");
    std::string png = Png(dlg, "setup-copying");
    QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    UnregisterClass(kProgressClass, g_setup.instance);
}

} // namespace
