#include <libtorrent/bdecode.hpp>
#include <libtorrent/torrent_info.hpp>

#include <exception>
#include <limits>

#include "bench/subjects.h"

namespace {

// libtorrent's defaults refuse inputs of this size; these accept every generated one.
constexpr int kDepthLimit = 1000;
constexpr int kTokenLimit = std::numeric_limits<int>::max();

lt::load_torrent_limits RaisedLimits() {
    lt::load_torrent_limits limits;
    limits.max_buffer_size = std::numeric_limits<int>::max();
    limits.max_pieces = std::numeric_limits<int>::max();
    limits.max_decode_depth = kDepthLimit;
    limits.max_decode_tokens = kTokenLimit;
    return limits;
}

bool Bdecode(std::string_view bytes) {
    lt::error_code ec;
    int errorPos = 0;
    lt::bdecode_node node = lt::bdecode({bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())},
                                        ec, &errorPos, kDepthLimit, kTokenLimit);
    benchmark::DoNotOptimize(node.type());
    return !ec;
}

bool LoadTorrentInfo(const std::filesystem::path& path) {
    try {
        lt::torrent_info info(path.string(), RaisedLimits());
        benchmark::DoNotOptimize(info.num_files());
        return info.is_valid();
    } catch (const std::exception&) {
        return false;
    }
}

void RunBdecode(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        if (!Bdecode(input.bytes))
            state.SkipWithError("lt::bdecode refused the input");
    }
}

void RunTorrentInfo(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        if (!LoadTorrentInfo(input.path))
            state.SkipWithError("lt::torrent_info refused the input");
    }
}

}  // namespace

void AddLibtorrentSubjects(BenchSubjects& subjects) {
    subjects.push_back({subject::kBdecode, "", RunBdecode, [](const std::filesystem::path& path) {
                            std::string bytes = ReadFileBytes(path);
                            return Bdecode(bytes);
                        }});
    subjects.push_back({subject::kTorrentInfo, "", RunTorrentInfo, LoadTorrentInfo});
}
