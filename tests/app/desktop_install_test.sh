#!/usr/bin/env bash
# Installs into a DESTDIR, validates the desktop entry and the AppStream metainfo, then opens
# a torrent the way a file manager does (xdg-open with the entry as the default application
# of application/x-bittorrent, in scratch XDG folders) and checks that the installed program
# shows that torrent: its window must match, pixel for pixel, the window of the program
# started with the same file on its command line, and differ from the window without one.
# Usage: desktop_install_test.sh <cmake> <build dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmake_bin="$1"
build="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

DESTDIR="$scratch/root" "$cmake_bin" --install "$build" >/dev/null
prefix="$(find "$scratch/root" -path '*/bin/quenfold' -printf '%h\n' | head -n 1)"
[ -n "$prefix" ] || { echo "FAIL: no installed quenfold"; exit 1; }
share="$(dirname "$prefix")/share"
for f in applications/quenfold.desktop metainfo/org.example.quenfold.metainfo.xml \
  icons/hicolor/scalable/apps/quenfold.svg; do
  [ -f "$share/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/quenfold.png"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || { echo "FAIL: $png"; exit 1; }
done
desktop-file-validate "$share/applications/quenfold.desktop"
appstreamcli validate --no-net "$share/metainfo/org.example.quenfold.metainfo.xml" >/dev/null

mkdir -p "$scratch/in" "$scratch/data" "$scratch/config" "$scratch/shots"
mkdir -m 700 "$scratch/runtime"
echo "payload" >"$scratch/in/payload.txt"
torrent="$scratch/in/some.torrent"
mktorrent -a http://127.0.0.1:6969/announce -o "$torrent" "$scratch/in/payload.txt" >/dev/null

export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DATA_DIRS="$share:/usr/share" PATH="$prefix:$PATH"
export QF_HERE="$here" QF_TORRENT="$torrent" QF_SHOTS="$scratch/shots"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION
xdg-mime default quenfold.desktop application/x-bittorrent
[ "$(xdg-mime query default application/x-bittorrent)" = "quenfold.desktop" ] ||
  { echo "FAIL: xdg-mime default"; exit 1; }

"$here/with_xvfb.sh" bash -c '
  set -euo pipefail
  source "$QF_HERE/x_session.sh"

  # run_and_capture NAME COMMAND...: starts COMMAND, captures its window once the capture
  # holds still (two equal captures in a row), closes the window.
  run_and_capture() {
    local name="$1"
    shift
    "$@" &
    wait_until 30 have_window "$QF_TITLE" || fail "$name: no window"
    local win
    win="$(window_titled "$QF_TITLE")"
    stable() {
      capture "$win" "$QF_SHOTS/$name.png"
      [ -f "$QF_SHOTS/$name.prev.png" ] && same_pixels "$QF_SHOTS/$name.png" "$QF_SHOTS/$name.prev.png" && return 0
      mv "$QF_SHOTS/$name.png" "$QF_SHOTS/$name.prev.png"
      return 1
    }
    wait_until 30 stable || fail "$name: window does not settle"
    close_window "$win"
  }
  close_window() {
    local pid
    pid="$(xdotool getwindowpid "$1")"
    kill "$pid"
    wait_until 20 no_window "$QF_TITLE" || fail "window stays"
  }

  run_and_capture empty quenfold
  run_and_capture direct quenfold "$QF_TORRENT"
  same_pixels "$QF_SHOTS/empty.png" "$QF_SHOTS/direct.png" && fail "the loaded torrent shows nothing"

  # Opened as from a file manager: the window must come to show what the direct start shows.
  xdg-open "$QF_TORRENT" &
  wait_until 30 have_window "$QF_TITLE" || fail "xdg-open started no window"
  win="$(window_titled "$QF_TITLE")"
  shows_torrent() {
    capture "$win" "$QF_SHOTS/xdg.png" && same_pixels "$QF_SHOTS/xdg.png" "$QF_SHOTS/direct.png"
  }
  wait_until 30 shows_torrent || fail "the window opened by xdg-open does not show the torrent"
  close_window "$win"
  echo ok
'
