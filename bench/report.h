#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/subjects.h"
#include "bench/subjects_peers.h"
#include "bench/whole_process.h"

// Median, minimum and coefficient of variation (standard deviation / mean) of some samples;
// negative fields when there are none.
struct Stats {
    double median = -1;
    double min = -1;
    double cv = -1;
    int count = 0;
};
Stats StatsOf(std::vector<double> samples);

// Progress on the console (aggregates only) and every repetition's real time per iteration
// of each "subject/input" kept for the tables.
class CSampleReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // In milliseconds; empty Stats when the pair was not measured.
    Stats Of(const std::string& subjectName, const std::string& inputName) const;
    double MedianMs(const std::string& subjectName, const std::string& inputName) const {
        return Of(subjectName, inputName).median;
    }

private:
    std::map<std::string, std::vector<double>> m_samples;
};

// How many fresh processes load each input with each subject, and run the whole-process
// comparison (the machine's first touch of memory is bimodal: a few runs mislead).
inline constexpr int kFreshRuns = 9;

// The loads of one subject in fresh processes.
struct FreshResult {
    std::string subject;
    std::string input;
    Stats ms;
    Stats bytesAboveIdle;  // peak resident memory added by the load
};

// What the rows of a filled main window hold on the heap, beyond the document they point
// into.
struct WindowRows {
    std::int64_t count = 0;
    std::int64_t bytes = -1;  // -1: not measured
};

struct ReportData {
    const BenchSubjects& subjects;
    const std::vector<BenchInput>& inputs;
    const CSampleReporter& times;
    std::vector<FreshResult> fresh;
    std::vector<PeerDialogMemory> peerMemory;
    WholeProcessRuns whole;
    WindowRows rows;
};

// Markdown: the in-process times, the fresh-process loads, the main window, the peer
// dialog, the whole-process comparison, then every target with its verdict.
void PrintReport(const ReportData& data);

// Helpers the tables and the targets share.
std::string Fixed(double value, int decimals);
std::string Ratio(double a, double b);
double Mb(double bytes);
const BenchInput* FindInput(const std::vector<BenchInput>& inputs, const std::string& name);
const FreshResult* FindFresh(const std::vector<FreshResult>& fresh, const std::string& subjectName,
                             const std::string& inputName);
void PrintTargets(const ReportData& data);
