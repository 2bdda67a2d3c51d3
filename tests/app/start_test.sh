#!/usr/bin/env bash
# The program's start without a window: --help and --version print one text each and
# succeed, a wrong command line gets one line and status 2, and every display that cannot
# be reached gets one line naming what is missing and status 1 (never Qt's abort).
# Usage: start_test.sh <quenfold binary>
set -uo pipefail
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
failures=0

# expect NAME STATUS STDOUT_LINES STDERR_LINES STDERR_PATTERN ENV... -- ARGS...
# (STDOUT_LINES -1: any number but none empty of text; STDERR_PATTERN "": not checked)
expect() {
  local name="$1" status="$2" out_lines="$3" err_lines="$4" pattern="$5"
  shift 5
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  env -i PATH="$PATH" "${envs[@]}" "$bin" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  local got=$?
  local out_n err_n
  out_n="$(grep -c . "$scratch/out")"
  err_n="$(grep -c . "$scratch/err")"
  local bad=""
  [ "$got" -eq "$status" ] || bad=1
  if [ "$out_lines" -ge 0 ]; then [ "$out_n" -eq "$out_lines" ] || bad=1; else [ "$out_n" -gt 0 ] || bad=1; fi
  [ "$err_n" -eq "$err_lines" ] || bad=1
  [ -z "$pattern" ] || grep -q -- "$pattern" "$scratch/err" || bad=1
  if [ -n "$bad" ]; then
    echo "FAIL $name: status $got (want $status), stdout $out_n lines, stderr:"
    cat "$scratch/err"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

rt="XDG_RUNTIME_DIR=$scratch/runtime"
# name                   status out err  stderr pattern
expect help                  0  -1  0  "" -- --help
expect version               0   1  0  "" -- --version
expect "help without X"      0  -1  0  "" DISPLAY=:99 -- -h
expect "unknown option"      2   0  1  "--frobnicate" DISPLAY=:99 -- --frobnicate
expect "Qt option, no value" 2   0  1  "-platform" -- -platform
expect "two files"           2   0  1  "b.torrent" -- a.torrent b.torrent
expect "no display at all"   1   0  1  "DISPLAY" "$rt" -- a.torrent
expect "dead DISPLAY"        1   0  1  ":93" DISPLAY=:93 "$rt" --
expect "dead -display"       1   0  1  ":94" "$rt" -- -display :94
expect "only WAYLAND_DISPLAY" 1  0  1  "wayland-7" WAYLAND_DISPLAY=wayland-7 "$rt" --
expect "wayland, no compositor" 1 0 1  "wayland-0" QT_QPA_PLATFORM=wayland "$rt" --
expect "-platform wayland"   1   0  1  "wayland-0" DISPLAY=:95 "$rt" -- -platform wayland
expect "xcb, dead DISPLAY"   1   0  1  ":96" QT_QPA_PLATFORM=xcb DISPLAY=:96 "$rt" --

[ "$failures" -eq 0 ] || exit 1
echo ok
