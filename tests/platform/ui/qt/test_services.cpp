// The desktop clipboard both ways, and printing to PDF read back by pdftotext.
#include "qtfixture.h"

#include "platform/ui/core/printing.h"
#include "platform/ui/core/spreadsheet.h"
#include "pdftext.h"

#include <QClipboard>
#include <QCursor>
#include <QMimeData>
#include <cstring>
#include <sstream>

using namespace ktwqt;

namespace {

// The size comes from the string, so zero bytes inside it are copied too, and no terminator is
// added: a caller that needs one puts it into the string. Nothing here frees the handle, because
// SetClipboardData takes it over.
HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

class Services : public QtTest {};

TEST_F(Services, ClipboardTextAndARegisteredFormatBothWays)
{
    UINT users = RegisterClipboardFormat("KTW3UserList");
    // The length is given because the record holds zero bytes, at which a plain literal would end:
    // 4 bytes, the 5 of "guest" and a closing zero make 10.
    const std::string record("\x02\x00\x00\x00guest\x00", 10);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // CF_TEXT ends at a zero byte, so one is appended to the 12 bytes of text. Qt's text below
    // must come without it.
    SetClipboardData(CF_TEXT, Block(std::string("M\xFCller\tyes\r\n", 12) + '\0'));
    SetClipboardData(users, Block(record));
    CloseClipboard();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QString::fromUtf8("Müller\tyes\r\n"));
    EXPECT_EQ(mime->data("application/x-ktw-KTW3UserList"), QByteArray(record.data(), 10));

    // From outside: the text and a block of 7 bytes, kept at their true size.
    auto* outside = new QMimeData;
    outside->setText(QString::fromUtf8("Zürich – 2"));
    // The literal is in two parts because a, b and c are hex digits and would be read into the
    // escape before them. 4 + 3 bytes make 7.
    outside->setData("application/x-ktw-KTW3UserList", QByteArray("\x01\x00\x00\x00" "abc", 7));
    QApplication::clipboard()->setMimeData(outside);
    Drain();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    // In CP1252 the en dash is the single byte 0x96. The comparison also needs the block to end in
    // a zero, which Qt's text did not carry.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "Z\xFCrich \x96 2");
    GlobalUnlock(text);
    HANDLE block = GetClipboardData(users);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 7u);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "\x01\x00\x00\x00" "abc", 7), 0);
    GlobalUnlock(block);
    CloseClipboard();
}

TEST_F(Services, TheWaitCursorIsShownOverEverythingAtOnce)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // No Drain before this: the override has to be there as soon as SetCursor returns.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetCursor(arrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Services, TwoHundredGridRowsPrintedToPdf)
{
    QDir().mkpath(KTW_BINARY_DIR "/qt-print");
    const std::string pdf = KTW_BINARY_DIR "/qt-print/grid.pdf";
    // A PDF left by an earlier run could otherwise be read below as this one's output.
    QFile::remove(QString::fromStdString(pdf));
    qputenv("KTW_PRINT_PDF", QByteArray::fromStdString(pdf));
    HWND frame = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND g = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 0, 0, 380, 280, frame, IdOf(2502), nullptr, nullptr);
    ktw::GridSetNumber(g, "Redraw", 0);
    ktw::GridSetNumber(g, "MaxCols", 3);
    ktw::GridSetNumber(g, "MaxRows", 200);
    // Col picks the column that the alignment is set for. The check of where the Hops digits end
    // rests on it.
    ktw::GridSetNumber(g, "Col", 2);
    ktw::GridSetNumber(g, "TypeHAlign", 1);
    ktw::GridSetNumber(g, "Col", 1);
    // Col to Col2 and Row to Row2 bound the block that Clip fills, with tabs between cells. Row 0
    // takes the column headings.
    ktw::GridSetNumber(g, "Row", 0);
    ktw::GridSetNumber(g, "Col2", 3);
    ktw::GridSetNumber(g, "Row2", 0);
    ktw::GridSetText(g, "Clip", "Network\tHops\tZone\t");
    // Columns 1 to 3 stay selected from above, so only the row moves. The remainder mixes one and
    // two digits: row 15 gives 15, row 16 gives 0.
    for (int r = 1; r <= 200; ++r) {
        ktw::GridSetNumber(g, "Row", r);
        ktw::GridSetNumber(g, "Row2", r);
        ktw::GridSetText(g, "Clip", "Net" + std::to_string(r) + "\t" + std::to_string(r % 16) + "\tZone" + std::to_string(r));
    }
    ktw::GridSetNumber(g, "Redraw", 1);
    ktw::GridSetText(g, "PrintJobName", "K490MF Routing Table   Router 1");
    ktw::GridSetText(g, "PrintHeader", "/lRouter 1/rpage /p/n/n");
    ktw::GridSetNumber(g, "PrintColHeaders", 1);
    ktw::GridSetNumber(g, "PrintBorder", 0);
    ktw::GridSetNumber(g, "PrintGrid", 0);
    ASSERT_TRUE(ktw::GridSetNumber(g, "Action", SS_ACTION_PRINT));
    qunsetenv("KTW_PRINT_PDF");

    auto pages = Pages(pdf);
    ASSERT_GE(pages.size(), 3u);
    // Runs on across the pages, so a row lost or printed twice at a page break shows up as a wrong
    // number.
    int next = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        auto lines = Lines(pages[p]);
        ASSERT_GE(lines.size(), 3u) << p;
        EXPECT_NE(lines[0].find("Router 1"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("page " + std::to_string(p + 1)), std::string::npos) << lines[0];
        EXPECT_LT(lines[0].find("Router 1"), lines[0].find("page")); // title left, number right
        std::istringstream head(lines[1]);
        std::string a, b, c;
        head >> a >> b >> c;
        EXPECT_EQ(a + " " + b + " " + c, "Network Hops Zone") << lines[1];
        // Set anew from each page's first row; npos means no row has been measured yet.
        std::size_t hopsEnd = std::string::npos;
        for (std::size_t i = 2; i < lines.size(); ++i) {
            std::istringstream row(lines[i]);
            std::string net, hops, zone;
            row >> net >> hops >> zone;
            EXPECT_EQ(net, "Net" + std::to_string(next)) << lines[i];
            EXPECT_EQ(hops, std::to_string(next % 16)) << lines[i];
            EXPECT_EQ(zone, "Zone" + std::to_string(next)) << lines[i];
            // Hops is right-aligned: one and two digits end in the same place.
            std::size_t end = lines[i].find(hops, lines[i].find(net) + net.size()) + hops.size();
            // The search for hops starts behind the network name, which may hold the same digits:
            // in row 1 the "1" of "Net1" would be found first.
            if (hopsEnd == std::string::npos) {
                hopsEnd = end;
            }
            EXPECT_NEAR(static_cast<double>(end), static_cast<double>(hopsEnd), 1.0) << lines[i];
            ++next;
        }
    }
    // One past the last row: all 200 were read.
    EXPECT_EQ(next, 201);
}

// What a program (or the framework's print path) draws on the printer context reaches the PDF.
TEST_F(Services, DrawingOnThePrinterContextReachesThePdf)
{
    QDir().mkpath(KTW_BINARY_DIR "/qt-print");
    const std::string pdf = KTW_BINARY_DIR "/qt-print/context.pdf";
    QFile::remove(QString::fromStdString(pdf));
    qputenv("KTW_PRINT_PDF", QByteArray::fromStdString(pdf));
    PRINTDLG pd {};
    pd.lStructSize = sizeof pd;
    // PD_RETURNDEFAULT answers with the default printer without showing a dialog, and PD_RETURNDC
    // has a context made for it, which is deleted at the end.
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    ASSERT_TRUE(PrintDlg(&pd));
    DOCINFO di { sizeof di, "K490 User List\nRouter 1", nullptr };
    ASSERT_GT(StartDoc(pd.hDC, &di), 0);
    for (int page = 1; page <= 2; ++page) {
        StartPage(pd.hDC);
        // The text is CP1252, one byte for each character, so size() is also the count TextOut
        // wants.
        std::string t = "User list page " + std::to_string(page) + " f\xFCr Z\xFCrich";
        TextOut(pd.hDC, 96, 96, t.c_str(), static_cast<int>(t.size()));
        MoveToEx(pd.hDC, 96, 130, nullptr);
        LineTo(pd.hDC, 500, 130);
        EndPage(pd.hDC);
    }
    ASSERT_GT(EndDoc(pd.hDC), 0);
    DeleteDC(pd.hDC);
    qunsetenv("KTW_PRINT_PDF");
    auto pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    // The second page is read, so the page break and the umlauts are checked together.
    EXPECT_NE(pages[1].find("User list page 2 für Zürich"), std::string::npos) << pages[1];
}

} // namespace
