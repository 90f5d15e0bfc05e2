// The printer context and the grid's own printing: pages recorded as the print service
// would get them, the default-printer rule of the print dialog, Cancel between pages.
#include "helpers.h"

#include "platform/ui/core/printing.h"
#include "platform/ui/core/spreadsheet.h"

using namespace ktwtest;

namespace {

// Builds the grid that the grid tests print and picks the text out of recorded pages.
class Printing : public CoreTest {
protected:
    // Col and Row with Col2 and Row2 mark a block, and setting Clip fills it from tab-separated
    // text. The block must therefore be set before each Clip.
    HWND FilledGrid(int rows)
    {
        HWND g = Child("SpreadSheet", 0, 2500);
        ktw::GridSetNumber(g, "MaxCols", 3);
        ktw::GridSetNumber(g, "MaxRows", rows);
        ktw::GridSetNumber(g, "Col", 2);
        ktw::GridSetNumber(g, "TypeHAlign", 1);
        ktw::GridSetNumber(g, "Col", 1);
        // Row 0 holds the column titles. Columns 1 to 3 stay selected from here on, so the loop
        // moves only Row and Row2.
        ktw::GridSetNumber(g, "Row", 0);
        ktw::GridSetNumber(g, "Col2", 3);
        ktw::GridSetNumber(g, "Row2", 0);
        ktw::GridSetText(g, "Clip", "Network\tHops\tZone\t");
        // Row 17, for example, becomes N17, 1 and Zone 17, since 17 % 16 is 1.
        for (int r = 1; r <= rows; ++r) {
            ktw::GridSetNumber(g, "Row", r);
            ktw::GridSetNumber(g, "Row2", r);
            ktw::GridSetText(g, "Clip", "N" + std::to_string(r) + "\t" + std::to_string(r % 16) + "\tZone " +
                                            std::to_string(r));
        }
        ktw::GridSetText(g, "PrintJobName", "K490MF Routing Table   Router 1");
        ktw::GridSetText(g, "PrintAbortMsg", "Printing Router 1  Click Cancel to quit");
        // /l and /r place text left and right, /p becomes the page number and /n starts a new
        // line.
        ktw::GridSetText(g, "PrintHeader", "/lRouter 1/rpage /p/n/n");
        ktw::GridSetNumber(g, "PrintBorder", 0);
        ktw::GridSetNumber(g, "PrintColHeaders", 1);
        ktw::GridSetNumber(g, "PrintGrid", 0);
        return g;
    }
    // Keeps the recorded order, which the page checks rely on to tell titles from cells.
    static std::vector<std::string> Texts(const std::vector<ktw::PrintItem>& page)
    {
        std::vector<std::string> out;
        for (const auto& i : page) {
            if (i.kind == ktw::PrintItem::Kind::Text) {
                out.push_back(i.text);
            }
        }
        return out;
    }
};

TEST_F(Printing, ReturnDefaultFailsWithoutAPrinterUntilOneIsChosen)
{
    PRINTDLG pd {};
    pd.lStructSize = sizeof pd;
    // PD_RETURNDEFAULT asks for the default printer without showing a dialog, so no answer is
    // queued for it.
    pd.Flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEFAULTPRN));
    // Accepting the setup dialog is what makes a default printer known to the next call.
    driver.ExpectPrint(true);
    pd.Flags = PD_PRINTSETUP;
    EXPECT_TRUE(PrintDlg(&pd));
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_TRUE(ktw::IsPrinterDc(pd.hDC));
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSY), 96);
    EXPECT_GT(GetDeviceCaps(pd.hDC, VERTRES), GetDeviceCaps(pd.hDC, HORZRES));
    DeleteDC(pd.hDC);
    EXPECT_FALSE(ktw::IsPrinterDc(pd.hDC));
}

TEST_F(Printing, ADocumentIsRecordedPageByPageAndAnAbortedOneIsDropped)
{
    HDC dc = ktw::CreatePrinterDc("Printer", "");
    EXPECT_FALSE(TextOut(dc, 0, 0, "x", 1)); // outside a page
    DOCINFO di { sizeof di, "job", nullptr };
    ASSERT_GT(StartDoc(dc, &di), 0);
    // One context holds one open document at a time.
    EXPECT_EQ(StartDoc(dc, &di), SP_ERROR);
    StartPage(dc);
    TextOut(dc, 10, 20, "Hello", 5);
    // Moving the pen records nothing, so the page ends up with two items, the text and the line.
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 100, 0);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_NE(ktw::LastPrintJob(), nullptr);
    const ktw::PrintJob& job = *ktw::LastPrintJob();
    EXPECT_EQ(job.name, "job");
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_EQ(job.pages[0].size(), 2u);
    EXPECT_EQ(job.pages[0][0].text, "Hello");
    EXPECT_EQ(job.pages[0][1].x2, 100);

    DOCINFO second { sizeof di, "second", nullptr };
    StartDoc(dc, &second);
    StartPage(dc);
    EXPECT_EQ(AbortDoc(dc), 1);
    // The abort has already closed the document, so there is nothing left to end, and the last job
    // is still the first one.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(ktw::LastPrintJob()->name, "job");
    DeleteDC(dc);
}

TEST_F(Printing, TheGridPrintsEveryRowUnderTheHeaderOnEachPage)
{
    ktw::SetDefaultPrinter("Printer");
    HWND g = FilledGrid(200);
    // Printing runs to its end inside this call, so the job can be read right after it.
    ASSERT_TRUE(ktw::GridSetNumber(g, "Action", SS_ACTION_PRINT));
    const ktw::PrintJob* job = ktw::LastPrintJob();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->name, "K490MF Routing Table   Router 1");
    ASSERT_GE(job->pages.size(), 3u);
    // Runs on across the pages, so a row lost or printed twice at a page break shows up as a wrong
    // name.
    int next = 1;
    for (std::size_t p = 0; p < job->pages.size(); ++p) {
        auto t = Texts(job->pages[p]);
        ASSERT_GE(t.size(), 5u);
        EXPECT_EQ(t[0], "Router 1");
        EXPECT_EQ(t[1], "page " + std::to_string(p + 1));
        EXPECT_EQ((std::vector<std::string>(t.begin() + 2, t.begin() + 5)),
                  (std::vector<std::string> { "Network", "Hops", "Zone" }));
        // The first five texts are the two header parts and the three column titles; after them
        // each row adds three cells, and i stands on the first.
        for (std::size_t i = 5; i < t.size(); i += 3) {
            EXPECT_EQ(t[i], "N" + std::to_string(next++));
        }
        for (const auto& item : job->pages[p]) {
            EXPECT_EQ(item.kind, ktw::PrintItem::Kind::Text); // no lines with PrintGrid 0 and no border
        }
    }
    EXPECT_EQ(next, 201);
    // "/n/n": two empty lines between the title line and the column titles.
    const auto& first = job->pages[0];
    int line = first[5].y - first[2].y; // column titles to the first row
    // The title line and the two empty ones make three lines, plus an offset of 2. With a line
    // height of 20 the column titles would stand 62 below the title.
    EXPECT_EQ(first[2].y - 2 - first[0].y, 3 * line);
    EXPECT_FALSE(IsWindow(FindWindow("KtwGridPrintBox", nullptr))); // the box is gone
}

TEST_F(Printing, GridPrintingWithoutAPrinterPrintsNothing)
{
    HWND g = FilledGrid(3);
    // No default printer is set in this test, so the action is refused before a job exists.
    EXPECT_FALSE(ktw::GridSetNumber(g, "Action", SS_ACTION_PRINT));
    EXPECT_EQ(ktw::LastPrintJob(), nullptr);
}

// A click on Cancel that waits in the queue is seen by the pump between pages.
LRESULT CancelLaterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 7) {
        HWND box = FindWindow("KtwGridPrintBox", nullptr);
        HWND cancel = GetDlgItem(box, IDCANCEL);
        PostMessage(cancel, WM_LBUTTONDOWN, 0, 0);
        PostMessage(cancel, WM_LBUTTONUP, 0, 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Printing, CancelInTheBoxEndsTheJob)
{
    ktw::SetDefaultPrinter("Printer");
    // Enough rows for several pages, so that there is a gap between pages in which Cancel can be
    // seen.
    HWND g = FilledGrid(200);
    HWND w = CreateClassWindow({ .className = "CancelLater", .proc = CancelLaterProc, .width = 1, .height = 1 });
    // Posted before printing starts, the message waits until the grid's own pump dispatches it. By
    // then the box exists and the window procedure can find it.
    PostMessage(w, WM_USER + 7, 0, 0);
    EXPECT_FALSE(ktw::GridSetNumber(g, "Action", SS_ACTION_PRINT));
    EXPECT_EQ(ktw::LastPrintJob(), nullptr);
}

} // namespace
