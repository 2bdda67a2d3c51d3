#include <chrono>

#include "bench/subjects.h"
#include "torrent/torrent_file.h"

namespace {

bool Load(const std::filesystem::path& path) {
    CTorrentFile document;
    bool ok = document.Load(path);
    benchmark::DoNotOptimize(document.m_info.m_listEntries.size());
    return ok;
}

void RunLoad(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        if (!Load(input.path))
            state.SkipWithError("CTorrentFile::Load refused the input");
    }
}

// Everything a load does after the parse: the fields copied out of the tree, then freed
// again (the next load frees them); the parse before it and the tree's tear-down after it
// are left out of the time.
void RunExtractFields(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        CTorrentFile document;
        if (!document.m_root.Parse(input.bytes)) {
            state.SkipWithError("CNodeDict::Parse refused the input");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        document.ExtractFields();
        benchmark::DoNotOptimize(document.m_info.m_listEntries.size());
        document.m_info.Clear();
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(taken.count());
    }
}

}  // namespace

void AddTorrentSubjects(BenchSubjects& subjects) {
    BenchSubject load{subject::kLoad, subject::kTorrentInfo, RunLoad, Load};
    load.atScale = true;  // the reference of the sort at scale
    subjects.push_back(std::move(load));
    BenchSubject extract{subject::kExtract, subject::kParse, RunExtractFields, nullptr};
    extract.manualIterations = 1;
    subjects.push_back(std::move(extract));
}
