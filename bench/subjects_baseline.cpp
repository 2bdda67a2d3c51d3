#include <cstring>
#include <memory>

#include "bench/subjects.h"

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

// Copy into memory allocated for it: what any parser that keeps its own copy must pay,
// first-touch page faults included.
void MemcpyFresh(benchmark::State& state, const BenchInput& input) {
    const size_t size = input.bytes.size();
    for (auto _ : state) {
        auto dest = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(dest.get(), input.bytes.data(), size);
        benchmark::DoNotOptimize(dest.get());
        benchmark::ClobberMemory();
    }
}

}  // namespace

void AddBaselineSubjects(BenchSubjects& subjects) {
    subjects.push_back({subject::kMemcpyFresh, "", MemcpyFresh, nullptr});
    subjects.push_back({subject::kMemcpyWarm, "", MemcpyWarm, nullptr});
}
