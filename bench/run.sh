#!/usr/bin/env bash
# Builds the benchmark (Release) and runs it: the read floor, libtorrent and this program side
# by side on generated torrents, loads in fresh processes, the peer dialog at scale and the
# whole program beside python3-libtorrent. The markdown tables (README-ready) go to stdout,
# progress to stderr. Extra arguments go to the benchmark (for instance --qf-quick for a
# short trial, or --benchmark_filter=mixed).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQF_BENCH=ON -DQF_TESTS=OFF >/dev/null
cmake --build build-bench --target qf_bench qf_open_paint \
  -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >build-bench/build.log 2>&1 ||
  { tail -n 60 build-bench/build.log; exit 1; }
exec build-bench/bench/qf_bench "$@"
