#!/usr/bin/env bash
# The program does not link libcurl, nor does any library it needs: the dynamic loader maps
# none of it at start, and it is loaded at the first HTTP(S) tracker query.
# Usage: no_curl_at_start_test.sh <quenfold binary>
set -uo pipefail
bin="$1"
failures=0

needed="$(readelf -d "$bin" | grep '(NEEDED)')"
# What the loader would map at start, without running the program.
closure="$(env LD_TRACE_LOADED_OBJECTS=1 "$bin" 2>&1)"

if ! grep -q 'libQt6Core' <<<"$needed" || ! grep -q 'libQt6Core' <<<"$closure"; then
  echo "FAIL the program's libraries could not be read:"
  printf '%s\n' "$needed" "$closure"
  exit 1
fi
if grep -i 'libcurl' <<<"$needed"; then
  echo "FAIL the program itself needs libcurl"
  failures=$((failures + 1))
fi
if grep -i 'libcurl' <<<"$closure"; then
  echo "FAIL a library the program needs brings libcurl in at start"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo ok
