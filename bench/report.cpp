/*
 * Collects the benchmark times and prints them with the other measurements as Markdown tables.
 * CSampleReporter stores samples under "subject/input" while the benchmarks run; the Print
 * functions later look up the same pairs and set them beside the fresh-process, window, dialog and
 * whole-process results in ReportData. A missing value travels as a negative number, which Ms,
 * Percent and Ratio turn into a dash, so one absent peer does not cost the row.
 */
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// For example, 2,500,000 ns and 2,500 µs both give 2.5. The return after the switch serves a value
// outside the enumeration.
double ToMs(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond:
            return value / 1e6;
        case benchmark::kMicrosecond:
            return value / 1e3;
        case benchmark::kMillisecond:
            return value;
        case benchmark::kSecond:
            return value * 1e3;
    }
    return value;
}

// Milliseconds with three significant digits below 1 ms, so that small inputs still show.
std::string Ms(double ms) {
    return ms < 0 ? "–" : Fixed(ms, ms < 1 ? 3 : 2);
}

// "mixed (49.2 MB)", "small (25.7 kB)".
std::string InputLabel(const BenchInput& in) {
    const double size = static_cast<double>(in.bytes.size());
    return in.name + " (" +
           (size < 1e6 ? Fixed(size / 1e3, 1) + " kB)" : Fixed(Mb(size), 1) + " MB)");
}

// Takes a fraction: 0.034 becomes "3.4 %".
std::string Percent(double fraction) {
    return fraction < 0 ? "–" : Fixed(fraction * 100, 1) + " %";
}

void PrintTimes(const ReportData& d) {
    std::printf(
        "\n### In-process time (median of the repetitions, minimum, coefficient of variation; "
        "ratios of medians, lower is faster)\n\n");
    std::printf(
        "| input | subject | median ms | min ms | CV | peer | × peer | × read floor | × memcpy "
        "(warm) |\n");
    std::printf("|---|---|---:|---:|---:|---|---:|---:|---:|\n");
    for (const BenchInput& in : d.inputs) {
        // Both baselines are taken once per input. If one was not measured its median is -1, and
        // Ratio shows a dash in that column.
        const double floor = d.times.MedianMs(subject::kReadFloor, in.name);
        const double warm = d.times.MedianMs(subject::kMemcpyWarm, in.name);
        for (const BenchSubject& s : d.subjects) {
            const Stats t = d.times.Of(s.name, in.name);
            if (t.count == 0)
                continue;
            // The peer is looked up on the same input, so the ratio compares medians of equal
            // work: 6 ms against 4 ms gives 1.50.
            const double peer = s.peer.empty() ? -1 : d.times.MedianMs(s.peer, in.name);
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", InputLabel(in).c_str(),
                        s.name.c_str(), Ms(t.median).c_str(), Ms(t.min).c_str(),
                        Percent(t.cv).c_str(), s.peer.empty() ? "–" : s.peer.c_str(),
                        Ratio(t.median, peer).c_str(), Ratio(t.median, floor).c_str(),
                        Ratio(t.median, warm).c_str());
        }
    }
    std::printf("\nFor information, `CNodeDict::Parse` / `lt::bdecode (lazy)`:");
    for (const BenchInput& in : d.inputs) {
        // Inputs the lazy decoder did not measure are left out of the sentence.
        const double lazy = d.times.MedianMs(subject::kBdecode, in.name);
        if (lazy >= 0)
            std::printf(" %s %s×;", in.name.c_str(),
                        Ratio(d.times.MedianMs(subject::kParse, in.name), lazy).c_str());
    }
    std::printf(" the lazy decoder copies nothing.\n");
}

void PrintFresh(const ReportData& d) {
    std::printf(
        "\n### One load in a fresh process (%d processes per row: median / minimum; memory is the "
        "peak resident memory above the idle process)\n\n",
        kFreshRuns);
    std::printf(
        "| input | subject | first load ms | min ms | × peer | peak MB | min MB | × file size |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const FreshResult& p : d.fresh) {
        const BenchInput* in = FindInput(d.inputs, p.input);
        if (in == nullptr || p.ms.count == 0)
            continue;
        // A result does not carry its peer's name, so the subject is searched for it. peerMs stays
        // negative if the subject has no peer, the peer has no row for this input, or its runs
        // failed; the ratio is then a dash.
        double peerMs = -1;
        for (const BenchSubject& s : d.subjects) {
            const FreshResult* peer = s.name == p.subject && !s.peer.empty()
                                          ? FindFresh(d.fresh, s.peer, p.input)
                                          : nullptr;
            if (peer != nullptr)
                peerMs = peer->ms.median;
        }
        const double size = static_cast<double>(in->bytes.size());
        // The last column divides the added peak by the file size: 98.4 MB for a 49.2 MB file
        // gives 2.00.
        std::printf("| %s (%.1f MB) | %s | %.2f | %.2f | %s | %.1f | %.1f | %s |\n",
                    p.input.c_str(), Mb(size), p.subject.c_str(), p.ms.median, p.ms.min,
                    Ratio(p.ms.median, peerMs).c_str(), Mb(p.bytesAboveIdle.median),
                    Mb(p.bytesAboveIdle.min), Ratio(p.bytesAboveIdle.median, size).c_str());
    }
}

void PrintWindow(const ReportData& d) {
    const std::string name = "mixed";
    const double load = d.times.MedianMs(subject::kLoad, name);
    const double open = d.times.MedianMs(subject::kWindowOpen, name);
    const double paint = d.times.MedianMs(subject::kWindowPaint, name);
    // Leaves before the heading is printed, so a run without window benchmarks shows no empty
    // section.
    if (open < 0)
        return;
    // The window's share is a difference of two medians, not a median of differences: open 42 ms
    // and load 30 ms give 12 ms, or 0.40 of the load.
    const double window = open < 0 || load < 0 ? -1 : open - load;
    std::printf("\n### Main window on %s (offscreen; medians)\n\n", name.c_str());
    std::printf("| step | median ms | × CTorrentFile::Load |\n|---|---:|---:|\n");
    std::printf("| CTorrentFile::Load alone | %.2f | 1.00 |\n", load);
    std::printf("| OpenTorrent: to a filled window | %.2f | %s |\n", open,
                Ratio(open, load).c_str());
    std::printf("| of which the window | %.2f | %s |\n", window, Ratio(window, load).c_str());
    std::printf("| first paint after that | %.2f | %s |\n", paint, Ratio(paint, load).c_str());
    // The count test also prevents a division by zero in the bytes per row.
    if (d.rows.bytes >= 0 && d.rows.count > 0) {
        std::printf("\nRows: %lld rows add %.1f MB to the heap, %.1f bytes per row.\n",
                    static_cast<long long>(d.rows.count), Mb(static_cast<double>(d.rows.bytes)),
                    static_cast<double>(d.rows.bytes) / static_cast<double>(d.rows.count));
    }
}

void PrintPeerDialog(const ReportData& d) {
    std::printf(
        "\n### Peer dialog: fill and first paint (offscreen; memory is the peak resident memory "
        "added to a process that holds the answer)\n\n");
    std::printf("| peers | peer text MB | median ms | min ms | CV | peak MB | × peer text |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const PeerDialogMemory& m : d.peerMemory) {
        // PeerCountName gives the input half of the sample key, so the dialog benchmarks must be
        // registered with the same text.
        const Stats t = d.times.Of(kPeerDialogSubject, PeerCountName(m.peers));
        // The strings made for these arguments live until the end of the whole call, so their
        // c_str() pointers hold while printf reads them.
        std::printf(
            "| %s | %.1f | %.2f | %.2f | %s | %s | %s |\n", PeerCountName(m.peers).c_str(),
            Mb(static_cast<double>(m.textBytes)), t.median, t.min, Percent(t.cv).c_str(),
            m.peakBytes < 0 ? "–" : Fixed(Mb(static_cast<double>(m.peakBytes)), 1).c_str(),
            Ratio(static_cast<double>(m.peakBytes), static_cast<double>(m.textBytes)).c_str());
    }
}

void PrintWholeProcess(const ReportData& d) {
    // Without a successful comparison the section is left out altogether.
    if (!d.whole.ok)
        return;
    const BenchInput* mixed = FindInput(d.inputs, "mixed");
    const Stats oursMs = StatsOf(d.whole.oursMs);
    const Stats peerMs = StatsOf(d.whole.peerMs);
    const Stats oursMem = StatsOf(d.whole.oursPeakBytes);
    const Stats peerMem = StatsOf(d.whole.peerPeakBytes);
    std::printf(
        "\n### Whole process on mixed (%.1f MB): start, open, done (%d runs each, alternating; "
        "median / minimum; memory is the process's resident high-water mark)\n\n",
        mixed ? Mb(static_cast<double>(mixed->bytes.size())) : 0.0,
        static_cast<int>(d.whole.oursMs.size()));
    std::printf("| process | wall ms | min ms | peak MB | min MB |\n|---|---:|---:|---:|---:|\n");
    std::printf("| this program: window opened, painted | %.1f | %.1f | %.1f | %.1f |\n",
                oursMs.median, oursMs.min, Mb(oursMem.median), Mb(oursMem.min));
    std::printf("| python3-libtorrent: `torrent_info` | %.1f | %.1f | %.1f | %.1f |\n",
                peerMs.median, peerMs.min, Mb(peerMem.median), Mb(peerMem.min));
    // The minimum columns compare the best run of either side; those runs need not belong to the
    // same round.
    std::printf("| ratio | %s | %s | %s | %s |\n", Ratio(oursMs.median, peerMs.median).c_str(),
                Ratio(oursMs.min, peerMs.min).c_str(),
                Ratio(oursMem.median, peerMem.median).c_str(),
                Ratio(oursMem.min, peerMem.min).c_str());
}

}  // namespace

// Takes the samples by value because it sorts them; the caller's order is untouched. No samples
// give the default Stats, with count 0 and negative fields.
Stats StatsOf(std::vector<double> v) {
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    s.count = static_cast<int>(n);
    s.min = v.front();
    // An even count takes the mean of the middle two: 1, 2, 3, 4 gives 2.5.
    s.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(n);
    double squares = 0;
    for (double x : v) squares += (x - mean) * (x - mean);
    // Sample standard deviation, with n - 1, over the mean: 9, 10, 11 has squares 2, deviation 1
    // and so cv 0.1. A single sample gives 0, not a division by zero.
    s.cv = n > 1 && mean > 0 ? std::sqrt(squares / static_cast<double>(n - 1)) / mean : 0;
    return s;
}

// Sorts each run two ways. The console gets aggregates, and plain runs only when there is no
// repetition to aggregate; the samples take plain runs without an error, so that aggregates are
// not counted as measurements.
void CSampleReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
            shown.push_back(run);
        if (run.run_type != Run::RT_Aggregate && !run.error_occurred) {
            // function_name is the registered name without the suffixes the library adds for
            // iterations or manual time, so it equals the key that Of builds. The adjusted time is
            // per iteration in the run's own unit, hence the conversion.
            m_samples[run.run_name.function_name].push_back(
                ToMs(run.GetAdjustedRealTime(), run.time_unit));
        }
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

// Computes the statistics anew on each call, so a lookup reflects the samples gathered so far.
Stats CSampleReporter::Of(const std::string& subjectName, const std::string& inputName) const {
    auto it = m_samples.find(subjectName + "/" + inputName);
    return it == m_samples.end() ? Stats{} : StatsOf(it->second);
}

// snprintf cuts off a result longer than the buffer instead of writing past it.
std::string Fixed(double value, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// A zero base gives a dash too, since the quotient would be meaningless. A zero numerator is valid
// and prints "0.00".
std::string Ratio(double a, double b) {
    return a < 0 || b <= 0 ? "–" : Fixed(a / b, 2);
}

double Mb(double bytes) {
    // Decimal megabytes of 1,000,000 bytes, not MiB.
    return bytes / 1e6;
}

// The pointer leads into the caller's vector and is valid only while that vector is unchanged;
// null means no such name. FindFresh follows the same rule.
const BenchInput* FindInput(const std::vector<BenchInput>& inputs, const std::string& name) {
    for (const BenchInput& in : inputs) {
        if (in.name == name)
            return &in;
    }
    return nullptr;
}

const FreshResult* FindFresh(const std::vector<FreshResult>& fresh, const std::string& subjectName,
                             const std::string& inputName) {
    for (const FreshResult& p : fresh) {
        if (p.subject == subjectName && p.input == inputName)
            return &p;
    }
    return nullptr;
}

void PrintReport(const ReportData& data) {
    PrintTimes(data);
    PrintFresh(data);
    PrintWindow(data);
    PrintPeerDialog(data);
    PrintWholeProcess(data);
    PrintTargets(data);
}
