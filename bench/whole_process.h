#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Whole processes opening one torrent: this program's window (qf_open_paint, beside the
// benchmark's binary) to its first paint, and python3-libtorrent's torrent_info on the same
// file, started alternately. Each ends as soon as its work is done.
struct WholeProcessRuns {
    std::vector<double> oursMs, peerMs;
    std::vector<double> oursPeakBytes, peerPeakBytes;  // the process's resident high-water mark
    bool ok = false;
};

WholeProcessRuns MeasureWholeProcess(const std::filesystem::path& torrent, int runs);
