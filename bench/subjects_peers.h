#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The peer dialog filled with generated answers of these many peers.
inline constexpr std::int64_t kPeerCounts[] = {100000, 1000000, 10000000};

// "100k peers", "1M peers", ...: the name of a peer count in the benchmark and the report.
std::string PeerCountName(std::int64_t count);

// "CPeerInfoDlg fill + first paint/<count name>": the dialog created and filled
// (OnInitDialog), shown, its events handled and the window grabbed.
inline constexpr const char* kPeerDialogSubject = "CPeerInfoDlg fill + first paint";
void RegisterPeerDialogBenchmarks();

struct PeerDialogMemory {
    std::int64_t peers = 0;
    std::int64_t textBytes = 0;   // the peer text the box shows, "\r\n" breaks included
    std::int64_t peakBytes = -1;  // what fill and first paint add to the resident peak
};

// One fill and paint per count, its peak resident memory above the process with the answer
// already built.
std::vector<PeerDialogMemory> MeasurePeerDialogMemory();
