#!/usr/bin/env bash
# The real program under Xvfb and openbox, driven by real key events: in each of the three
# report lists Home and End go to the first and last row and select it, exactly as Ctrl+Home
# and Ctrl+End do (the window's captures must match pixel for pixel), and the row's detail
# fields follow. Tabbing into the piece list frames its whole current row; a double click on
# that row asks a real tracker (opentracker on loopback), and tabbing into the peer dialog's
# multi-line box frames the box.
# Writes screenshots/list_focus_mark.png and screenshots/peer_list_focus_mark.png.
# Usage: list_keys_test.sh <quenfold binary> <screenshot folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export QF_BIN="$1" QF_OUT="$2" QF_HERE="$here"
mkdir -p "$QF_OUT"
scratch="$(mktemp -d)"
mkdir -m 700 "$scratch/runtime"
# Rows enough that every list scrolls: 40 files, 30 tracker tiers, 125 pieces of 32 KiB.
mkdir "$scratch/content"
for i in $(seq -w 1 40); do head -c 102400 /dev/urandom >"$scratch/content/file$i.bin"; done

# A real tracker on loopback that knows the first piece's value (the row's 20 bytes are the
# info_hash sent), so that a double click on that row opens the peer dialog.
first_piece="$(head -c 32768 "$scratch/content/file01.bin" | sha1sum | cut -c1-40)"
tracker_dir="$scratch/tracker"
mkdir -m 755 "$tracker_dir"
echo "$first_piece" >"$tracker_dir/wl.txt"
echo "access.whitelist /wl.txt" >"$tracker_dir/tracker.conf"
chmod 644 "$tracker_dir"/*
tracker=""
trap '[ -z "$tracker" ] || kill "$tracker" 2>/dev/null; [ -n "${QF_KEEP:-}" ] || rm -rf "$scratch"' EXIT
announce_url() { echo "http://127.0.0.1:$1/announce"; }
# answers PORT: the tracker there accepts an announce of the first piece.
answers() {
  /usr/bin/python3 - "$1" "$first_piece" <<'PY'
import sys, urllib.request
port, piece = sys.argv[1], sys.argv[2]
hash_ = "".join("%" + piece[i:i + 2] for i in range(0, 40, 2))
url = (f"http://127.0.0.1:{port}/announce?info_hash={hash_}"
       "&peer_id=-QF0001-000000000001&port=6881&left=0&compact=1")
try:
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    sys.exit(0 if b"interval" in opener.open(url, timeout=2).read() else 1)
except OSError:
    sys.exit(1)
PY
}
for _ in 1 2 3; do
  port="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  opentracker -i 127.0.0.1 -p "$port" -P "$port" -f "$tracker_dir/tracker.conf" -u nobody \
    -d "$tracker_dir" >/dev/null 2>&1 &
  tracker=$!
  for _ in $(seq 100); do
    kill -0 "$tracker" 2>/dev/null || break
    answers "$port" && break 2
    sleep 0.05
  done
  kill "$tracker" 2>/dev/null || true
  tracker=""
done
[ -n "$tracker" ] || { echo "FAIL: opentracker does not answer" >&2; exit 1; }

# The first tier is that tracker; the others are never asked.
trackers=(-a "$(announce_url "$port")")
for i in $(seq 2 30); do trackers+=(-a "http://127.0.0.1:$((7000 + i))/announce"); done
mktorrent -l 15 "${trackers[@]}" -o "$scratch/many.torrent" "$scratch/content" >/dev/null
QF_PEER_CAPTION="Peer$(printf '\xe4\xbf\xa1\xe6\x81\xaf')"
export QF_SCRATCH="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" QF_PEER_CAPTION

"$here/with_xvfb.sh" bash -c '
  set -euo pipefail
  source "$QF_HERE/x_session.sh"
  start_openbox
  s="$QF_SCRATCH"
  env -u QT_QPA_PLATFORM no_proxy=127.0.0.1 "$QF_BIN" "$s/many.torrent" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  wait_until 30 have_window "$QF_TITLE" || fail "no window"
  win="$(window_titled "$QF_TITLE")"
  is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ]; }
  wait_until 20 is_active || xdotool windowactivate "$win"
  wait_until 20 is_active || fail "main window not active"
  read -r width height < <(xwininfo -id "$win" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h}")

  # Shots: the pixels of window $target within geometry $area.
  grab() { import -window "$target" -crop "$area" +repage "$1" 2>/dev/null; }
  # settled FILE: true once two shots in a row are equal (the last one is FILE).
  settled() {
    grab "$1.next.png"
    if [ -f "$1" ] && same_pixels "$1" "$1.next.png"; then return 0; fi
    mv "$1.next.png" "$1"
    return 1
  }
  settle() { rm -f "$1"; wait_until 30 settled "$1" || fail "$2: the window does not settle"; }
  differs() { grab "$2" && ! same_pixels "$1" "$2"; }
  equals() { grab "$2" && same_pixels "$1" "$2"; }
  # changed_from REF FILE WHY: waits for a shot unlike REF, then for it to settle.
  changed_from() {
    wait_until 20 differs "$1" "$2" || fail "$3"
    settle "$2" "$3"
  }
  # The pixels of a bounding box of the pixels that differ between two images: "WxH+X+Y".
  changed_box() {
    convert "$1" "$2" -compose difference -composite -threshold 0 -format "%@" info:
  }
  part() { convert "$1" -crop "$2" +repage "$3"; }

  # Main window shots leave out the path edit above y = 30 dialog units (its caret blinks).
  # Rectangles in dialog units of the 632 x 403 template become geometry within such shots.
  top=$((30 * height / 403))
  px() { echo $(($1 * width / 632)); }
  py() { echo $(($1 * height / 403 - top)); }
  geometry() {
    local x y
    x="$(px "$1")" y="$(py "$2")"
    echo "$(($(px $(($1 + $3))) - x))x$(($(py $(($2 + $4))) - y))+$x+$y"
  }
  target="$win" area="${width}x$((height - top))+0+$top"
  click_at() { xdotool mousemove --window "$win" "$(px "$1")" $(($2 * height / 403)) click 1; }

  # check_list NAME LIST-RECT CLICK-POINT DETAIL-RECT (all in dialog units)
  check_list() {
    local name="$1" list="$(geometry $2)" detail="$(geometry $4)" d="$s/$1"
    grab "$d.before.png"
    click_at $3
    changed_from "$d.before.png" "$d.click.png" "$name: a click selects no row"
    xdotool key ctrl+End
    changed_from "$d.click.png" "$d.ctrl_end.png" "$name: Ctrl+End changes nothing"
    xdotool key ctrl+Home
    changed_from "$d.ctrl_end.png" "$d.ctrl_home.png" "$name: Ctrl+Home changes nothing"
    xdotool key End
    wait_until 20 equals "$d.ctrl_end.png" "$d.end.png" ||
      fail "$name: End does not show what Ctrl+End shows"
    xdotool key Home
    wait_until 20 equals "$d.ctrl_home.png" "$d.home.png" ||
      fail "$name: Home does not show what Ctrl+Home shows"
    # The two ends differ in the rows shown and in the fields of the selected row.
    part "$d.end.png" "$list" "$d.end_list.png"
    part "$d.home.png" "$list" "$d.home_list.png"
    same_pixels "$d.end_list.png" "$d.home_list.png" && fail "$name: both ends show the same rows"
    part "$d.end.png" "$detail" "$d.end_detail.png"
    part "$d.home.png" "$detail" "$d.home_detail.png"
    same_pixels "$d.end_detail.png" "$d.home_detail.png" &&
      fail "$name: the fields do not follow the selected row"
    return 0
  }
  check_list files "13 235 386 115" "206 300" "13 357 386 33"
  check_list trackers "308 49 311 110" "463 110" "308 165 260 14"
  check_list pieces "404 235 215 115" "511 300" "404 357 215 33"

  # The piece list, left by a click in the file list and entered again by Tab: the only
  # change in it is a frame around its whole current row (the first).
  pieces="$(geometry 404 235 215 115)"
  click_at 206 300
  changed_from "$s/pieces.home.png" "$s/away.png" "a click in the file list changes nothing"
  xdotool key Tab
  changed_from "$s/away.png" "$s/back.png" "tabbing into the piece list shows no focus mark"
  part "$s/away.png" "$pieces" "$s/away_list.png"
  part "$s/back.png" "$pieces" "$s/back_list.png"
  mark="$(changed_box "$s/away_list.png" "$s/back_list.png")"
  read -r w h x y < <(echo "$mark" | tr "x+" "  ")
  echo "focus mark: $mark in the piece list"
  # The two columns start 40 and 260 pixels wide: a mark around one cell is at most 260.
  [ "$w" -ge 290 ] && [ "$h" -ge 2 ] && [ "$h" -le 30 ] ||
    fail "the focus mark $mark does not frame one whole row"
  import -window "$win" "$QF_OUT/list_focus_mark.png"

  # The peer dialog of the first piece, double-clicked in the middle of its focus mark.
  xdotool mousemove --window "$win" $(($(px 404) + x + w / 2)) $((235 * height / 403 + y + h / 2)) \
    click --repeat 2 --delay 80 1
  wait_until 30 have_window "$QF_PEER_CAPTION" || fail "no peer dialog"
  peer="$(window_titled "$QF_PEER_CAPTION")"
  read -r pw ph < <(xwininfo -id "$peer" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h}")
  # A rectangle in dialog units of the 226 x 227 template, as geometry in the dialog.
  peer_rect() { echo "$(($3 * pw / 226))x$(($4 * ph / 227))+$(($1 * pw / 226))+$(($2 * ph / 227))"; }
  # Focus to the edit before the multi-line box by a click, as that edit shows it.
  target="$peer" area="$(peer_rect 165 46 54 14)"
  settle "$s/edit_away.png" "the peer dialog"
  xdotool mousemove --window "$peer" $((190 * pw / 226)) $((53 * ph / 227)) click 1
  wait_until 20 differs "$s/edit_away.png" "$s/edit_focused.png" ||
    fail "a click in the minimum interval edit shows no focus"
  # Tab into the box: a frame just inside its border.
  area="$(peer_rect 7 64 212 138)"
  settle "$s/box_away.png" "the peer dialog"
  xdotool key Tab
  changed_from "$s/box_away.png" "$s/box_tabbed.png" "tabbing into the peer list shows no focus mark"
  mark="$(changed_box "$s/box_away.png" "$s/box_tabbed.png")"
  read -r w h x y < <(echo "$mark" | tr "x+" "  ")
  read -r bw bh < <(identify -format "%w %h\n" "$s/box_away.png")
  echo "focus mark: $mark in the peer list of ${bw}x${bh}"
  [ $((w * 10)) -ge $((bw * 9)) ] && [ $((h * 10)) -ge $((bh * 9)) ] ||
    fail "the focus mark $mark does not frame the peer list"
  import -window "$peer" "$QF_OUT/peer_list_focus_mark.png"
  xdotool key Escape
  wait_until 20 no_window "$QF_PEER_CAPTION" || fail "the peer dialog stays"
  kill "$pid"
  wait_until 20 no_window "$QF_TITLE" || fail "window stays"
  echo ok
'
