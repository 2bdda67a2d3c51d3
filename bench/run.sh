#!/usr/bin/env bash
# Builds the benchmark (Release) and runs it: memcpy, libtorrent and Quenfold side by side on
# generated torrents, then one load per fresh process. Extra arguments go to the benchmark
# (for instance --benchmark_filter=mixed or --benchmark_repetitions=9).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQF_BENCH=ON -DQF_TESTS=OFF >/dev/null
cmake --build build-bench --target qf_bench -j"$(nproc)" >build-bench/build.log 2>&1 ||
  { tail -n 60 build-bench/build.log; exit 1; }
exec build-bench/bench/qf_bench "$@"
