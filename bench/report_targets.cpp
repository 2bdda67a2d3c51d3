// Every target as one row: what was measured, the limit and the verdict.
#include <cmath>
#include <cstdio>
#include <limits>

#include "bench/report.h"

namespace {

// NaN stands for a figure without data. It compares false with any limit, so it has to be caught
// with isnan before a comparison.
constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

// A ratio or time that must stay at or below `limit`.
void Row(const std::string& what, double value, double limit, const char* unit) {
    // Tested before the verdict: NaN <= limit is false, so an unmeasured row would otherwise read
    // "not met".
    if (std::isnan(value)) {
        std::printf("| %s | – | ≤ %s%s | not measured |\n", what.c_str(), Fixed(limit, 2).c_str(),
                    unit);
        return;
    }
    // The verdict compares the unformatted numbers, and a value equal to its limit counts as met.
    std::printf("| %s | %s%s | ≤ %s%s | %s |\n", what.c_str(), Fixed(value, 2).c_str(), unit,
                Fixed(limit, 2).c_str(), unit, value <= limit ? "met" : "not met");
}

// A negative numerator means a missing measurement, while zero is a real one: Divide(-1, 10) is
// unmeasured and Divide(0, 10) is 0. A divisor of zero or less also gives unmeasured instead of an
// infinity.
double Divide(double a, double b) {
    return a < 0 || b <= 0 ? kNotMeasured : a / b;
}

double PeakPerSize(const ReportData& d, const char* input) {
    const FreshResult* load = FindFresh(d.fresh, subject::kLoad, input);
    const BenchInput* in = FindInput(d.inputs, input);
    // A run without the load subject, without this input or without memory samples still gets its
    // row, marked as not measured.
    if (load == nullptr || in == nullptr || load->bytesAboveIdle.count == 0)
        return kNotMeasured;
    return load->bytesAboveIdle.median / static_cast<double>(in->bytes.size());
}

}  // namespace

void PrintTargets(const ReportData& d) {
    const CSampleReporter& t = d.times;
    auto timeRatio = [&](const char* a, const char* b, const std::string& input) {
        return Divide(t.MedianMs(a, input), t.MedianMs(b, input));
    };
    std::printf("\n### Targets (medians)\n\n| figure | measured | target | verdict |\n");
    std::printf("|---|---:|---:|---|\n");
    Row("peak memory / file size, `CTorrentFile::Load`, mixed", PeakPerSize(d, "mixed"), 2.5, "×");
    Row("peak memory / file size, `CTorrentFile::Load`, files", PeakPerSize(d, "files"), 4.0, "×");
    Row("`CTorrentFile::Load` / read into 2 MB pages, mixed",
        timeRatio(subject::kLoad, subject::kReadFloor, "mixed"), 6, "×");
    Row("`ExtractFields` / `CNodeDict::Parse`, files",
        timeRatio(subject::kExtract, subject::kParse, "files"), 0.5, "×");
    for (const BenchInput& in : d.inputs) {
        if (in.scale)
            Row("sort file list by name / `CTorrentFile::Load`, " + in.name,
                timeRatio(subject::kSortByName, subject::kLoad, in.name), 1, "×");
    }
    const double limitsMs[] = {50, 400, 4000};
    // Limits are paired with results by position, so peerMemory must keep the order of
    // kPeerCounts: 50 ms for 100k peers, 400 for 1M, 4000 for 10M. A result past the third gets no
    // row.
    for (size_t i = 0; i < d.peerMemory.size() && i < std::size(limitsMs); ++i) {
        const PeerDialogMemory& m = d.peerMemory[i];
        // Must be the same text RegisterPeerDialogBenchmarks puts after the slash, since the
        // median is looked up by it.
        const std::string name = PeerCountName(m.peers);
        const double ms = t.MedianMs(kPeerDialogSubject, name);
        Row("peer dialog fill and first paint, " + name, ms < 0 ? kNotMeasured : ms, limitsMs[i],
            " ms");
        // A failed memory reading leaves peakBytes at -1, which Divide turns into "not measured".
        Row("peer dialog peak memory / peer text, " + name,
            Divide(static_cast<double>(m.peakBytes), static_cast<double>(m.textBytes)), 3, "×");
    }
    const bool whole = d.whole.ok;
    Row("whole process, mixed: peak memory / python3-libtorrent",
        whole ? Divide(StatsOf(d.whole.oursPeakBytes).median, StatsOf(d.whole.peerPeakBytes).median)
              : kNotMeasured,
        1.2, "×");
    Row("whole process, mixed: wall time / python3-libtorrent",
        whole ? Divide(StatsOf(d.whole.oursMs).median, StatsOf(d.whole.peerMs).median)
              : kNotMeasured,
        0.2, "×");

    // The first round's targets, against the honest references.
    Row("`CTorrentFile::Load` / `lt::torrent_info`, mixed",
        timeRatio(subject::kLoad, subject::kTorrentInfo, "mixed"), 1.0 / 3, "×");
    Row("`CNodeDict::Parse` / `lt::bdecode + copy walk`, files",
        timeRatio(subject::kParse, subject::kBdecodeCopy, "files"), 2.5, "×");
    const double load = t.MedianMs(subject::kLoad, "mixed");
    const double open = t.MedianMs(subject::kWindowOpen, "mixed");
    // An open of 150 ms over a load of 100 ms gives 0.5. The medians are checked one by one
    // because Divide would take a negative open - load for a missing measurement.
    Row("the window's share of `OpenTorrent` / `CTorrentFile::Load`, mixed",
        open < 0 || load <= 0 ? kNotMeasured : (open - load) / load, 1, "×");
    const double paint = t.MedianMs(subject::kWindowPaint, "mixed");
    Row("main window first paint, mixed", paint < 0 ? kNotMeasured : paint, 100, " ms");
    // MeasureWindowRows sets bytes to -1 when the window refused the input.
    Row("main window bytes per row, mixed",
        d.rows.bytes < 0 || d.rows.count <= 0
            ? kNotMeasured
            : static_cast<double>(d.rows.bytes) / static_cast<double>(d.rows.count),
        100, "");
}
