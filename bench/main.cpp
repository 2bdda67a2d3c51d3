// Side-by-side benchmark: memcpy, libtorrent and Quenfold's parser and loader on the same
// generated torrents, with a ratio table, and one load per fresh process for first-load time
// and peak memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "bench/peak_memory.h"
#include "bench/report.h"
#include "bench/subjects.h"
#include "bench/torrent_gen.h"

namespace {

// The generated files live in a private temporary folder for the length of the run.
class CInputFolder {
public:
    CInputFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qf-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~CInputFolder() {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    CInputFolder(const CInputFolder&) = delete;
    CInputFolder& operator=(const CInputFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::vector<BenchInput> MakeInputs(const std::filesystem::path& folder) {
    std::vector<BenchInput> inputs;
    for (const TorrentShape& shape : StandardShapes()) {
        BenchInput in{std::string(shape.name), GenerateTorrent(shape),
                      folder / (std::string(shape.name) + ".torrent")};
        std::ofstream(in.path, std::ios::binary)
            .write(in.bytes.data(), static_cast<std::streamsize>(in.bytes.size()));
        std::fprintf(stderr, "input %-7s %10zu bytes, %s\n", in.name.c_str(), in.bytes.size(),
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
#ifdef QF_BENCH_HAVE_TORRENT
    AddTorrentSubjects(subjects);
#endif
    return subjects;
}

// Skips the fresh-process loads (for profiling the timed part alone).
constexpr std::string_view kNoPeakFlag = "--qf-no-fresh";

// Medians over kFreshRuns processes; -1 fields when any of them failed.
FreshResult MeasureFresh(const std::string& subjectName, const std::filesystem::path& path,
                         const std::string& inputName) {
    std::vector<double> ms;
    std::vector<double> bytes;
    for (int i = 0; i < kFreshRuns; ++i) {
        FreshLoad load = MeasureFreshLoad(subjectName, path);
        if (load.bytesAboveIdle < 0)
            return {subjectName, inputName, -1, -1};
        ms.push_back(load.ms);
        bytes.push_back(static_cast<double>(load.bytesAboveIdle));
    }
    std::sort(ms.begin(), ms.end());
    std::sort(bytes.begin(), bytes.end());
    return {subjectName, inputName, static_cast<std::int64_t>(bytes[bytes.size() / 2]),
            ms[ms.size() / 2]};
}

bool HasFlag(int argc, char** argv, std::string_view prefix) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(prefix))
            return true;
    }
    return false;
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return {};
    std::string bytes(static_cast<size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file ? bytes : std::string();
}

int main(int argc, char** argv) {
    const BenchSubjects subjects = AllSubjects();
    if (argc == 4 && std::string_view(argv[1]) == kPeakHelperFlag) {
        return RunPeakHelper(subjects, argv[2], argv[3]);
    }

    // Medians need repetitions; the command line may still choose others.
    std::vector<char*> args;
    bool measureFresh = true;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == kNoPeakFlag) {
            measureFresh = false;
        } else {
            args.push_back(argv[i]);
        }
    }
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    if (!HasFlag(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitions.data());
    if (!HasFlag(argc, argv, "--benchmark_report_aggregates_only")) {
        args.push_back(aggregatesOnly.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    CInputFolder folder;
    if (folder.Path().empty()) {
        std::perror("qf_bench: temporary folder");
        return 1;
    }
    const std::vector<BenchInput> inputs = MakeInputs(folder.Path());

    for (const BenchInput& in : inputs) {
        for (const BenchSubject& s : subjects) {
            benchmark::RegisterBenchmark((s.name + "/" + in.name).c_str(),
                                         [&s, &in](benchmark::State& state) {
                                             // Every subject starts from the same heap: what
                                             // earlier ones freed goes back to the system.
                                             ::malloc_trim(0);
                                             s.run(state, in);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<FreshResult> fresh;
    for (const BenchInput& in : inputs) {
        for (const BenchSubject& s : subjects) {
            if (s.load && measureFresh)
                fresh.push_back(MeasureFresh(s.name, in.path, in.name));
        }
    }
    PrintReport(subjects, inputs, reporter, fresh);
    benchmark::Shutdown();
    return 0;
}
