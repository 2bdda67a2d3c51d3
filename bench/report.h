#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/subjects.h"

// Console output as usual, and the median real time of every "subject/input" kept for the
// ratio table.
class CMedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Median in milliseconds, or a negative value when the pair was not measured.
    double MedianMs(const std::string& subjectName, const std::string& inputName) const;

private:
    std::map<std::string, double> m_medians;
    std::map<std::string, std::vector<double>> m_samples;
};

// How many fresh processes load each input with each subject.
inline constexpr int kFreshRuns = 3;

// One load in a fresh process (median of a few such processes).
struct FreshResult {
    std::string subject;
    std::string input;
    std::int64_t bytesAboveIdle;  // -1: not measured
    double ms;                    // -1: not measured
};

// Markdown tables of the ratios and of the fresh-process loads, then the targets and whether
// each was met.
void PrintReport(const BenchSubjects& subjects, const std::vector<BenchInput>& inputs,
                 const CMedianReporter& medians, const std::vector<FreshResult>& fresh);
