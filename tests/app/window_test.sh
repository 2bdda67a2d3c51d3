#!/usr/bin/env bash
# The real program under Xvfb with a window manager (openbox): the framed window opens
# centred on the screen; a drag from a real XDND source is refused unless it brings a local
# file; a dropped torrent whose name is outside code page 936 (and not even UTF-8) loads:
# the window comes to show, pixel for pixel, what it shows when started with that file
# (between Qt's own -platform and -display options).
# Usage: window_test.sh <quenfold binary> <screenshot folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export QF_BIN="$1" QF_OUT="$2" QF_HERE="$here"
mkdir -p "$QF_OUT"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
echo "payload" >"$scratch/payload.txt"
name="$(printf '\xed\x95\x9c G\xc5\x91r \xff.torrent')"
mktorrent -a http://127.0.0.1:6969/announce -o "$scratch/$name" "$scratch/payload.txt" >/dev/null
export QF_TORRENT="$scratch/$name" QF_SCRATCH="$scratch" XDG_RUNTIME_DIR="$scratch/runtime"
# The URI a file manager sends: every byte outside the unreserved set percent-escaped.
QF_URI="file://$(printf '%s' "$QF_TORRENT" | od -An -tx1 -v | tr -d ' \n' |
  sed -E 's/(..)/%\1/g; s/%2f/\//g')"
export QF_URI

"$here/with_xvfb.sh" bash -c '
  set -euo pipefail
  source "$QF_HERE/x_session.sh"
  start_openbox
  s="$QF_SCRATCH"
  stable_capture() {  # stable_capture WINDOW FILE: two equal captures in a row
    local next="${2%.png}.next.png"
    capture "$1" "$next"
    if [ -f "$2" ] && same_pixels "$2" "$next"; then return 0; fi
    mv "$next" "$2"
    return 1
  }
  close_main() {
    kill "$1"
    wait_until 20 no_window "$QF_TITLE" || fail "window stays"
  }

  # Qt'"'"'s own options around the file still reach Qt.
  env -u QT_QPA_PLATFORM "$QF_BIN" -platform xcb "$QF_TORRENT" -display "$DISPLAY" &
  pid=$!
  wait_until 30 have_window "$QF_TITLE" || fail "no window"
  win="$(window_titled "$QF_TITLE")"
  wait_until 30 stable_capture "$win" "$s/reference.png" || fail "window does not settle"
  close_main "$pid"

  env -u QT_QPA_PLATFORM "$QF_BIN" &
  pid=$!
  wait_until 30 have_window "$QF_TITLE" || fail "no window"
  win="$(window_titled "$QF_TITLE")"
  framed() { xprop -id "$win" _NET_FRAME_EXTENTS | grep -q "="; }
  wait_until 20 framed || fail "openbox did not frame the window"
  wait_until 30 stable_capture "$win" "$s/empty.png" || fail "window does not settle"

  # Centred: the frame (client area plus the extents openbox reports) in the middle.
  centred() {
    local ext x y w h
    ext="$(xprop -id "$win" _NET_FRAME_EXTENTS | sed "s/.*= //; s/,//g")"
    read -r left right top bottom <<<"$ext"
    x="$(xwininfo -id "$win" | awk "/Absolute upper-left X/ {print \$4}")"
    y="$(xwininfo -id "$win" | awk "/Absolute upper-left Y/ {print \$4}")"
    w="$(xwininfo -id "$win" | awk "/Width:/ {print \$2}")"
    h="$(xwininfo -id "$win" | awk "/Height:/ {print \$2}")"
    local dx=$(( (x - left) * 2 + w + left + right - 1280 ))
    local dy=$(( (y - top) * 2 + h + top + bottom - 1024 ))
    echo "frame offset from the centre: $((dx / 2)), $((dy / 2))"
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
  }
  wait_until 10 centred >/dev/null || { centred; fail "the window is not centred"; }

  drag() { /usr/bin/python3 "$QF_HERE/xdnd_source.py" "$win" 300 300 "$@"; }
  refusals=(text/plain /tmp/a.torrent text/uri-list https://example.org/a.torrent
    text/uri-list "file://$s")
  out="$(drag "${refusals[@]}")" || fail "drags: $out"
  [ "$out" = "$(printf "refused\nrefused\nrefused")" ] || fail "drags answered: $out"
  capture "$win" "$s/after_refusals.png"
  same_pixels "$s/after_refusals.png" "$s/empty.png" || fail "a refused drag changed the window"
  # The same refusals again, then the torrent.
  out="$(drag "${refusals[@]}" text/uri-list "$QF_URI"$'"'"'\r\n'"'"')" || fail "drags: $out"
  expected="$(printf "refused\nrefused\nrefused\naccepted XdndActionCopy")"
  [ "$out" = "$expected" ] || fail "drags answered: $out"
  shows_it() { capture "$win" "$s/dropped.png" && same_pixels "$s/dropped.png" "$s/reference.png"; }
  wait_until 30 shows_it || fail "the dropped torrent does not show as when opened from the command line"
  import -window "$win" "$QF_OUT/xdnd_drop.png"
  close_main "$pid"
  echo ok
'
