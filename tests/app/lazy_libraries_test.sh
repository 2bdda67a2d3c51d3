#!/usr/bin/env bash
# The program links neither libcurl nor libcrypto, nor does any library it needs: the dynamic
# loader maps neither at start. libcurl is loaded at the first HTTP(S) tracker query,
# libcrypto at the first info hash.
# Usage: lazy_libraries_test.sh <quenfold binary>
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
for library in libcurl libcrypto; do
  if grep -i "$library" <<<"$needed"; then
    echo "FAIL the program itself needs $library"
    failures=$((failures + 1))
  fi
  if grep -i "$library" <<<"$closure"; then
    echo "FAIL a library the program needs brings $library in at start"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo ok
