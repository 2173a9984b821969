#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The page beside the desktop's window, on fields of 0, 100 and 300 coins in
# Normal: the window's frame period (brasshold-sim --render window under
# Xvfb, as bench/benchmarks.sh times it) and the page's in headless
# Chromium (bench/web_frames.js), RUNS of each, then the medians; also the
# page's download and its time to the first frame.
#
# usage: bench/web_frames.sh [BUILD_DIR] [RUNS] [OUT]
#   BUILD_DIR  a build with the window backend (default: build); the page
#              is build-web/test-page/ (scripts/web builds it)
#   OUT        where each run's figures are kept (default: a new temporary folder)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-3}
out=${3:-$(mktemp -d /tmp/brasshold-web-frames.XXXXXX)}
web=$here/../build-web/test-page
fields=(0 100 300)
[ -f "$web/index.html" ] || { echo "web frames: no page in $web (scripts/web builds it)" >&2; exit 1; }
mkdir -p "$out"
echo "web frames: runs kept in $out" >&2

work=$(mktemp -d /tmp/brasshold-bench.XXXXXX)
# shellcheck source=../tests/e2e/lib/display.sh
. "$here/../tests/e2e/lib/display.sh"
# shellcheck source=../tests/e2e/lib/web_page.sh
. "$here/../tests/e2e/lib/web_page.sh"
trap 'stop_display; stop_page_server; rm -rf "$work"' EXIT

start_display "$work" || { echo "web frames: Xvfb could not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
for coins in "${fields[@]}"; do
  for n in $(seq 1 "$runs"); do
    file=$out/window-$coins-$n.json
    [ -s "$file" ] && continue
    "$build/game/brasshold-sim" --dir "$build/game" --mode normal --scenario "field:$coins" --render window \
      > "$file.part"
    mv "$file.part" "$file"
  done
done
stop_display

start_page_server "$web" || { echo "web frames: the page's server did not start" >&2; exit 1; }
[ -s "$out/page.jsonl" ] || node "$here/web_frames.js" "$page_url" "$runs" "${fields[@]}" > "$out/page.jsonl"

/usr/bin/python3 - "$out" "$runs" "${fields[@]}" <<'PY'
import json, statistics, sys
out, runs, fields = sys.argv[1], int(sys.argv[2]), [int(n) for n in sys.argv[3:]]
page = [json.loads(line) for line in open(f"{out}/page.jsonl")]
median = lambda values: statistics.median(values)
print("| coins | window ms a frame | window fps | page ms a frame | page fps | runs |")
print("|---:|---:|---:|---:|---:|---:|")
for coins in fields:
    window = [1000 / json.load(open(f"{out}/window-{coins}-{n}.json"))["frames_per_second"]
              for n in range(1, runs + 1)]
    browser = [f["frame_ms"] for run in page for f in run["fields"] if f["coins"] == coins]
    print(f"| {coins} | {median(window):.1f} | {1000 / median(window):.1f} | {median(browser):.1f} "
          f"| {1000 / median(browser):.1f} | {runs} |")
print()
print(f"download: {median([r['download_bytes'] for r in page]) / 1e6:.2f} MB; "
      f"first frame: {median([r['first_frame_ms'] for r in page]) / 1000:.2f} s after the page's load began "
      f"(runs: {', '.join(str(r['first_frame_ms']) for r in page)} ms)")
PY
