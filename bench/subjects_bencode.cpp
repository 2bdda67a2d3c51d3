#include "bench/subjects.h"
#include "bencode/node.h"

namespace {

// Parse and tear down: a tree is rebuilt for every load, so both belong to its cost.
bool Parse(std::string_view bytes) {
    CNodeDict root;
    bool ok = root.Parse(bytes);
    benchmark::DoNotOptimize(root.m_nParsedLen);
    return ok;
}

void RunParse(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        if (!Parse(input.bytes))
            state.SkipWithError("CNodeDict::Parse refused the input");
    }
}

}  // namespace

void AddBencodeSubjects(BenchSubjects& subjects) {
    subjects.push_back(
        {subject::kParse, subject::kBdecodeCopy, RunParse, [](const std::filesystem::path& path) {
             CFileBytes bytes;
             return ReadInput(path, bytes) &&
                    Parse(std::string_view(bytes.m_pData.get(), bytes.m_nSize));
         }});
}
