#include <cstring>
#include <memory>

#include "bench/subjects.h"
#include "torrent/torrent_file.h"

namespace {

// Copy into a buffer that was touched before: the copy alone, at full memory bandwidth.
void MemcpyWarm(benchmark::State& state, const BenchInput& input) {
    const size_t size = input.bytes.size();
    auto dest = std::make_unique<char[]>(size);  // zero-filled: every page is touched
    for (auto _ : state) {
        std::memcpy(dest.get(), input.bytes.data(), size);
        benchmark::DoNotOptimize(dest.get());
        benchmark::ClobberMemory();
    }
}

// The floor of a first load: the file read into fresh memory exactly as the loader reads
// it, page faults included; the buffer is freed (handed back) at the end of each iteration.
bool ReadFloor(const std::filesystem::path& path) {
    CFileBytes bytes;
    const bool ok = ReadInput(path, bytes);
    benchmark::DoNotOptimize(bytes.m_pData.get());
    return ok;
}

void RunReadFloor(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        if (!ReadFloor(input.path))
            state.SkipWithError("the file could not be read");
    }
}

}  // namespace

bool ReadInput(const std::filesystem::path& path, CFileBytes& out) {
    return ReadWholeFile(path, CTorrentFile::kMaxFileSize, out);
}

void AddBaselineSubjects(BenchSubjects& subjects) {
    subjects.push_back({subject::kReadFloor, "", RunReadFloor, ReadFloor});
    subjects.push_back({subject::kMemcpyWarm, "", MemcpyWarm, nullptr});
}
