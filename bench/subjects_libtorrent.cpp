#include <libtorrent/bdecode.hpp>
#include <libtorrent/torrent_info.hpp>

#include <exception>
#include <limits>
#include <string>
#include <vector>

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

lt::bdecode_node Decode(std::string_view bytes, lt::error_code& ec) {
    int errorPos = 0;
    return lt::bdecode({bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())}, ec, &errorPos,
                       kDepthLimit, kTokenLimit);
}

// The lazy decode alone: a token array that points into the input and copies nothing.
bool Bdecode(std::string_view bytes) {
    lt::error_code ec;
    lt::bdecode_node node = Decode(bytes, ec);
    benchmark::DoNotOptimize(node.type());
    return !ec;
}

// A tree that owns copies of every key and value, as a parser that keeps its values does.
struct COwnedNode {
    std::int64_t integer = 0;
    std::string bytes;
    std::vector<std::string> keys;  // of a dictionary, beside its values in `items`
    std::vector<COwnedNode> items;
};

COwnedNode CopyTree(const lt::bdecode_node& node) {
    COwnedNode out;
    switch (node.type()) {
        case lt::bdecode_node::dict_t: {
            const int n = node.dict_size();
            out.keys.reserve(static_cast<size_t>(n));
            out.items.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                const auto [key, value] = node.dict_at_node(i);
                out.keys.emplace_back(key.string_value());
                out.items.push_back(CopyTree(value));
            }
            break;
        }
        case lt::bdecode_node::list_t: {
            const int n = node.list_size();
            out.items.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) out.items.push_back(CopyTree(node.list_at(i)));
            break;
        }
        case lt::bdecode_node::string_t:
            out.bytes = std::string(node.string_value());
            break;
        case lt::bdecode_node::int_t:
            out.integer = node.int_value();
            break;
        case lt::bdecode_node::none_t:
            break;
    }
    return out;
}

// The fair peer of a parser that builds its own tree: decode, copy every node out, and
// tear both down.
bool BdecodeAndCopy(std::string_view bytes) {
    lt::error_code ec;
    lt::bdecode_node node = Decode(bytes, ec);
    if (ec)
        return false;
    COwnedNode tree = CopyTree(node);
    benchmark::DoNotOptimize(tree.items.size());
    return true;
}

bool TorrentInfo(const CFileBytes& bytes) {
    try {
        lt::torrent_info info(
            lt::span<const char>(bytes.m_pData.get(), static_cast<std::ptrdiff_t>(bytes.m_nSize)),
            RaisedLimits(), lt::from_span);
        benchmark::DoNotOptimize(info.num_files());
        return info.is_valid();
    } catch (const std::exception&) {
        return false;
    }
}

// From the file, read as every other loader reads it.
bool LoadTorrentInfo(const std::filesystem::path& path) {
    CFileBytes bytes;
    return ReadInput(path, bytes) && TorrentInfo(bytes);
}

template <bool (*Decoder)(std::string_view)>
void RunDecoder(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        if (!Decoder(input.bytes))
            state.SkipWithError("lt::bdecode refused the input");
    }
}

template <bool (*Decoder)(std::string_view)>
bool LoadDecoder(const std::filesystem::path& path) {
    CFileBytes bytes;
    return ReadInput(path, bytes) && Decoder(std::string_view(bytes.m_pData.get(), bytes.m_nSize));
}

void RunTorrentInfo(benchmark::State& state, const BenchInput& input) {
    for (auto _ : state) {
        if (!LoadTorrentInfo(input.path))
            state.SkipWithError("lt::torrent_info refused the input");
    }
}

}  // namespace

void AddLibtorrentSubjects(BenchSubjects& subjects) {
    subjects.push_back({subject::kBdecode, "", RunDecoder<Bdecode>, LoadDecoder<Bdecode>});
    subjects.push_back(
        {subject::kBdecodeCopy, "", RunDecoder<BdecodeAndCopy>, LoadDecoder<BdecodeAndCopy>});
    BenchSubject info{subject::kTorrentInfo, "", RunTorrentInfo, LoadTorrentInfo};
    info.repetitions = 5;  // seconds per load on the files-heavy input
    subjects.push_back(std::move(info));
}
