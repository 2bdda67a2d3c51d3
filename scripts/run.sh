#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TESTS=OFF >/dev/null
cmake --build build --target quenfold -j"$(nproc)" >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "quenfold: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session or under xvfb-run." >&2
  exit 1
fi
exec build/app/quenfold "$@"
