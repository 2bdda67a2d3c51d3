#include "bench/report.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Key(const std::string& subjectName, const std::string& inputName) {
    return subjectName + "/" + inputName;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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

std::string Ratio(double a, double b) {
    if (a < 0 || b <= 0)
        return "–";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", a / b);
    return buf;
}

double Mb(double bytes) {
    return bytes / 1e6;
}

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

// "met"/"missed" for value <= limit, "not measured" when a side is missing.
void PrintTarget(const char* text, double value, double limit, const char* unit) {
    if (value < 0) {
        std::printf("- %s: not measured\n", text);
        return;
    }
    std::printf("- %s: %.2f%s (limit %.2f%s) — %s\n", text, value, unit, limit, unit,
                value <= limit ? "met" : "MISSED");
}

}  // namespace

void CMedianReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        const std::string& key = run.run_name.function_name;
        double ms = ToMs(run.GetAdjustedRealTime(), run.time_unit);
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median")
                m_medians[key] = ms;
        } else {
            m_samples[key].push_back(ms);
        }
    }
}

double CMedianReporter::MedianMs(const std::string& subjectName,
                                 const std::string& inputName) const {
    std::string key = Key(subjectName, inputName);
    if (auto it = m_medians.find(key); it != m_medians.end())
        return it->second;
    if (auto it = m_samples.find(key); it != m_samples.end() && !it->second.empty()) {
        return Median(it->second);
    }
    return -1;
}

void PrintReport(const BenchSubjects& subjects, const std::vector<BenchInput>& inputs,
                 const CMedianReporter& medians, const std::vector<FreshResult>& fresh) {
    std::printf(
        "\n## Time (median real time; ratios are time / reference time, lower is faster)\n\n");
    std::printf(
        "| input | subject | median ms | × libtorrent | × memcpy (fresh) | × memcpy (warm) |\n");
    std::printf("|---|---|---:|---:|---:|---:|\n");
    for (const BenchInput& in : inputs) {
        double fresh = medians.MedianMs(subject::kMemcpyFresh, in.name);
        double warm = medians.MedianMs(subject::kMemcpyWarm, in.name);
        for (const BenchSubject& s : subjects) {
            double t = medians.MedianMs(s.name, in.name);
            if (t < 0)
                continue;
            double peer = s.peer.empty() ? -1 : medians.MedianMs(s.peer, in.name);
            std::printf("| %s (%.1f MB) | %s | %.2f | %s | %s | %s |\n", in.name.c_str(),
                        Mb(static_cast<double>(in.bytes.size())), s.name.c_str(), t,
                        Ratio(t, peer).c_str(), Ratio(t, fresh).c_str(), Ratio(t, warm).c_str());
        }
    }

    std::printf(
        "\n## One load in a fresh process (median of %d processes; memory is the peak above the "
        "idle process)\n\n",
        kFreshRuns);
    std::printf("| input | subject | first load ms | × libtorrent | peak MB | × file size |\n");
    std::printf("|---|---|---:|---:|---:|---:|\n");
    for (const FreshResult& p : fresh) {
        const BenchInput* in = FindInput(inputs, p.input);
        if (in == nullptr || p.bytesAboveIdle < 0)
            continue;
        double peerMs = -1;
        for (const BenchSubject& s : subjects) {
            const FreshResult* peer = s.name == p.subject && !s.peer.empty()
                                          ? FindFresh(fresh, s.peer, p.input)
                                          : nullptr;
            if (peer != nullptr)
                peerMs = peer->ms;
        }
        double size = static_cast<double>(in->bytes.size());
        std::printf("| %s (%.1f MB) | %s | %.2f | %s | %.1f | %s |\n", p.input.c_str(), Mb(size),
                    p.subject.c_str(), p.ms, Ratio(p.ms, peerMs).c_str(),
                    Mb(static_cast<double>(p.bytesAboveIdle)),
                    Ratio(static_cast<double>(p.bytesAboveIdle), size).c_str());
    }

    std::printf("\n## Targets\n\n");
    auto ratioOf = [&](const char* a, const char* b, const char* input) {
        double ta = medians.MedianMs(a, input);
        double tb = medians.MedianMs(b, input);
        return ta < 0 || tb <= 0 ? -1.0 : ta / tb;
    };
    double loadSpeedup = ratioOf(subject::kTorrentInfo, subject::kLoad, "mixed");
    if (loadSpeedup < 0) {
        std::printf("- CTorrentFile::Load vs lt::torrent_info, mixed: not measured\n");
    } else {
        std::printf(
            "- CTorrentFile::Load vs lt::torrent_info, mixed: %.2fx faster (at least 3x) — %s\n",
            loadSpeedup, loadSpeedup >= 3 ? "met" : "MISSED");
    }
    PrintTarget("CNodeDict::Parse / lt::bdecode, files",
                ratioOf(subject::kParse, subject::kBdecode, "files"), 2.5, "x");
    PrintTarget("CNodeDict::Parse / memcpy (fresh), pieces",
                ratioOf(subject::kParse, subject::kMemcpyFresh, "pieces"), 1.5, "x");
    std::printf("  (against memcpy into warm memory: %sx)\n",
                Ratio(medians.MedianMs(subject::kParse, "pieces"),
                      medians.MedianMs(subject::kMemcpyWarm, "pieces"))
                    .c_str());
    const BenchInput* mixed = FindInput(inputs, "mixed");
    const FreshResult* load = FindFresh(fresh, subject::kLoad, "mixed");
    std::int64_t peak = load == nullptr ? -1 : load->bytesAboveIdle;
    PrintTarget("CTorrentFile::Load peak memory / file size, mixed",
                mixed == nullptr || peak < 0
                    ? -1.0
                    : static_cast<double>(peak) / static_cast<double>(mixed->bytes.size()),
                4, "x");
}
