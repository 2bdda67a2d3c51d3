// Side-by-side benchmark: the read floor, libtorrent and this program's parser, loader,
// window and peer dialog on the same generated inputs; loads in fresh processes; the whole
// program beside python3-libtorrent. Markdown tables go to stdout, progress to stderr.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include "bench/peak_memory.h"
#include "bench/report.h"
#include "bench/subjects.h"
#include "bench/subjects_peers.h"
#include "bench/subjects_window.h"
#include "bench/torrent_gen.h"
#include "bench/whole_process.h"

namespace {

// The generated files live in a private temporary folder for the length of the run.
class CInputFolder {
public:
    // mkdtemp writes the real name over the six X's in place, so pattern then holds the folder's
    // path. On failure m_path stays empty, which main tests and the destructor respects.
    CInputFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qf-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    // The error_code form keeps a failed removal from throwing out of the destructor.
    ~CInputFolder() {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // A copy would be a second owner that removes the same folder.
    CInputFolder(const CInputFolder&) = delete;
    CInputFolder& operator=(const CInputFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Keeps each input twice, in memory and on disk, since some measurements take the BenchInput and
// others only its path. The temporary stream is closed at the end of its statement, so the file is
// complete before anything reads it.
std::vector<BenchInput> MakeInputs(const std::filesystem::path& folder) {
    std::vector<BenchInput> inputs;
    for (const TorrentShape& shape : StandardShapes()) {
        BenchInput in{std::string(shape.name), GenerateTorrent(shape),
                      folder / (std::string(shape.name) + ".torrent"), shape.scale};
        std::ofstream(in.path, std::ios::binary)
            .write(in.bytes.data(), static_cast<std::streamsize>(in.bytes.size()));
        std::fprintf(stderr, "input %-10s %10zu bytes, %s\n", in.name.c_str(), in.bytes.size(),
                     in.path.c_str());
        inputs.push_back(std::move(in));
    }
    return inputs;
}

BenchSubjects AllSubjects() {
    BenchSubjects subjects;
    AddBaselineSubjects(subjects);
    AddLibtorrentSubjects(subjects);
    AddBencodeSubjects(subjects);
    AddTorrentSubjects(subjects);
    AddWindowSubjects(subjects);
    return subjects;
}

// Fewer repetitions and processes, for trying the benchmark out; the tables say so.
constexpr std::string_view kQuickFlag = "--qf-quick";

// One failed run discards the whole row: the default Stats have count 0, and PrintFresh leaves
// such rows out.
FreshResult MeasureFresh(const std::string& subjectName, const std::filesystem::path& path,
                         const std::string& inputName, int runs) {
    std::vector<double> ms;
    std::vector<double> bytes;
    for (int i = 0; i < runs; ++i) {
        FreshLoad load = MeasureFreshLoad(subjectName, path);
        if (load.bytesAboveIdle < 0)
            return {subjectName, inputName, {}, {}};
        ms.push_back(load.ms);
        bytes.push_back(static_cast<double>(load.bytesAboveIdle));
    }
    return {subjectName, inputName, StatsOf(ms), StatsOf(bytes)};
}

// Matching by prefix also finds a flag with its value, such as "--benchmark_repetitions=5".
bool HasFlag(int argc, char** argv, std::string_view prefix) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(prefix))
            return true;
    }
    return false;
}

// A fault that made a subject allocate without bound would otherwise take the shared
// machine's memory with it.
void LimitAddressSpace() {
    // 16 GiB. The operand is an rlim_t before the shift, because 16 << 30 does not fit a 32-bit
    // int.
    constexpr rlim_t kLimit = rlim_t{16} << 30;
    struct rlimit limit {};
    // Only the soft limit is touched, and only downwards: a stricter limit already in force is
    // kept.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kLimit)) {
        limit.rlim_cur = kLimit;
        ::setrlimit(RLIMIT_AS, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    LimitAddressSpace();
    // Made before anything is measured, so that the idle process of a fresh load holds it.
    const std::shared_ptr<void> app = StartWindowApplication(argc, argv);
    const BenchSubjects subjects = AllSubjects();
    // A child started by MeasureFreshLoad leaves here, before the benchmark library sees its
    // arguments and before any input is generated. It needs the subjects, which is why they are
    // built first.
    if (argc == 4 && std::string_view(argv[1]) == kPeakHelperFlag) {
        return RunPeakHelper(subjects, argv[2], argv[3]);
    }

    // The library would reject the quick flag as unrecognized, so it gets a list without it.
    std::vector<char*> args;
    bool quick = false;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == kQuickFlag) {
            quick = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    const int repetitions = quick ? 3 : 9;
    const int freshRuns = quick ? 3 : kFreshRuns;
    // args keeps bare pointers into these two strings, so they must stay alive and unchanged while
    // the library reads the list.
    std::string repetitionsFlag = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string minTime = "--benchmark_min_time=0.1";
    // A value given on the command line wins over the default.
    if (!HasFlag(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitionsFlag.data());
    if (!HasFlag(argc, argv, "--benchmark_min_time"))
        args.push_back(minTime.data());
    int count = static_cast<int>(args.size());
    // Added after count was taken: the list ends in a null pointer as argv does, but the null is
    // not counted.
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    // Removed when main returns, so the files are still there for the child processes that open
    // them by path.
    CInputFolder folder;
    if (folder.Path().empty()) {
        std::perror("qf_bench: temporary folder");
        return 1;
    }
    const std::vector<BenchInput> inputs = MakeInputs(folder.Path());

    for (const BenchInput& in : inputs) {
        for (const BenchSubject& s : subjects) {
            if (!s.Measures(in))
                continue;
            // The lambda runs only in RunSpecifiedBenchmarks. Its references lead to elements of
            // subjects and inputs, so neither vector may change or go away before then. The name
            // "subject/input" is the key under which the reporter's samples are looked up later.
            auto* bench = benchmark::RegisterBenchmark((s.name + "/" + in.name).c_str(),
                                                       [&s, &in](benchmark::State& state) {
                                                           // Every subject starts from the same
                                                           // heap: what earlier ones freed goes
                                                           // back to the system.
                                                           ::malloc_trim(0);
                                                           s.run(state, in);
                                                       });
            bench->Unit(benchmark::kMillisecond);
            // A subject's own number can lower the count but not raise it: 5 stays 5 in a full run
            // of 9 and becomes 3 in a quick one.
            if (s.repetitions > 0)
                bench->Repetitions(std::min(s.repetitions, repetitions));
            // A subject with a fixed iteration count reports its own time through the state; for
            // the others the library chooses the iterations and takes wall-clock time.
            if (s.manualIterations > 0) {
                bench->UseManualTime()->Iterations(s.manualIterations);
            } else {
                bench->UseRealTime();
            }
        }
    }
    RegisterPeerDialogBenchmarks();
    CSampleReporter reporter;
    // Both streams go to stderr, so that stdout holds nothing but the report.
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The first three members are references, so data must not outlive subjects, inputs and
    // reporter. The four empty ones are filled below.
    ReportData data{subjects, inputs, reporter, {}, {}, {}, {}};
    std::fprintf(stderr, "peer dialog memory...\n");
    data.peerMemory = MeasurePeerDialogMemory();
    for (const BenchInput& in : inputs) {
        for (const BenchSubject& s : subjects) {
            // A subject without a load function cannot run in the helper, which would find no
            // match and exit with 2. Scale inputs and "small" are left to the in-process times.
            if (s.load && !in.scale && in.name != "small" && s.Measures(in)) {
                std::fprintf(stderr, "fresh processes: %s on %s\n", s.name.c_str(),
                             in.name.c_str());
                data.fresh.push_back(MeasureFresh(s.name, in.path, in.name, freshRuns));
            }
        }
        if (in.name == "mixed") {
            std::fprintf(stderr, "whole processes on %s\n", in.name.c_str());
            data.whole = MeasureWholeProcess(in.path, freshRuns);
            data.rows = MeasureWindowRows(in);
        }
    }
    if (quick)
        std::printf("\n(A quick run: %d repetitions and %d processes per row.)\n", repetitions,
                    freshRuns);
    PrintReport(data);
    benchmark::Shutdown();
    return 0;
}
