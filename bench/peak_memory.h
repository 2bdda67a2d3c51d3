#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/subjects.h"

// A line "Key:   1234 kB" of /proc/self/status, in KiB; -1 when missing.
std::int64_t ProcStatusKib(const char* key);

// Lowers the process's resident high-water mark to what it holds now and returns that (KiB);
// -1 when the kernel refuses.
std::int64_t ResetPeakResident();

// argv[1] of the bench binary that makes it the peak-memory helper: argv[2] names the
// subject, argv[3] the file it loads once.
inline constexpr const char* kPeakHelperFlag = "--qf-peak-helper";

// Helper mode: loads the file with the subject and prints "<idle KiB> <peak KiB> <ms>": the
// process's high-water mark of resident memory before and after, and the load's time.
int RunPeakHelper(const BenchSubjects& subjects, const char* subjectName, const char* path);

struct FreshLoad {
    std::int64_t bytesAboveIdle = -1;  // what the load added to the idle process's peak
    double ms = -1;                    // the load's time, on a heap that is new
};

// Starts this binary as the helper in a fresh process; -1 fields when the helper failed.
FreshLoad MeasureFreshLoad(const std::string& subjectName, const std::filesystem::path& path);
