#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/subjects.h"

// argv[1] of the bench binary that makes it the peak-memory helper: argv[2] names the
// subject, argv[3] the file it loads once.
inline constexpr const char* kPeakHelperFlag = "--qf-peak-helper";

// Helper mode: loads the file with the subject and prints "<idle KiB> <peak KiB>", the
// process's high-water mark of resident memory before and after.
int RunPeakHelper(const BenchSubjects& subjects, const char* subjectName, const char* path);

// Starts this binary as the helper in a fresh process; the bytes that the load added to
// the idle process's peak resident memory, or -1 when the helper failed.
std::int64_t MeasurePeakAboveIdle(const std::string& subjectName,
                                  const std::filesystem::path& path);
