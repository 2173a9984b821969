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
source "$here/lib/web_sim.sh"
need_web_sim "web golden runs" "$build"
BRASSHOLD_SIM="${web_sim[*]}" exec bash "$here/golden_runs.sh" "$web"
