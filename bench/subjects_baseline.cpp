#include <sys/mman.h>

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

// Copy into pages never touched before, mapped for each copy: what a parser that keeps its
// own copy pays in a freshly started program, first-touch page faults included. (Through
// malloc the result would depend on what earlier benchmarks left in the heap.)
void MemcpyFresh(benchmark::State& state, const BenchInput& input) {
    const size_t size = input.bytes.size();
    for (auto _ : state) {
        void* dest =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (dest == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        std::memcpy(dest, input.bytes.data(), size);
        benchmark::DoNotOptimize(dest);
        benchmark::ClobberMemory();
        ::munmap(dest, size);
    }
}

}  // namespace

void AddBaselineSubjects(BenchSubjects& subjects) {
    subjects.push_back({subject::kMemcpyFresh, "", MemcpyFresh, nullptr});
    subjects.push_back({subject::kMemcpyWarm, "", MemcpyWarm, nullptr});
}
