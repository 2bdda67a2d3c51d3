#pragma once

#include <string>
#include <vector>

// Runs a program (looked up in PATH) with fixed arguments, no shell in between, and collects
// what it writes to standard output; standard error is dropped. A run that outlives
// `timeoutMs` is killed. Returns the exit status, or -1 when it could not run to its end.
int RunTool(const std::vector<std::string>& argv, std::string* output, int timeoutMs = 30000);
