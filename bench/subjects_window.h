#pragma once

#include <cstdint>
#include <memory>

#include "bench/report.h"
#include "bench/subjects.h"

// The Qt application the window subjects need, on the offscreen platform; main keeps it
// alive while they run.
std::shared_ptr<void> StartWindowApplication(int& argc, char** argv);

// The main window's OpenTorrent (to a filled window) and its first paint after that.
void AddWindowSubjects(BenchSubjects& subjects);

// Fills a window with `input` and weighs its rows (see WindowRows).
WindowRows MeasureWindowRows(const BenchInput& input);
