#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player's page (build-web/page/, what scripts/web serves) carries none
# of the switches the tests and the benchmarks use, which only the test page
# (build-web/test-page/) may: the benchmarks' call that lays a field over
# the player's game, and the tests' holding of a save half way. Looked for
# as bytes in every file of the page, its program's exports among them,
# beside an export every page has, so that a page whose names could not be
# found by their bytes fails rather than passes. Skipped when build-web/
# has no pages, unless BRASSHOLD_WEB=1 asks for them.
#
# usage: web_page_switches.sh BUILD_DIR     (BRASSHOLD_WEB_BUILD: another build-web)
set -euo pipefail
name="web page switches"
web=${BRASSHOLD_WEB_BUILD:-$(dirname "${BASH_SOURCE[0]}")/../../build-web}
if [ ! -f "$web/page/brasshold.wasm" ] || [ ! -f "$web/test-page/brasshold.wasm" ]; then
  [ "${BRASSHOLD_WEB:-}" = 1 ] && { echo "$name: no pages in $web (scripts/web builds them)" >&2; exit 1; }
  echo "$name: skipped, no pages in $web (scripts/web builds them)"
  exit 77
fi
status=0
# carries FOLDER FILE NAME: FILE of FOLDER names NAME.
carries() { grep -qaF "$3" "$web/$1/$2"; }
for page in page test-page; do
  for file in brasshold.js brasshold.wasm; do
    carries "$page" "$file" brasshold_save_now \
      || { echo "$name: $page/$file does not name the export brasshold_save_now" >&2; status=1; }
  done
done
carries test-page brasshold.js brasshold_bench_field && carries test-page brasshold.wasm brasshold_bench_field \
  || { echo "$name: the test page does not export brasshold_bench_field" >&2; status=1; }
for switch in brasshold_bench_field holdAfterFiles; do
  found=$(cd "$web/page" && grep -laF "$switch" --exclude='*.gz' -r . || true)
  [ -z "$found" ] || { echo "$name: the player's page carries $switch, in:" $found >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "$name: the player's page carries no switch of the tests' or the benchmarks'"
exit "$status"
