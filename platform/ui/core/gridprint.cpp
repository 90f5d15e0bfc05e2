// Printing the grid (Action 13): the header lines, the column titles and every data row, page
// after page, on the program's printer; a box with the abort message and Cancel stays up
// while the job runs, and Cancel ends it between pages.
#include "platform/ui/core/controls.h"
#include "platform/ui/core/internal.h"
#include "platform/ui/core/modal.h"
#include "platform/ui/core/printing.h"
#include "platform/ui/core/spreadsheet.h"

#include <algorithm>
#include <cstring>

namespace {

// A header line: its left, centred and right parts.
struct HeaderLine {
    std::string part[3];
};

// "/l", "/c", "/r" start the left, centred and right part; "/p" is the page number; "/n"
// ends a line, so "/lTitle/rpage /p/n/n" is the title line and two empty lines. Any other
// character after '/' stands for itself.
std::vector<HeaderLine> HeaderLines(const std::string& header, int page)
{
    std::vector<HeaderLine> lines;
    // No header gives no lines at all, so the table then starts right at the top margin.
    if (header.empty()) {
        return lines;
    }
    HeaderLine line;
    int part = 0;
    for (std::size_t i = 0; i < header.size(); ++i) {
        char c = header[i];
        // A '/' at the very end has no code after it and is printed as it is.
        if (c == '/' && i + 1 < header.size()) {
            char code = header[++i];
            switch (code) {
            case 'l': case 'L': part = 0; continue;
            case 'c': case 'C': part = 1; continue;
            case 'r': case 'R': part = 2; continue;
            case 'p': case 'P': line.part[part] += std::to_string(page); continue;
            case 'n': case 'N':
                lines.push_back(line);
                line = {};
                part = 0;
                continue;
            // An unknown code falls through to the append below, so "//" prints one slash.
            default: c = code; break;
            }
        }
        line.part[part] += c;
    }
    // The text after the last "/n" is a line too, even when empty, so a header with two "/n" takes
    // up three lines.
    lines.push_back(line);
    return lines;
}

int TextWidth(HDC dc, const std::string& t)
{
    SIZE s {};
    GetTextExtentPoint(dc, t.c_str(), static_cast<int>(t.size()), &s);
    return s.cx;
}

// The text cut to fit a width.
std::string Fit(HDC dc, const std::string& t, int width)
{
    std::string out = t;
    // Drops one character at a time from the end and measures again; when not even one character
    // fits, the result is empty.
    while (!out.empty() && TextWidth(dc, out) > width) {
        out.pop_back();
    }
    return out;
}

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Set by AbortBoxProc or Pump and read by PrintGrid between pages. It is shared by all jobs, so
// each job clears it before its box appears.
bool g_cancelled = false;

LRESULT AbortBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        // Just records the wish; the box stays up until PrintGrid sees the flag and destroys it.
        g_cancelled = true;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND AbortBox(HWND owner, const std::string& text)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = AbortBoxProc;
    wc.lpszClassName = "KtwGridPrintBox";
    RegisterClass(&wc); // once per run of the window system; again it does nothing
    HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME, "KtwGridPrintBox", "Printing", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                              200, 200, 320, 110, owner, nullptr, nullptr, nullptr);
    CreateWindow("STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 300, 40, box, nullptr, nullptr, nullptr);
    CreateWindow("BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 60, 80, 26, box,
                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDCANCEL)), nullptr, nullptr);
    SetActiveWindow(box);
    return box;
}

// What waits in the queue runs between pages, so a click on Cancel gets through.
void Pump()
{
    MSG m;
    while (!g_cancelled && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Posted again because this loop has taken the message off the queue, and the
            // program's own message loop still needs it in order to end.
            PostQuitMessage(static_cast<int>(m.wParam));
            g_cancelled = true;
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

} // namespace

namespace ktw::detail {

// Returns true when the whole document was handed to the printer, and false without a grid model
// or printer, on a failed start or end, or after a cancel.
bool PrintGrid(HWND grid)
{
    GridModel* m = GridOf(grid);
    if (!m) {
        return false;
    }
    PRINTDLG pd {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = GetParent(grid);
    // Takes the default printer without showing a dialog. The DC that comes back belongs to this
    // function, which deletes it at the end.
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlg(&pd) || !pd.hDC) {
        return false;
    }
    HDC dc = pd.hDC;
    GridPrintSettings set = GridPrintSettingsOf(grid);
    // Must come before any measuring: line height, padding and column widths all follow from the
    // grid's font.
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(grid, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    const int pageW = GetDeviceCaps(dc, HORZRES), pageH = GetDeviceCaps(dc, VERTRES);
    // Half an inch: 48 pixels at 96 per inch.
    const int margin = GetDeviceCaps(dc, LOGPIXELSX) / 2;
    const int lineH = tm.tmHeight + tm.tmExternalLeading + 4;
    const int pad = std::max<int>(2, tm.tmAveCharWidth / 2);

    // Visible columns, widths scaled down to the page when the sheet is wider.
    struct Col {
        int col, width, align;
    };
    std::vector<Col> cols;
    int total = 0;
    for (int c = 1; c <= m->MaxCols(); ++c) {
        const auto& f = m->ColumnAt(c);
        if (!f.hidden) {
            // Column widths are in characters. A width of 10 at 8 pixels per character with a pad
            // of 4 gives 80 + 8 = 88 pixels.
            cols.push_back({ c, std::max(1, f.width) * tm.tmAveCharWidth + 2 * pad, f.align });
            total += cols.back().width;
        }
    }
    const int usable = pageW - 2 * margin;
    if (total > usable) {
        for (auto& c : cols) {
            // Each column shrinks in the same proportion. The division rounds down, so together
            // they do not exceed the usable width.
            c.width = c.width * usable / total;
        }
        total = usable;
    }
    const int rows = m->DataRowCount();
    const int headerLines = static_cast<int>(HeaderLines(set.header, 1).size());
    const int top = margin + headerLines * lineH;
    // With a page 768 high, margin 48, line height 20 and one header line, top is 68, and (768 -
    // 48 - 68) / 20 = 32 lines, less one for the titles, leaves 31 rows. The minimum of 1 makes
    // each page advance, or the page loop would not end.
    const int perPage = std::max(1, (pageH - margin - top) / lineH - (set.colHeaders ? 1 : 0));

    g_cancelled = false;
    HWND box = AbortBox(GetParent(grid), set.abortMsg);
    DOCINFO di { sizeof(DOCINFO), set.jobName.c_str(), nullptr };
    bool ok = StartDoc(dc, &di) > 0;
    int row = 1;
    // The test for page 1 lets a grid without rows still print its header and titles. row runs on
    // from page to page.
    for (int page = 1; ok && (row <= rows || page == 1); ++page) {
        // Runs before StartPage, so a cancel is noticed while no page is open.
        Pump();
        if (g_cancelled) {
            break;
        }
        StartPage(dc);
        int y = margin;
        for (const HeaderLine& h : HeaderLines(set.header, page)) {
            if (!h.part[0].empty()) {
                TextOut(dc, margin, y, h.part[0].c_str(), static_cast<int>(h.part[0].size()));
            }
            if (!h.part[1].empty()) {
                TextOut(dc, (pageW - TextWidth(dc, h.part[1])) / 2, y, h.part[1].c_str(), static_cast<int>(h.part[1].size()));
            }
            if (!h.part[2].empty()) {
                TextOut(dc, pageW - margin - TextWidth(dc, h.part[2]), y, h.part[2].c_str(),
                        static_cast<int>(h.part[2].size()));
            }
            y += lineH;
        }
        const int tableTop = y;
        // Prints one row at the current y and moves y down a line. Row 0 holds the column titles.
        auto printRow = [&](int r) {
            int x = margin;
            for (const Col& c : cols) {
                std::string t = Fit(dc, m->Cell(c.col, r), c.width - 2 * pad);
                int w = TextWidth(dc, t);
                // Alignment 1 is right, 2 is centred, anything else left. For a text 40 wide in a
                // column of 88 with pad 4, the offsets are 44, 24 and 4.
                int tx = c.align == 1 ? x + c.width - pad - w : c.align == 2 ? x + (c.width - w) / 2 : x + pad;
                if (!t.empty()) {
                    TextOut(dc, tx, y + 2, t.c_str(), static_cast<int>(t.size()));
                }
                x += c.width;
            }
            y += lineH;
        };
        if (set.colHeaders) {
            printRow(0);
        }
        for (int n = 0; n < perPage && row <= rows; ++n) {
            printRow(row++);
        }
        if (set.grid) {
            // y has moved on by whole lines from tableTop, so the last pass draws the line under
            // the last row.
            for (int ly = tableTop; ly <= y; ly += lineH) {
                Line(dc, margin, ly, margin + total, ly);
            }
            int x = margin;
            // Goes one past the last column to draw the closing line on the right.
            for (std::size_t i = 0; i <= cols.size(); ++i) {
                Line(dc, x, tableTop, x, y);
                x += i < cols.size() ? cols[i].width : 0;
            }
        } else if (set.border) {
            Line(dc, margin, tableTop, margin + total, tableTop);
            Line(dc, margin + total, tableTop, margin + total, y);
            Line(dc, margin + total, y, margin, y);
            Line(dc, margin, y, margin, tableTop);
        }
        EndPage(dc);
    }
    // A click on Cancel made during the last page still counts here, before the document is
    // closed.
    Pump();
    if (g_cancelled) {
        AbortDoc(dc);
        ok = false;
    } else if (ok) {
        ok = EndDoc(dc) > 0;
    }
    // A message handled in Pump may already have destroyed the box.
    if (IsWindow(box)) {
        DestroyWindow(box);
    }
    DeleteDC(dc);
    return ok;
}

} // namespace ktw::detail
