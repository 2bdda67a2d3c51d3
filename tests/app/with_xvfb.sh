#!/usr/bin/env bash
# Runs a command on a fresh Xvfb of 1280 x 1024 whose display number the server picks
# itself (-displayfd), so that tests running side by side never share or steal a display.
# Usage: with_xvfb.sh COMMAND...
set -euo pipefail
fifo_dir="$(mktemp -d)"
mkfifo "$fifo_dir/fd"
# Servers starting at the same moment can pick the same number (without TCP nothing else
# makes the choice exclusive) and take each other's socket: one starts at a time, until it
# has said its number and holds its lock file.
# A server that is ending gives its number up before it has removed its socket: the lock is
# held while it ends too, or a server starting meanwhile could take the number and then lose
# its socket to the old one.
lock="${TMPDIR:-/tmp}/quenfold-xvfb-start.lock"
exec 4>"$lock"
flock -w 60 4 || { echo "FAIL: no turn to start Xvfb" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_dir/fd" 4>&- >/dev/null 2>&1 &
server=$!
stop_server() {
  exec 4>"$lock"
  flock -w 60 4 || true
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$fifo_dir"
}
trap stop_server EXIT
read -r -t 30 number <"$fifo_dir/fd" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
flock -u 4
exec 4>&-
export DISPLAY=":$number"
"$@"
