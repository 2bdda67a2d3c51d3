#!/usr/bin/env bash
# The real program on an X display, started the way scripts/run.sh starts it (no arguments,
# nothing but DISPLAY set): its window appears with the program's title as the X server
# holds it and painted, a screenshot of the display is written, and Escape ends the program.
# Without a display the program says so in one line and fails.
# Usage: xvfb_window_test.sh <quenfold binary> <screenshot folder>
set -euo pipefail
bin="$1"
out="$2"
mkdir -p "$out"

# No display at all: one line on stderr, nothing on stdout, a failing exit status.
set +e
stderr_text="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" 2>&1 >/dev/null)"
status=$?
set -e
if [ "$status" -eq 0 ] || [ "$(printf '%s\n' "$stderr_text" | grep -c .)" -ne 1 ]; then
  echo "FAIL: without a display expected one line and a failure, got status $status: $stderr_text"
  exit 1
fi

export QF_TITLE
QF_TITLE="$(printf 'torrent\xe6\xa0\xbc\xe5\xbc\x8f\xe6\x96\x87\xe4\xbb\xb6\xe5\x88\x86\xe6\x9e\x90\xe5\xb7\xa5\xe5\x85\xb7\xef\xbc\x88Tamsel\xef\xbc\x89')"
export QF_BIN="$bin" QF_OUT="$out"

"$(dirname "$0")/../app/with_xvfb.sh" bash -c '
  set -euo pipefail
  env -u QT_QPA_PLATFORM "$QF_BIN" &
  pid=$!
  win=""
  for _ in $(seq 1 300); do
    win="$(xdotool search --name "^${QF_TITLE}\$" 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then echo "FAIL: no window titled $QF_TITLE"; kill "$pid"; exit 1; fi
  # Painted: the window, captured from the X server, shows its labels and frames (a blank
  # or unpainted window holds a handful of colours; the drawn one holds hundreds).
  colours=0
  for _ in $(seq 1 100); do
    import -window "$win" "$QF_OUT/xvfb_window.png" 2>/dev/null &&
      colours="$(identify -format "%k" "$QF_OUT/xvfb_window.png")"
    [ "$colours" -ge 50 ] && break
    sleep 0.1
  done
  [ "$colours" -ge 50 ] || { echo "FAIL: window not painted ($colours colours)"; kill "$pid"; exit 1; }
  name="$(xdotool getwindowname "$win")"
  net_name="$(xprop -id "$win" _NET_WM_NAME | sed -e "s/^[^\"]*\"//" -e "s/\"$//")"
  echo "window $win: getwindowname=[$name] _NET_WM_NAME=[$net_name]"
  [ "$name" = "$QF_TITLE" ] || { echo "FAIL: window name"; kill "$pid"; exit 1; }
  [ "$net_name" = "$QF_TITLE" ] || { echo "FAIL: _NET_WM_NAME"; kill "$pid"; exit 1; }
  import -window root "$QF_OUT/xvfb_display.png"
  xdotool windowfocus --sync "$win" || true
  xdotool key Escape
  for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "FAIL: Escape did not end the program"; kill "$pid"; exit 1; fi
  wait "$pid" || true
  echo "ok"
'
