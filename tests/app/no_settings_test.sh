#!/usr/bin/env bash
# A whole session of the real program under Xvfb with a window manager, in a scratch HOME
# and scratch XDG folders: start, browse with the file dialog (driven by keys), load, sort
# the file list, query the tracker (refused on loopback), open and close the about box,
# browse once more, quit. Afterwards the
# scratch folders must be as empty as before, and the system-call trace must show no file or
# folder created outside the temporary folder.
# Writes screenshots of the session's window and of the file dialog.
# Usage: no_settings_test.sh <quenfold binary> <screenshot folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export QF_BIN="$1" QF_OUT="$2" QF_HERE="$here"
mkdir -p "$QF_OUT"
scratch="$(mktemp -d)"
trap '[ -n "${QF_KEEP:-}" ] || rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/cache" "$scratch/data" "$scratch/in"
mkdir -m 700 "$scratch/runtime"
echo "payload" >"$scratch/in/payload.txt"
mktorrent -a http://127.0.0.1:1/announce -o "$scratch/in/a.torrent" \
  "$scratch/in/payload.txt" >/dev/null
export QF_SCRATCH="$scratch"

"$here/with_xvfb.sh" bash -c '
  set -euo pipefail
  source "$QF_HERE/x_session.sh"
  start_openbox
  s="$QF_SCRATCH"
  env -u QT_QPA_PLATFORM HOME="$s/home" XDG_CONFIG_HOME="$s/config" XDG_CACHE_HOME="$s/cache" \
    XDG_DATA_HOME="$s/data" XDG_RUNTIME_DIR="$s/runtime" \
    strace -f -qq -o "$s/trace" \
    -e trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat \
    "$QF_BIN" &
  tracer=$!
  wait_until 30 have_window "$QF_TITLE" || fail "no main window"
  win="$(window_titled "$QF_TITLE")"
  is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
  other_active() { local a; a="$(xdotool getactivewindow 2>/dev/null)"; [ -n "$a" ] && [ "$a" != "$1" ]; }
  wait_until 20 is_active "$win" || xdotool windowactivate "$win"
  wait_until 20 is_active "$win" || fail "main window not active"
  read -r width height < <(xwininfo -id "$win" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h}")
  # A point given in dialog units of the 632 x 403 template, in the window.
  click_at() { xdotool mousemove --window "$win" $(($1 * width / 632)) $(($2 * height / 403)) click "${3:-1}"; }
  traced_open() { grep -q "\"$1\", O_RDONLY" "$s/trace"; }

  browse() {
    click_at 607 20
    wait_until 20 other_active "$win" || fail "no file dialog"
    [ -z "${2:-}" ] || import -window "$(xdotool getactivewindow)" "$QF_OUT/$2"
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_until 20 is_active "$win" || fail "the file dialog stays"
  }
  browse "$s/in/a.torrent"
  wait_until 20 traced_open "$s/in/a.torrent" || fail "the chosen torrent was not read"
  click_at 60 240   # the file list header: sort
  # A tracker query (nothing listens on the announce port): its error box, closed by Enter.
  xdotool mousemove --window "$win" $((440 * width / 632)) $((254 * height / 403)) click --repeat 2 --delay 80 1
  wait_until 30 other_active "$win" || fail "no answer to the tracker query"
  xdotool key Return
  wait_until 20 is_active "$win" || fail "the query error box stays"
  windows() { xdotool search --onlyvisible --class quenfold 2>/dev/null | wc -l; }
  before="$(windows)"
  more_windows() { [ "$(windows)" -gt "$before" ]; }
  click_at 200 193 3  # the window background: the window menu (a popup, never active)
  wait_until 20 more_windows || fail "no window menu"
  xdotool key Up Return
  wait_until 20 other_active "$win" || fail "no about box"
  xdotool key Escape
  wait_until 20 is_active "$win" || fail "the about box stays"
  import -window "$win" "$QF_OUT/no_settings_session.png"
  browse "$s/in/a.torrent" file_dialog.png
  # Keys that arrive while that load runs are dropped: Escape again until the program ends.
  escape_ends() { xdotool key Escape; wait_until 2 sh -c "! kill -0 $tracer 2>/dev/null"; }
  wait_until 30 escape_ends || fail "Escape did not end the program"
  wait "$tracer" || true
  echo "session ended"
'

leftover="$(find "$scratch/home" "$scratch/config" "$scratch/cache" "$scratch/data" -mindepth 1)"
[ -z "$leftover" ] || { echo "FAIL: written under the scratch HOME/XDG folders:"; echo "$leftover"; exit 1; }
# Creations that succeeded: an open with O_CREAT, creat, mkdir, rename or link not answered -1.
tmp="${TMPDIR:-/tmp}"
created="$(grep -E '^[0-9]+ +((open|openat)\(.*O_CREAT|(creat|mkdir|mkdirat|rename|renameat|renameat2|link|linkat|symlink|symlinkat)\()' \
  "$scratch/trace" | grep -v '= -1' | grep -oE '"[^"]*"' | tr -d '"' |
  grep -vE "^($tmp|/tmp|/dev/|/proc/self/fd/)" || true)"
[ -z "$created" ] || { echo "FAIL: files created outside the temporary folder:"; echo "$created"; exit 1; }
echo ok
