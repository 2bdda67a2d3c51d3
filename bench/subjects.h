#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// One generated input: its bytes in memory and the same bytes in a file.
struct BenchInput {
    std::string name;
    std::string bytes;
    std::filesystem::path path;
};

// Something measured on every input. `peer` names the libtorrent subject it is compared
// with (empty for none); `load`, when set, loads a file once for the peak-memory helper.
struct BenchSubject {
    std::string name;
    std::string peer;
    std::function<void(benchmark::State&, const BenchInput&)> run;
    std::function<bool(const std::filesystem::path&)> load;
};

using BenchSubjects = std::vector<BenchSubject>;

// Subject names the report refers to.
namespace subject {
inline constexpr const char* kMemcpyFresh = "memcpy (fresh)";
inline constexpr const char* kMemcpyWarm = "memcpy (warm)";
inline constexpr const char* kBdecode = "lt::bdecode";
inline constexpr const char* kTorrentInfo = "lt::torrent_info";
inline constexpr const char* kParse = "CNodeDict::Parse";
inline constexpr const char* kLoad = "CTorrentFile::Load";
}  // namespace subject

// Each group of subjects lives in its own file; a group whose library is not built yet is
// left out by the build. The main window's OpenTorrent plus first paint will be one more
// group here.
void AddBaselineSubjects(BenchSubjects& subjects);
void AddLibtorrentSubjects(BenchSubjects& subjects);
void AddBencodeSubjects(BenchSubjects& subjects);
void AddTorrentSubjects(BenchSubjects& subjects);

// Reads a whole file; empty on failure.
std::string ReadFileBytes(const std::filesystem::path& path);
