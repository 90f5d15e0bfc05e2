// The grid's control object, its events in message maps, data exchange by property number,
// and help requests.
#include "console.h"
#include "platform/ui/core/atom.h"

using namespace mini;

namespace {

// Hosts a spreadsheet control in a dialog to check that its click event reaches the message map
// and that values travel both ways by property number, then checks which help topic is requested.
// The fixture registers the dialog template and the event's atom first, because the dialog and its
// map depend on them.
constexpr int IDC_GRID = 2502;
// Known only at run time; Grid's constructor fills it in before a dialog opens.
UINT g_clickAtom = 0;

class CGridDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CGridDlg() : CDialog(400) {}
    CVBControl* grid = nullptr;
    LONG col = 2, row = 3, col2 = 2, row2 = 3;
    CString text = "R\xE9seau";
    // Two entries for each click, in the order the event delivers them.
    std::vector<LONG> clicks;
    void DoDataExchange(CDataExchange* dx) override
    {
        // The position goes before the text, so that on the way out the text lands in the block
        // from 2,3 to 2,3, a single cell.
        DDX_VBControl(dx, IDC_GRID, grid);
        DDX_VBInt(dx, IDC_GRID, 31, col);
        DDX_VBInt(dx, IDC_GRID, 50, row);
        DDX_VBInt(dx, IDC_GRID, 32, col2);
        DDX_VBInt(dx, IDC_GRID, 51, row2);
        DDX_VBText(dx, IDC_GRID, 30, text);
    }

protected:
    void OnGridClick(UINT id, int, CWnd* control, LPVOID params)
    {
        auto* e = static_cast<GRIDEVENT*>(params);
        EXPECT_EQ(id, static_cast<UINT>(IDC_GRID));
        EXPECT_EQ(control, grid);
        clicks.push_back(static_cast<const LONG*>(e->params)[0]);
        clicks.push_back(static_cast<const LONG*>(e->params)[1]);
    }
};

BEGIN_MESSAGE_MAP(CGridDlg, CDialog)
    ON_VBXEVENT(g_clickAtom, IDC_GRID, OnGridClick)
END_MESSAGE_MAP()

class Grid : public Console {
protected:
    Grid()
    {
        std::string error;
        EXPECT_TRUE(ktw::LoadResourceText(nullptr, R"(
dialog 400 10 10 200 120 caption "Grid" style WS_POPUP|WS_CAPTION|DS_MODALFRAME
  control 2502 SpreadSheet "" 3 3 190 90 style WS_TABSTOP
  control 2 BUTTON "Cancel" 150 100 40 14 style WS_TABSTOP
end
)", &error)) << error;
        g_clickAtom = GlobalAddAtom("CLICK");
    }
};

TEST_F(Grid, EventsReachTheMapByTheirAtomAndValuesGoThroughPropertyNumbers)
{
    CGridDlg dlg;
    driver.Then([&] {
        ASSERT_NE(dlg.grid, nullptr);
        HWND g = dlg.grid->m_hWnd;
        // Sizes the grid so that column 2, row 3 exists before the text is sent there.
        dlg.grid->SetNumProperty("MaxRows", 10);
        dlg.grid->SetNumProperty("MaxCols", 4);
        EXPECT_TRUE(dlg.UpdateData(FALSE)); // the clip text to column 2, row 3
        dlg.grid->SetNumProperty("Col", 2);
        dlg.grid->SetNumProperty("Row", 3);
        dlg.grid->SetNumProperty("Col2", 2);
        dlg.grid->SetNumProperty("Row2", 3);
        // Reading the block back ends its row with a line break that the member never held.
        EXPECT_EQ(dlg.grid->GetStrProperty("Clip").str(), "R\xE9seau\r\n");
        EXPECT_EQ(dlg.grid->GetNumProperty(31), 2);
        ktw::GridClick(g, 4, 7);
        EXPECT_EQ(dlg.clicks, (std::vector<LONG> { 4, 7 }));
        // Moves both ends of the block to row 9, so reading back changes row from 3 to 9.
        dlg.grid->SetNumProperty(50, 9);
        dlg.grid->SetNumProperty(51, 9);
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.row, 9);
        EXPECT_EQ(dlg.grid->GetNumProperty("NoSuchProperty"), 0);
        driver.Click(IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(Grid, HelpAsksForTheActiveFramesTopicOrTheIndex)
{
    // The list outlives a test, and the count below must cover just these two commands.
    ktw::ClearHelpRequests();
    app.m_pszExeName = "MINI.EXE";
    // No child is open yet, so this asks for the index, in a file named after the program:
    // MINI.EXE gives MINI.HLP.
    Command(ID_HELP_INDEX);
    NewMini();
    Command(ID_HELP);
    ASSERT_EQ(ktw::HelpRequests().size(), 2u);
    EXPECT_EQ(ktw::HelpRequests()[0].command, static_cast<UINT>(HELP_INDEX));
    EXPECT_EQ(ktw::HelpRequests()[0].file, "MINI.HLP");
    EXPECT_EQ(ktw::HelpRequests()[1].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(ktw::HelpRequests()[1].data, 0x20000u + 3000u); // the child frame's resource
}

} // namespace
