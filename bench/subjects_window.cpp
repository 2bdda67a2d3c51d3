// The main window's OpenTorrent and its first paint, offscreen, on the generated torrents,
// and the file list's sort by name (a click on its first column) on millions of files.
#include <malloc.h>

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <chrono>
#include <cstdio>

#include "bench/silent_host.h"
#include "bench/subjects_window.h"
#include "ui/main_dlg.h"
#include "widgets/resources.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A created and shown main window, painted once while still empty, as a user first sees it.
class CShownWindow {
public:
    CShownWindow() {
        m_dlg.SetModalHost(&m_host);
        m_bOk = m_dlg.Create();
        if (m_bOk) {
            m_dlg.GetWindow()->show();
            Paint();
        }
    }
    bool Ok() const { return m_bOk && m_host.m_nMessageBoxes == 0; }
    CMainDlg& Dlg() { return m_dlg; }
    // Handles what is pending (the rows announced in one batch), then renders the window.
    void Paint() {
        QCoreApplication::processEvents();
        QPixmap image = m_dlg.GetWindow()->grab();
        benchmark::DoNotOptimize(image.cacheKey());
    }

private:
    CSilentHost m_host;
    CMainDlg m_dlg;
    bool m_bOk = false;
};

CString PathOf(const BenchInput& input) {
    // The generated paths are ASCII, which reads the same in code page 936.
    return input.path.string();
}

// Time to a filled window (OpenTorrent) or to its first paint after that.
void RunWindow(benchmark::State& state, const BenchInput& input, bool paint) {
    for (auto _ : state) {
        CShownWindow window;
        auto start = Clock::now();
        window.Dlg().OpenTorrent(PathOf(input));
        double openMs = MsSince(start);
        start = Clock::now();
        window.Paint();
        double paintMs = MsSince(start);
        if (!window.Ok())
            state.SkipWithError("the window refused the input");
        state.SetIterationTime((paint ? paintMs : openMs) / 1e3);
    }
}

// The first click on the name column of a freshly filled list: rows in file order, as a
// user meets them.
void RunSortByName(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        CShownWindow window;
        window.Dlg().OpenTorrent(PathOf(input));
        window.Paint();
        ListNotify click;
        click.iSubItem = 0;
        auto start = Clock::now();
        window.Dlg().OnColumnClickFileList(click);
        QCoreApplication::processEvents();
        double sortMs = MsSince(start);
        if (!window.Ok() || window.Dlg().m_listFiles.GetItemCount() == 0)
            state.SkipWithError("the window refused the input");
        state.SetIterationTime(sortMs / 1e3);
    }
}

// Bytes the process's heap holds in use.
std::int64_t HeapInUse() {
    struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

bool OpenAndPaint(const std::filesystem::path& path) {
    CShownWindow window;
    window.Dlg().OpenTorrent(path.string());
    window.Paint();
    return window.Ok();
}

}  // namespace

std::shared_ptr<void> StartWindowApplication(int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_shared<QApplication>(argc, argv);
    PrepareIconTheme();
    return app;
}

void AddWindowSubjects(BenchSubjects& subjects) {
    subjects.push_back(
        {subject::kWindowOpen, "",
         [](benchmark::State& state, const BenchInput& in) { RunWindow(state, in, false); },
         OpenAndPaint, "mixed", 2});
    subjects.push_back(
        {subject::kWindowPaint, "",
         [](benchmark::State& state, const BenchInput& in) { RunWindow(state, in, true); }, nullptr,
         "mixed", 2});
    BenchSubject sort{subject::kSortByName, subject::kLoad, RunSortByName, nullptr};
    sort.manualIterations = 1;
    sort.atScale = true;
    sort.onlyAtScale = true;
    sort.repetitions = 3;
    subjects.push_back(std::move(sort));
}

WindowRows MeasureWindowRows(const BenchInput& input) {
    WindowRows rows;
    CShownWindow window;
    if (!window.Ok())
        return rows;
    CMainDlg& dlg = window.Dlg();
    // The document alone, then the same document again with the window's rows: the document
    // takes the same room both times, so the difference is what the rows hold.
    if (!dlg.m_torrent.Load(input.path))
        return rows;
    ::malloc_trim(0);
    const std::int64_t documentOnly = HeapInUse();
    dlg.OpenTorrent(PathOf(input));
    window.Paint();
    ::malloc_trim(0);
    const std::int64_t withRows = HeapInUse();
    rows.count = dlg.m_listFiles.GetItemCount() + dlg.m_listPieces.GetItemCount() +
                 dlg.m_listTrackers.GetItemCount();
    rows.bytes = window.Ok() ? withRows - documentOnly : -1;
    return rows;
}
