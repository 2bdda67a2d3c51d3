# Helpers for the end-to-end tests that run the real program on an X display (sourced).
# Nothing sleeps for a fixed time: every wait polls for what it waits on, up to a deadline.

# The main window's title as the X server holds it (UTF-8).
QF_TITLE="$(printf 'torrent\xe6\xa0\xbc\xe5\xbc\x8f\xe6\x96\x87\xe4\xbb\xb6\xe5\x88\x86\xe6\x9e\x90\xe5\xb7\xa5\xe5\x85\xb7\xef\xbc\x88Tamsel\xef\xbc\x89')"

fail() {
  echo "FAIL: $*" >&2
  # What the display was doing then, for a failure that does not come back.
  {
    echo "display $DISPLAY; servers, sockets and locks:"
    ps -eo pid,ppid,etimes,args | grep '[X]vfb'
    ls -la /tmp/.X11-unix/ /tmp/.X*-lock
    xdpyinfo -display "$DISPLAY" 2>&1 | head -n 2
  } >&2 2>&1
  exit 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; false at the deadline.
wait_until() {
  local deadline=$(($(date +%s%N) + $1 * 1000000000))
  shift
  until "$@"; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# The id of the one visible window titled exactly TITLE, on stdout.
window_titled() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

have_window() {
  [ -n "$(window_titled "$1")" ]
}

no_window() {
  [ -z "$(window_titled "$1")" ]
}

# capture WINDOW FILE: the window's pixels below its first row of controls (the path edit,
# whose caret blinks), as PNG.
capture() {
  local h
  h="$(xwininfo -id "$1" | awk '/Height:/ {print $2}')"
  import -window "$1" -crop "x$((h - h / 12))+0+$((h / 12))" +repage "$2" 2>/dev/null
}

# same_pixels A B: true when the two images have no differing pixel.
same_pixels() {
  local diff
  diff="$(compare -metric AE "$1" "$2" null: 2>&1 || true)"
  [ "$diff" = "0" ]
}

# start_openbox: a window manager for focus, frames and drag and drop; waits until it runs.
start_openbox() {
  openbox >/dev/null 2>&1 &
  QF_OPENBOX=$!
  wait_until 20 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 ||
    fail "openbox did not start"
  wait_until 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start"
}
