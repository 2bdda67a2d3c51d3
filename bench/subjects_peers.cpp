// The peer information dialog on answers of 100 thousand to 10 million peers, offscreen.
#include "bench/subjects_peers.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPixmap>
#include <chrono>
#include <memory>

#include "bench/peak_memory.h"
#include "tracker/tracker_answer.h"
#include "ui/peer_info_dlg.h"

namespace {

// Addresses and ports from a fixed seed; every 50th peer has no port.
std::unique_ptr<CTrackerAnswer> MakeAnswer(std::int64_t count) {
    auto answer = std::make_unique<CTrackerAnswer>();
    answer->m_strTracker = "udp://tracker.example.net:6969/announce";
    answer->m_interval = 1800;
    // Reserving up front keeps the pointer array from being regrown and moved while up to 10
    // million peers are added.
    answer->m_peers.reserve(static_cast<size_t>(count));
    std::uint64_t state = 12345;
    for (std::int64_t i = 0; i < count; ++i) {
        // A linear congruential step that wraps at 64 bits. Its low bits repeat with short
        // periods, so the next line drops 16 of them and leaves 48 usable bits.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const std::uint64_t v = state >> 16;
        auto peer = std::make_unique<CPeerAddress>();
        // Bits 0 to 31 of v give the four octets. The first and last are folded into 1 to 254: 0
        // becomes 1, 253 becomes 254 and 254 becomes 1 again.
        peer->m_strAddress =
            std::to_string(1 + (v & 0xFF) % 254) + "." + std::to_string((v >> 8) & 0xFF) + "." +
            std::to_string((v >> 16) & 0xFF) + "." + std::to_string(1 + ((v >> 24) & 0xFF) % 254);
        // Bits 32 to 47 give a port from 1 to 65535, so 0 comes only from the every-50th rule,
        // first at index 49.
        peer->m_nPort = i % 50 == 49 ? 0 : static_cast<std::uint16_t>(1 + (v >> 32) % 65535);
        answer->m_peers.push_back(std::move(peer));
    }
    return answer;
}

// One answer at a time: the largest alone holds about a gigabyte.
const CTrackerAnswer& AnswerOf(std::int64_t count) {
    static std::int64_t s_nCount = -1;
    static std::unique_ptr<CTrackerAnswer> s_pAnswer;
    if (count != s_nCount) {
        // The old answer is freed before the new one is built, so two are not held at once. A
        // reference returned earlier dangles from here on.
        s_pAnswer.reset();
        ::malloc_trim(0);
        s_pAnswer = MakeAnswer(count);
        s_nCount = count;
    }
    return *s_pAnswer;
}

void FillAndPaint(const CTrackerAnswer& answer) {
    CPeerInfoDlg dlg;
    // Set before Create, which fills the dialog from the answer.
    dlg.m_pAnswer = &answer;
    dlg.Create();
    dlg.GetWindow()->show();
    QCoreApplication::processEvents();
    QPixmap image = dlg.GetWindow()->grab();
    benchmark::DoNotOptimize(image.cacheKey());
}

void RunPeerDialog(benchmark::State& state, std::int64_t count) {
    // Fetched outside the loop and the timer, so generating the peers is not counted.
    const CTrackerAnswer& answer = AnswerOf(count);
    for (auto _ : state) {
        auto dlg = std::make_unique<CPeerInfoDlg>();
        dlg->m_pAnswer = &answer;
        const auto start = std::chrono::steady_clock::now();
        dlg->Create();
        dlg->GetWindow()->show();
        QCoreApplication::processEvents();
        QPixmap image = dlg->GetWindow()->grab();
        benchmark::DoNotOptimize(image.cacheKey());
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(taken.count());
        dlg.reset();  // the tear-down is not part of the wait
    }
}

}  // namespace

std::string PeerCountName(std::int64_t count) {
    // The larger unit is tried first and only exact multiples are shortened, so different counts
    // keep different names: 1000000 gives "1M peers", 1500000 "1500k peers" and 1234 "1234 peers".
    if (count >= 1000000 && count % 1000000 == 0)
        return std::to_string(count / 1000000) + "M peers";
    if (count >= 1000 && count % 1000 == 0)
        return std::to_string(count / 1000) + "k peers";
    return std::to_string(count) + " peers";
}

void RegisterPeerDialogBenchmarks() {
    for (const std::int64_t count : kPeerCounts) {
        benchmark::RegisterBenchmark(
            (std::string(kPeerDialogSubject) + "/" + PeerCountName(count)).c_str(),
            [count](benchmark::State& state) { RunPeerDialog(state, count); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
}

std::vector<PeerDialogMemory> MeasurePeerDialogMemory() {
    std::vector<PeerDialogMemory> results;
    for (const std::int64_t count : kPeerCounts) {
        const CTrackerAnswer& answer = AnswerOf(count);
        PeerDialogMemory result;
        result.peers = count;
        // The temporary text is freed at the end of this statement, before the baseline is taken,
        // so it does not count as dialog memory.
        result.textBytes = static_cast<std::int64_t>(MakePeerText(answer).size());
        ::malloc_trim(0);
        const std::int64_t before = ResetPeakResident();
        FillAndPaint(answer);
        const std::int64_t peak = ProcStatusKib("VmHWM");
        // Both readings are in KiB: 1000 before and 1500 at the peak give 512000 bytes. If either
        // is negative, peakBytes stays -1.
        if (before >= 0 && peak >= 0)
            result.peakBytes = (peak - before) * 1024;
        results.push_back(result);
    }
    return results;
}
