// The file list's sort by name (a click on "文件名称" right after a load, the keys made then)
// beside CTorrentFile::Load of the same torrent. Register it with the window subjects: list
// this file with subjects_window.cpp in bench/CMakeLists.txt and call AddSortSubjects from
// AllSubjects under QF_BENCH_HAVE_WINDOW.
#include <QApplication>
#include <chrono>

#include "bench/subjects.h"
#include "ui/main_dlg.h"
#include "widgets/modal_host.h"

void AddSortSubjects(BenchSubjects& subjects);

namespace {

using Clock = std::chrono::steady_clock;

class CQuietHost final : public CModalHost {
public:
    int MessageBox(QWidget*, const CString&, const CString&, unsigned) override {
        m_bRefused = true;
        return IDOK;
    }
    bool FileDialog(QWidget*, const FileDialogRequest&, CString&) override { return false; }
    int RunModal(CDialog&) override { return IDCANCEL; }
    bool m_bRefused = false;
};

// Times the first name sort after each fresh load, and (when `second`) the click after it,
// which reverses the order from keys already made.
void RunSort(benchmark::State& state, const BenchInput& input, bool second) {
    for (auto _ : state) {
        CQuietHost host;
        CMainDlg dlg;
        dlg.SetModalHost(&host);
        dlg.Create();
        dlg.GetWindow()->show();
        dlg.OpenTorrent(input.path.string());  // generated paths are ASCII
        QCoreApplication::processEvents();
        if (host.m_bRefused || dlg.m_listFiles.GetItemCount() == 0) {
            state.SkipWithError("the window refused the input");
            break;
        }
        if (second)
            dlg.OnColumnClickFileList(ListNotify{-1, 0});
        const auto start = Clock::now();
        dlg.OnColumnClickFileList(ListNotify{-1, 0});
        const std::chrono::duration<double> took = Clock::now() - start;
        benchmark::DoNotOptimize(dlg.m_listFiles.GetItemData(0));
        state.SetIterationTime(took.count());
    }
}

}  // namespace

void AddSortSubjects(BenchSubjects& subjects) {
    subjects.push_back(
        {"file list sort by name", subject::kLoad,
         [](benchmark::State& state, const BenchInput& in) { RunSort(state, in, false); }, nullptr,
         "files", 5});
    subjects.push_back(
        {"file list sort by name, again", subject::kLoad,
         [](benchmark::State& state, const BenchInput& in) { RunSort(state, in, true); }, nullptr,
         "files", 5});
}
