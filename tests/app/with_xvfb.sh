#!/usr/bin/env bash
# Runs a command on a fresh Xvfb of 1280 x 1024 whose display number the server picks
# itself (-displayfd), so that tests running side by side never share or steal a display.
# Usage: with_xvfb.sh COMMAND...
set -euo pipefail
fifo_dir="$(mktemp -d)"
mkfifo "$fifo_dir/fd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_dir/fd" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$fifo_dir"' EXIT
read -r -t 30 number <"$fifo_dir/fd" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
"$@"
