// Switching between two pages of a paged frame (about 40 controls each) against the floor
// of the window system's core: creating and destroying the same two templates as modeless
// dialogs. Both run in the same loop, so a loaded machine slows both alike; the target is
// the ratio (at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "controls/pagedframe.h"
#include "controls/resources.h"

namespace {

// The page numbers tie the form views to the dialog templates added under them. The document
// template's number also selects its string and menu in kBenchResources.
constexpr UINT kPageA = 9201;
constexpr UINT kPageB = 9202;
constexpr UINT kDocTemplate = 9200;

// A page template: 10 labels, 20 edit fields, 6 check boxes and 4 combo boxes.
ktw::DialogTemplate PageTemplate(int seed)
{
    ktw::DialogTemplate t;
    t.style = WS_CHILD;
    t.cx = 300;
    t.cy = 220;
    // Adds one control, a visible child 12 units high; the caller chooses the rest.
    auto add = [&](int id, const char* cls, const std::string& text, DWORD style, short x, short y, short cx) {
        ktw::DialogItemTemplate i;
        i.id = id;
        i.className = cls;
        i.text = text;
        i.style = WS_CHILD | WS_VISIBLE | style;
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = 12;
        t.items.push_back(i);
    };
    // Ten rows, 20 units apart, from y = 6 to 186. Row r takes the ids 1000 + 2r and 1001 + 2r, so
    // the last row has 1018 and 1019; the labels share -1 because nothing looks them up.
    for (int r = 0; r < 10; ++r) {
        short y = static_cast<short>(6 + r * 20);
        add(-1, "STATIC", "Field " + std::to_string(seed * 10 + r) + ":", SS_LEFT, 4, y, 50);
        add(1000 + r * 2, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 60, y, 70);
        add(1001 + r * 2, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 140, y, 70);
    }
    for (int c = 0; c < 6; ++c) {
        add(1100 + c, "BUTTON", "Option " + std::to_string(c), BS_AUTOCHECKBOX | WS_TABSTOP, 220, static_cast<short>(6 + c * 16), 70);
    }
    // The combo boxes start at y = 110, below the last check box at 6 + 5 * 16 = 86 in the same
    // column.
    for (int c = 0; c < 4; ++c) {
        add(1200 + c, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 220, static_cast<short>(110 + c * 20), 70);
    }
    return t;
}

class BenchDoc : public CDocument {
    DECLARE_DYNCREATE(BenchDoc)
};
IMPLEMENT_DYNCREATE(BenchDoc, CDocument)

// A page with no fields of its own to exchange: what is measured is the frame's switch
// (asking the page, rebuilding from the stored context, the initial update, sizing), not
// a page's data exchange, which is the page's own cost on top.
class BenchPage : public CPageFormView {
public:
    explicit BenchPage(UINT id) : CPageFormView(id) {}
    BOOL ExchangeWithDocument(BOOL) override { return TRUE; }
};

class PageA : public BenchPage {
    DECLARE_DYNCREATE(PageA)
public:
    PageA() : BenchPage(kPageA) {}
};
// The base named here is CPageFormView, because BenchPage declares no runtime class of its own
// that the macro could refer to.
IMPLEMENT_DYNCREATE(PageA, CPageFormView)

class PageB : public BenchPage {
    DECLARE_DYNCREATE(PageB)
public:
    PageB() : BenchPage(kPageB) {}
};
IMPLEMENT_DYNCREATE(PageB, CPageFormView)

class BenchFrame : public CPagedMDIChildWnd {
    DECLARE_DYNCREATE(BenchFrame)
protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        // Page A gets its view at once, as the frame's first pane; page B is registered by its
        // class alone. Page 0 is made active after both are known. A failed view answers FALSE,
        // which gives up the frame's creation.
        CView* first = CreateView(RUNTIME_CLASS(PageA), context, AFX_IDW_PANE_FIRST);
        if (!first) {
            return FALSE;
        }
        AddPage(first, context, "A");
        AddPage(RUNTIME_CLASS(PageB), context, "B");
        SetActivePage(0, TRUE);
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(BenchFrame, CPagedMDIChildWnd)

BOOL FloorProc(HWND, UINT msg, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager; FALSE for other
    // messages leaves them to the default handling.
    return msg == WM_INITDIALOG;
}

const char kBenchResources[] = R"RES(
string 9000 "Bench"
string 9200 "\nBench\nBench"
menu 9000
  popup "&Window"
    item 57650 "&Cascade"
  end
end
menu 9200
  popup "&Window"
    item 57650 "&Cascade"
  end
end
)RES";

void BM_PageSwitchOverFloor(benchmark::State& state)
{
    // The library may call this function more than once, so every call begins with a reset window
    // system and loads its resources afresh.
    ktw::ResetWindowSystem();
    LoadSharedWindowResources();
    ktw::LoadResourceText(nullptr, kBenchResources);
    // The same two templates serve the pages and the bare dialogs, so both sides create identical
    // controls.
    const ktw::DialogTemplate a = PageTemplate(0);
    const ktw::DialogTemplate b = PageTemplate(1);
    ktw::AddDialog(nullptr, MAKEINTRESOURCE(kPageA), a);
    ktw::AddDialog(nullptr, MAKEINTRESOURCE(kPageB), b);

    CWinApp app("Bench");
    auto* main = new CMDIFrameWnd;
    if (!main->LoadFrame(9000, WS_OVERLAPPEDWINDOW)) {
        state.SkipWithError("no main frame");
        return;
    }
    app.m_pMainWnd = main;
    auto* docTemplate = new CMultiDocTemplate(kDocTemplate, RUNTIME_CLASS(BenchDoc), RUNTIME_CLASS(BenchFrame),
                                              RUNTIME_CLASS(PageA));
    app.AddDocTemplate(docTemplate);
    CDocument* doc = docTemplate->OpenDocumentFile(nullptr);
    POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
    // The frame is reached through the document's first view, so a missing document or view ends
    // in the null frame tested below.
    auto* frame = pos ? static_cast<BenchFrame*>(doc->GetNextView(pos)->GetParentFrame()) : nullptr;
    if (!frame) {
        state.SkipWithError("no paged frame");
        return;
    }
    CComboBox* combo = frame->GetPageControlBar()->GetComboBox();
    // The page combo's item data is the context that goes with a switch message. It is read before
    // timing, and the index is the page number.
    const LPARAM contexts[2] = { combo->GetItemData(0), combo->GetItemData(1) };

    constexpr int kSwitches = 500;
    double switching = 0;
    double floor = 0;
    HWND floorDialog = nullptr;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Counting from 1 makes the first switch go to page 1, since page 0 is showing. The 500th
        // returns to page 0, so the next iteration again begins with a real change of page.
        for (int i = 1; i <= kSwitches; ++i) {
            frame->SendMessage(WM_SWITCHPAGE, static_cast<WPARAM>(i % 2), contexts[i % 2]);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 1; i <= kSwitches; ++i) {
            // The next dialog is created before the old one is destroyed, in the order b, a, b and
            // so on. The last one is carried into the next iteration, so just the very first step
            // has nothing to destroy.
            HWND next = CreateDialogIndirectParam(nullptr, i % 2 ? &b : &a, frame->m_hWnd, FloorProc, 0);
            if (floorDialog) {
                DestroyWindow(floorDialog);
            }
            floorDialog = next;
        }
        auto t2 = std::chrono::steady_clock::now();
        switching += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
    }
    // The one dialog still open is removed outside the timed part, while its owner frame exists.
    if (floorDialog) {
        DestroyWindow(floorDialog);
    }
    state.counters["switch_over_floor"] = floor > 0 ? switching / floor : 0;
    // Seconds over all iterations become microseconds for one switch: 0.05 s in one iteration of
    // 500 switches is 100.
    state.counters["switch_us"] = switching * 1e6 / (static_cast<double>(state.iterations()) * kSwitches);
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    ktw::ResetWindowSystem();
}
BENCHMARK(BM_PageSwitchOverFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
