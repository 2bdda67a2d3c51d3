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

}  // namespace

void AddTorrentSubjects(BenchSubjects& subjects) {
    subjects.push_back({subject::kLoad, subject::kTorrentInfo, RunLoad, Load});
}
