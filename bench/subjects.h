#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "torrent/file_reader.h"

// One generated input: its bytes in memory and the same bytes in a file. Inputs at `scale`
// are measured only by the subjects made for them (loading and sorting millions of files).
struct BenchInput {
    std::string name;
    std::string bytes;
    std::filesystem::path path;
    bool scale = false;
};

// Something measured on every input (or only on `onlyInput` when set). `peer` names the
// subject it is compared with (empty for none); `load`, when set, loads a file once for the
// fresh-process measurement.
struct BenchSubject {
    std::string name;
    std::string peer;
    std::function<void(benchmark::State&, const BenchInput&)> run;
    std::function<bool(const std::filesystem::path&)> load;
    std::string onlyInput = {};
    // Set for subjects that time part of each iteration themselves, at a fixed count.
    int manualIterations = 0;
    // Measures the inputs at scale too; with `onlyAtScale` only those.
    bool atScale = false;
    bool onlyAtScale = false;
    // Repetitions when fewer than the run's are enough (the slowest peers).
    int repetitions = 0;

    bool Measures(const BenchInput& input) const {
        if (input.scale)
            return atScale;
        if (onlyAtScale)
            return false;
        return onlyInput.empty() || onlyInput == input.name;
    }
};

using BenchSubjects = std::vector<BenchSubject>;

// Subject names the report refers to.
namespace subject {
inline constexpr const char* kReadFloor = "read into 2 MB pages";
inline constexpr const char* kMemcpyWarm = "memcpy (warm)";
inline constexpr const char* kBdecode = "lt::bdecode (lazy)";
inline constexpr const char* kBdecodeCopy = "lt::bdecode + copy walk";
inline constexpr const char* kTorrentInfo = "lt::torrent_info";
inline constexpr const char* kParse = "CNodeDict::Parse";
inline constexpr const char* kExtract = "ExtractFields";
inline constexpr const char* kLoad = "CTorrentFile::Load";
inline constexpr const char* kWindowOpen = "CMainDlg::OpenTorrent";
inline constexpr const char* kWindowPaint = "CMainDlg first paint";
inline constexpr const char* kSortByName = "sort file list by name";
}  // namespace subject

// Each group of subjects lives in its own file (the window's group is in
// subjects_window.h).
void AddBaselineSubjects(BenchSubjects& subjects);
void AddLibtorrentSubjects(BenchSubjects& subjects);
void AddBencodeSubjects(BenchSubjects& subjects);
void AddTorrentSubjects(BenchSubjects& subjects);

// Reads a whole file as the loader reads it (fresh memory advised to 2 MB pages); every
// subject that starts from a file gets its bytes this way.
bool ReadInput(const std::filesystem::path& path, CFileBytes& out);
