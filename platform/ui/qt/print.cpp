// Printing a recorded job through QPrinter: to the chosen printer, or into a PDF file named
// by the print dialog or by the setting KTW_PRINT_PDF. The job's units (96 per inch) are
// scaled to the printer's resolution.
#include "platform/ui/qt/fonts.h"
#include "platform/ui/qt/services.h"
#include "platform/ui/qt/text.h"
#include "platform/win/dospath.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdlib>

namespace ktw::qt {

// A named PDF file takes precedence over a printer name, and with both empty the QPrinter keeps
// its default target. The result is false when painting cannot begin, a further page cannot be
// started or the final end() fails.
bool PrintJobTo(const ktw::PrintJob& job, const std::string& pdfFile, const std::string& printerName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(FromCp1252(job.name));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Puts the origin at the paper's corner instead of the printable area's, so item positions
    // count from the sheet's edge.
    printer.setFullPage(true);
    if (!pdfFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdfFile));
    } else if (!printerName.empty()) {
        printer.setPrinterName(FromCp1252(printerName));
    }
    QPainter p;
    if (!p.begin(&printer)) {
        return false;
    }
    // A job at 96 units per inch on a 1200 dpi printer gets the factor 12.5; a job with dpi 0
    // counts as 96, which also avoids dividing by zero.
    const double scale = printer.resolution() / static_cast<double>(job.dpi ? job.dpi : 96);
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // begin() has already opened the first page, so newPage() is called only from the second
        // on.
        if (i > 0 && !printer.newPage()) {
            p.end();
            return false;
        }
        p.save();
        p.scale(scale, scale);
        for (const auto& item : job.pages[i]) {
            if (item.kind == ktw::PrintItem::Kind::Line) {
                p.setPen(QPen(Qt::black, 1));
                p.drawLine(item.x, item.y, item.x2, item.y2);
                continue;
            }
            QFont f = QtFont(item.font);
            p.setFont(f);
            QFontMetrics fm(f, &printer);
            // drawText() places the baseline at the given y, so the ascent is added to make item.y
            // the top of the text.
            p.drawText(QPointF(item.x, item.y + QFontMetricsF(f).ascent()), FromCp1252(item.text));
        }
        p.restore();
    }
    return p.end();
}

namespace {

std::string PdfSetting()
{
    const char* v = std::getenv("KTW_PRINT_PDF");
    return v && *v ? v : "";
}

class Service : public ktw::PrintService {
public:
    std::string DefaultPrinter() override
    {
        // With the setting present, "PDF" stands in as a printer name, which Print() recognises
        // and turns back into the file.
        if (!PdfSetting().empty()) {
            return "PDF";
        }
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        return info.isNull() ? std::string() : ToCp1252(info.printerName());
    }
    bool Print(const ktw::PrintJob& job) override
    {
        // The dialog names a host file; a program's DOCINFO a DOS path.
        std::string file = job.output.empty()        ? (job.printer == "PDF" ? PdfSetting() : "")
                           : job.output[0] == '/' ? job.output
                                                  : HostPath(job.output);
        // Without this stop, "PDF" with no file would reach PrintJobTo() with both names empty and
        // go to the default printer.
        if (file.empty() && job.printer == "PDF") {
            return false;
        }
        return PrintJobTo(job, file, job.printer == "PDF" ? "" : job.printer);
    }
};

} // namespace

ktw::PrintService& QtPrint()
{
    static Service s;
    return s;
}

} // namespace ktw::qt
