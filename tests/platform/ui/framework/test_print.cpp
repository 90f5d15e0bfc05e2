// The framework's print path under the renderer: a view that counts its pages and draws 200
// lines on the printer context, printed to PDF through File Print and read back.
#include "console.h"
#include "tests/platform/ui/qt/pdftext.h"
#include "tests/platform/ui/qt/qtfixture.h"

#include "platform/ui/core/printing.h"

#include <cstdio>
#include <sstream>

using namespace mini;

namespace {

class CLinesDoc : public CDocument {
    DECLARE_DYNCREATE(CLinesDoc)
};
IMPLEMENT_DYNCREATE(CLinesDoc, CDocument)

// The document's title and "page N" on every page, then as many numbered lines as fit.
class CLinesView : public CView {
    DECLARE_DYNCREATE(CLinesView)
public:
    static constexpr int kLines = 200, kMargin = 48;
    int lineHeight = 0, perPage = 0;
    void OnBeginPrinting(HDC dc, CPrintInfo* info) override
    {
        TEXTMETRIC tm {};
        GetTextMetrics(dc, &tm);
        lineHeight = tm.tmHeight + tm.tmExternalLeading;
        perPage = (GetDeviceCaps(dc, VERTRES) - 2 * kMargin) / lineHeight - 2; // title and a gap
        info->SetMaxPage(static_cast<UINT>((kLines + perPage - 1) / perPage));
    }
    void OnPrint(HDC dc, CPrintInfo* info) override
    {
        const CString& title = GetDocument()->GetTitle();
        TextOut(dc, kMargin, kMargin, title, static_cast<int>(title.GetLength()));
        std::string page = "page " + std::to_string(info->m_nCurPage);
        SIZE size {};
        GetTextExtentPoint(dc, page.c_str(), static_cast<int>(page.size()), &size);
        TextOut(dc, GetDeviceCaps(dc, HORZRES) - kMargin - size.cx, kMargin, page.c_str(), static_cast<int>(page.size()));
        int first = static_cast<int>(info->m_nCurPage - 1) * perPage + 1;
        for (int n = first; n < first + perPage && n <= kLines; ++n) {
            std::string line = "Line " + std::to_string(n) + " of the routing table";
            int y = kMargin + (n - first + 2) * lineHeight;
            TextOut(dc, kMargin, y, line.c_str(), static_cast<int>(line.size()));
        }
    }
};
IMPLEMENT_DYNCREATE(CLinesView, CView)

// The renderer comes up before the console's test driver, so that the driver's scripted
// dialogs and waits stand in front of the renderer's; its print service stays.
struct RendererFirst {
    RendererFirst()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ktw::qt::StartRenderer(ktwqt::g_argc, ktwqt::g_argv);
    }
    ~RendererFirst() { ktw::qt::StopRenderer(); }
};

class FrameworkPrint : private RendererFirst, public Console {};

TEST_F(FrameworkPrint, FilePrintPutsEveryPageOfTheViewIntoThePdf)
{
    QDir().mkpath(KTW_BINARY_DIR "/qt-print");
    const std::string pdf = KTW_BINARY_DIR "/qt-print/framework.pdf";
    std::remove(pdf.c_str());
    qputenv("KTW_PRINT_PDF", QByteArray::fromStdString(pdf));
    auto* linesTemplate = new CMultiDocTemplate(3001, RUNTIME_CLASS(CLinesDoc), RUNTIME_CLASS(CMDIChildWnd),
                                                RUNTIME_CLASS(CLinesView));
    app.AddDocTemplate(linesTemplate);
    CDocument* doc = linesTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    doc->SetTitle("Routing Table Router 1");
    driver.ExpectPrint(true);
    Command(ID_FILE_PRINT);
    qunsetenv("KTW_PRINT_PDF");

    int status = 0;
    std::string info = ktwtest::RunCommand("pdfinfo '" + pdf + "' 2>/dev/null", &status);
    EXPECT_NE(info.find("Routing Table Router 1"), std::string::npos) << info; // the document's name
    auto pages = ktwqt::Pages(pdf);
    ASSERT_GE(pages.size(), 3u);
    int next = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        auto lines = ktwqt::Lines(pages[p]);
        ASSERT_GE(lines.size(), 2u) << p;
        std::size_t title = lines[0].find("Routing Table Router 1"), number = lines[0].find("page " + std::to_string(p + 1));
        EXPECT_NE(title, std::string::npos) << lines[0];
        EXPECT_NE(number, std::string::npos) << lines[0];
        EXPECT_LT(title, number) << lines[0];
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::istringstream row(lines[i]);
            std::string word, n;
            row >> word >> n;
            EXPECT_EQ(word + " " + n, "Line " + std::to_string(next)) << lines[i];
            ++next;
        }
    }
    EXPECT_EQ(next, CLinesView::kLines + 1);
}

} // namespace
