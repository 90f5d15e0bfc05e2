// The printer device context and the print service. PrintDlg with PD_RETURNDC gives a
// printer context; what is drawn on it between StartDoc and EndDoc is recorded as a job of
// pages and handed to the print service at EndDoc (the renderer prints it through the
// desktop's printer or into a PDF file). Without a service the last job is kept for tests.
//
// The context's units are pixels at 96 per inch on an A4 page (GetDeviceCaps answers
// HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY so), so text measures as it does on the screen.
// PD_RETURNDEFAULT fails (PDERR_NODEFAULTPRN) when there is no default printer; a printer
// chosen in the print dialog then serves as the program's printer for the rest of the run.
#pragma once
#include "platform/ui/core/draw.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

struct DOCINFO {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
};
using ABORTPROC = BOOL (*)(HDC, int);
#define SP_ERROR (-1)
#define PDERR_NODEFAULTPRN 0x1008

int StartDoc(HDC dc, const DOCINFO* info); // a job number, SP_ERROR
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
// TextOut (draw.h) on a printer context adds the text to the page.
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);

namespace ktw {

struct PrintItem {
    enum class Kind { Text, Line } kind = Kind::Text;
    int x = 0, y = 0;   // text: top left; line: from
    int x2 = 0, y2 = 0; // line: to
    std::string text;   // CP1252
    LOGFONT font {};
};

struct PrintJob {
    std::string name;    // the document name of StartDoc
    std::string printer; // the printer chosen, or the default
    std::string output;  // a file to print into (DOCINFO or the print dialog), or empty
    int width = 0, height = 0, dpi = 96;
    std::vector<std::vector<PrintItem>> pages;
};

class PrintService {
public:
    virtual ~PrintService() = default;
    virtual std::string DefaultPrinter() = 0; // empty: none
    virtual bool Print(const PrintJob& job) = 0;
};

void SetPrintService(PrintService* service); // nullptr: record only
PrintService* GetPrintService();
// The default printer when no service is set (tests); empty: none.
void SetDefaultPrinter(const std::string& name);
const PrintJob* LastPrintJob(); // the last job ended without a service
bool IsPrinterDc(HDC dc);
// Makes a printer context for a printer (PrintDlg uses it); output as for PrintJob.
HDC CreatePrinterDc(const std::string& printer, const std::string& output);

} // namespace ktw

namespace ktw::detail {
bool PrinterCaps(HDC dc, int index, int& value); // for GetDeviceCaps
BOOL PrinterTextOut(HDC dc, int x, int y, LPCSTR text, int count); // TextOut on a printer context
void ForgetPrinterDc(HDC dc);                     // DeleteDC
// TextOut on a printer's device context (TextOut of draw.cpp hands it on).
BOOL PrinterTextOut(HDC dc, int x, int y, LPCSTR text, int count);
std::string ChosenPrinter();                      // chosen in the dialog, else the default
std::string ChosenOutput();                       // the file chosen with it, if any
void ChoosePrinter(const std::string& name, const std::string& output);
void ResetPrinting();
} // namespace ktw::detail
