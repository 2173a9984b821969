#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# brasshold-sim --screenshot: the last frame drawn off screen is written as a
# PNG of the game's size, and a picture that cannot be written fails the run
# (a non-zero exit, the reason on stderr) instead of ending it as a success.
# Exit 77 (a skip) when this build or machine cannot draw off screen.
#
# usage: sim_screenshot.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: sim_screenshot.sh BUILD_DIR}" && pwd)
sim="$build/game/brasshold-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

shoot() {  # shoot PATH: exit code of a short off-screen run writing PATH
  local code=0
  "$sim" --dir "$build/game" --scenario field:0 --render offscreen --frames 3 --screenshot "$1" \
    >"$work/report.json" 2>"$work/stderr.txt" || code=$?
  return "$code"
}

code=0
shoot "$work/frame.png" || code=$?
if grep -q "cannot draw off screen" "$work/stderr.txt"; then
  echo "SKIP: no off-screen drawing here: $(cat "$work/stderr.txt")"
  exit 77
fi
[ "$code" -eq 0 ] || fail "a run writing a picture into a folder that exists exited $code: $(cat "$work/stderr.txt")"
/usr/bin/python3 - "$work/frame.png" <<'EOF' || fail "the picture is not the game's frame"
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
assert image.size == (1024, 768), image.size
colours = len(set(image.getdata()))
assert colours > 100, f"only {colours} colours"
EOF

for path in "$work/no-such-folder/frame.png" "$work"; do
  code=0
  shoot "$path" || code=$?
  [ "$code" -ne 0 ] || fail "a picture that cannot be written to $path ended the run as a success"
  grep -q "cannot write the picture to $path" "$work/stderr.txt" || fail "no reason given for $path: $(cat "$work/stderr.txt")"
  [ -s "$work/report.json" ] || fail "no report printed when the picture at $path failed"
done
[ ! -e "$work/no-such-folder" ] || fail "the missing folder was made"
echo "PASS: the picture written, and a picture that cannot be written fails the run"
