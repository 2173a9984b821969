#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulator built for WebAssembly (scripts/web), run by node, ends every
# golden run exactly as the desktop's recorded ones: the same game to the
# bit. Skipped when build-web/ has no simulator, unless BRASSHOLD_WEB=1
# asks for it (scripts/test does, after building it).
#
# usage: web_sim_golden.sh BUILD_DIR     (BRASSHOLD_WEB_BUILD: another build-web)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?usage: $0 BUILD_DIR}
web=${BRASSHOLD_WEB_BUILD:-$here/../../build-web}
# Slower builds of the desktop game have nothing to add to these runs.
if grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "web golden runs: skipped in the sanitizer build"
  exit 77
fi
if [ ! -f "$web/game/brasshold-sim.js" ]; then
  [ "${BRASSHOLD_WEB:-}" = 1 ] && { echo "web golden runs: no simulator in $web (scripts/web builds it)" >&2; exit 1; }
  echo "web golden runs: skipped, no simulator in $web (scripts/web builds it)"
  exit 77
fi
BRASSHOLD_SIM="node $(cd "$web" && pwd)/game/brasshold-sim.js" exec bash "$here/golden_runs.sh" "$web"
