#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test suite twice: a normal build
# (g++) and an AddressSanitizer + UndefinedBehaviorSanitizer build (clang) that also runs
# the fuzzers for a bounded time. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# QF_JOBS and QF_FUZZ_SECONDS may be set to override the defaults below.
jobs="${QF_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
fuzz_seconds="${QF_FUZZ_SECONDS:-60}"

# Builds quietly; shows the end of the log (kept in the build tree) when the build fails.
build() {
  cmake --build "$1" -j"$jobs" >"$1/build.log" 2>&1 || { tail -n 80 "$1/build.log"; exit 1; }
}

echo "== normal build (g++; the benchmark is built too, not run)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_BENCH=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
build build
ctest --test-dir build --output-on-failure -j"$jobs" --label-exclude fuzz

echo "== sanitizer build (clang, ASan + UBSan, fuzzers)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# -O1 keeps stacks and asserts readable and runs the fuzzers several times faster than -O0.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQF_SANITIZE=ON -DQF_FUZZ=ON \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DQF_FUZZ_SECONDS="$fuzz_seconds" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
build build-asan
ctest --test-dir build-asan --output-on-failure -j"$jobs"
