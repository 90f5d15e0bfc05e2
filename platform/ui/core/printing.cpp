// The printer device context: a job recorded page by page, handed to the print service.
#include "platform/ui/core/printing.h"

#include <map>

namespace {

// The page size follows from the resolution: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5,
// rounded to 794 and 1123 pixels. The three constants have to change together.
constexpr int kDpi = 96;
constexpr int kWidth = 794;   // A4, 210 mm
constexpr int kHeight = 1123; // 297 mm

struct PrinterDc {
    ktw::PrintJob job;
    bool inDoc = false, inPage = false;
    POINT pos {};
    ABORTPROC abort = nullptr;
};

// An entry here is what makes a device context a printer one. P looks the handle up, and the calls
// below fail for a handle without an entry.
std::map<HDC, PrinterDc> g_printers;
ktw::PrintService* g_service = nullptr;
std::string g_default;
std::string g_chosen, g_chosenOutput;
ktw::PrintJob g_last;
bool g_hasLast = false;
int g_jobs = 0;

PrinterDc* P(HDC dc)
{
    auto it = g_printers.find(dc);
    return it == g_printers.end() ? nullptr : &it->second;
}

// Drawing is accepted only while a page is open. The pointer leads into job.pages, whose elements
// can move at the next StartPage, so it must not be kept.
std::vector<ktw::PrintItem>* Page(HDC dc)
{
    PrinterDc* p = P(dc);
    return p && p->inPage ? &p->job.pages.back() : nullptr;
}

} // namespace

int StartDoc(HDC dc, const DOCINFO* info)
{
    PrinterDc* p = P(dc);
    if (!p || p->inDoc) {
        return SP_ERROR;
    }
    p->job.pages.clear();
    p->job.name = info && info->lpszDocName ? info->lpszDocName : "";
    // Without an output file here, the one given to CreatePrinterDc stays in force.
    if (info && info->lpszOutput) {
        p->job.output = info->lpszOutput;
    }
    p->inDoc = true;
    // One counter serves all contexts, so job numbers start at 1 and cannot be mistaken for
    // SP_ERROR.
    return ++g_jobs;
}

int StartPage(HDC dc)
{
    PrinterDc* p = P(dc);
    if (!p || !p->inDoc || p->inPage) {
        return SP_ERROR;
    }
    p->job.pages.emplace_back();
    p->inPage = true;
    return 1;
}

int EndPage(HDC dc)
{
    PrinterDc* p = P(dc);
    if (!p || !p->inPage) {
        return SP_ERROR;
    }
    p->inPage = false;
    return 1;
}

int EndDoc(HDC dc)
{
    PrinterDc* p = P(dc);
    if (!p || !p->inDoc) {
        return SP_ERROR;
    }
    // A page still open is closed along with the document, and both flags are down before the
    // service gets the job.
    p->inDoc = p->inPage = false;
    bool ok = true;
    if (g_service) {
        ok = g_service->Print(p->job);
    } else {
        // A copy is needed, because the pages are cleared below while LastPrintJob goes on
        // pointing at g_last.
        g_last = p->job;
        g_hasLast = true;
    }
    p->job.pages.clear();
    return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc)
{
    PrinterDc* p = P(dc);
    if (!p || !p->inDoc) {
        return SP_ERROR;
    }
    p->inDoc = p->inPage = false;
    p->job.pages.clear(); // nothing of an ended job reaches the printer
    return 1;
}

int SetAbortProc(HDC dc, ABORTPROC proc)
{
    PrinterDc* p = P(dc);
    if (!p) {
        return SP_ERROR;
    }
    p->abort = proc;
    return 1;
}

BOOL ktw::detail::PrinterTextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    auto* page = Page(dc);
    if (!page || !text || count < 0) {
        return FALSE;
    }
    ktw::PrintItem item;
    item.x = x;
    item.y = y;
    // count sets the length, so text needs no terminating zero, but count bytes must be readable.
    item.text.assign(text, static_cast<std::size_t>(count));
    item.font = ktw::FontOf(ktw::DcFont(dc));
    page->push_back(std::move(item));
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old)
{
    PrinterDc* p = P(dc);
    if (!p) {
        return FALSE;
    }
    if (old) {
        *old = p->pos;
    }
    p->pos = POINT { x, y };
    return TRUE;
}

// Each line starts at the current position and leaves it at its end, so calls chain: MoveToEx to
// (10,10), then LineTo (50,10) and (50,40), records (10,10)-(50,10) and (50,10)-(50,40). A refused
// call leaves the position alone.
BOOL LineTo(HDC dc, int x, int y)
{
    PrinterDc* p = P(dc);
    auto* page = Page(dc);
    if (!p || !page) {
        return FALSE;
    }
    ktw::PrintItem item;
    item.kind = ktw::PrintItem::Kind::Line;
    item.x = p->pos.x;
    item.y = p->pos.y;
    item.x2 = x;
    item.y2 = y;
    page->push_back(item);
    p->pos = POINT { x, y };
    return TRUE;
}

namespace ktw {

void SetPrintService(PrintService* service) { g_service = service; }
PrintService* GetPrintService() { return g_service; }
void SetDefaultPrinter(const std::string& name) { g_default = name; }
const PrintJob* LastPrintJob() { return g_hasLast ? &g_last : nullptr; }
bool IsPrinterDc(HDC dc) { return P(dc) != nullptr; }

HDC CreatePrinterDc(const std::string& printer, const std::string& output)
{
    HDC dc = CreateCompatibleDC(nullptr);
    PrinterDc p;
    p.job.printer = printer;
    p.job.output = output;
    p.job.width = kWidth;
    p.job.height = kHeight;
    p.job.dpi = kDpi;
    g_printers[dc] = std::move(p);
    return dc;
}

} // namespace ktw

namespace ktw::detail {

bool PrinterCaps(HDC dc, int index, int& value)
{
    if (!P(dc)) {
        return false;
    }
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: value = kDpi; break;
    case HORZRES: value = kWidth; break;
    case VERTRES: value = kHeight; break;
    // Other indexes answer 0 and still count as handled; false means only that dc is no printer
    // context.
    default: value = 0; break;
    }
    return true;
}

void ForgetPrinterDc(HDC dc) { g_printers.erase(dc); }

// A printer picked in the dialog wins over the service's default, and g_default counts only when
// no service is set.
std::string ChosenPrinter()
{
    if (!g_chosen.empty()) {
        return g_chosen;
    }
    return g_service ? g_service->DefaultPrinter() : g_default;
}

void ChoosePrinter(const std::string& name, const std::string& output)
{
    g_chosen = name;
    g_chosenOutput = output;
}

std::string ChosenOutput() { return g_chosenOutput; }

void ResetPrinting()
{
    g_printers.clear();
    g_service = nullptr;
    g_default.clear();
    g_chosen.clear();
    g_chosenOutput.clear();
    g_hasLast = false;
    g_last = {};
}

} // namespace ktw::detail
