// The grid's fill as the windows do it (Redraw off, one Clip per row, Redraw on), with an
// offscreen table view attached and painted, against the same fill of the bare model; then
// painted page steps through 10,000 rows against 1,000. Targets: attached fill at most 1.5
// times the bare fill; a page step on 10,000 rows within 20 % of one on 1,000.
#include "platform/ui/core/spreadsheet.h"
#include "platform/ui/core/user.h"
#include "platform/ui/qt/renderer.h"

#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int g_argc = 1;
char g_arg0[] = "bench_grid_fill";
char* g_argv[] = { g_arg0, nullptr };

const std::vector<std::string>& Lines(int rows)
{
    static std::vector<std::string> lines;
    if (static_cast<int>(lines.size()) != rows) {
        lines.clear();
        for (int r = 1; r <= rows; ++r) {
            lines.push_back("01/02/97 10:" + std::to_string(r % 60) + ":00\tLink up on port " + std::to_string(r % 8) +
                            "\tDial-In\tNotice\tSerial " + std::to_string(r % 8) + "\tuser" + std::to_string(r) +
                            "\t" + std::to_string(r) + "\tx");
        }
    }
    return lines;
}

void Fill(HWND g, int rows)
{
    ktw::GridSetNumber(g, "Redraw", 0);
    ktw::GridSetNumber(g, "MaxCols", 8);
    ktw::GridSetNumber(g, "MaxRows", rows);
    ktw::GridSetNumber(g, "Col", 1);
    ktw::GridSetNumber(g, "Col2", 8);
    for (int r = 1; r <= rows; ++r) {
        ktw::GridSetNumber(g, "Row", r);
        ktw::GridSetNumber(g, "Row2", r);
        ktw::GridSetText(g, "Clip", Lines(rows)[static_cast<std::size_t>(r - 1)]);
    }
    ktw::GridSetNumber(g, "Redraw", 1);
}

HWND NewGrid(bool rendered)
{
    ktw::qt::StopRenderer();
    ktw::ResetWindowSystem();
    if (rendered) {
        ktw::qt::StartRenderer(g_argc, g_argv);
    }
    HWND frame = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    return CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, frame, nullptr, nullptr, nullptr);
}

// The view after a change: mirrored, then painted once.
void Paint(HWND g)
{
    if (auto* view = qobject_cast<QTableView*>(ktw::qt::WidgetOf(g))) {
        QApplication::processEvents();
        view->repaint(); // into the window's offscreen backing store
        benchmark::DoNotOptimize(view);
    }
}

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

double FillTime(bool rendered, int rows)
{
    HWND g = NewGrid(rendered);
    Paint(g);
    auto a = Clock::now();
    Fill(g, rows);
    Paint(g);
    return Seconds(a);
}

// 100 page steps down from the top, each painted; the time of one.
double PageStep(int rows)
{
    HWND g = NewGrid(true);
    Fill(g, rows);
    Paint(g);
    const int page = 20, steps = 100;
    auto a = Clock::now();
    for (int i = 1; i <= steps; ++i) {
        ktw::GridSetNumber(g, "TopRow", 1 + (i * page) % (rows - page));
        Paint(g);
    }
    return Seconds(a) / steps;
}

void BM_GridFill(benchmark::State& state)
{
    double bare = 1e9, attached = 1e9, step1k = 1e9, step10k = 1e9;
    for (auto _ : state) {
        bare = std::min(bare, FillTime(false, 10000));
        attached = std::min(attached, FillTime(true, 10000));
        step1k = std::min(step1k, PageStep(1000));
        step10k = std::min(step10k, PageStep(10000));
    }
    state.counters["attached_over_bare"] = attached / bare;         // target <= 1.5
    state.counters["step10k_over_step1k"] = step10k / step1k;       // target <= 1.2
    state.counters["step10k_in_bare_fills"] = step10k / bare;
    state.counters["bare_fill_ms"] = bare * 1000;
    state.counters["attached_fill_ms"] = attached * 1000;
    ktw::qt::StopRenderer();
    ktw::ResetWindowSystem();
}

} // namespace

BENCHMARK(BM_GridFill)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(g_argc, g_argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
