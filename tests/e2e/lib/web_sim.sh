# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run the simulator built for WebAssembly
# (scripts/web) under node.
#
# need_web_sim NAME BUILD_DIR skips (exit 77) in the sanitizer build, whose
# slower desktop game has nothing to add to these runs, and where build-web/
# has no simulator, unless BRASSHOLD_WEB=1 asks for it (scripts/test does,
# after building it). Otherwise it sets web, the build-web folder, and
# web_sim, the command that runs its simulator.
#
# BRASSHOLD_WEB_BUILD: another build-web.
web_sim_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

need_web_sim() {
  local name=$1 build=$2
  web=${BRASSHOLD_WEB_BUILD:-$web_sim_lib/../../../build-web}
  if grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "$name: skipped in the sanitizer build"
    exit 77
  fi
  if [ ! -f "$web/game/brasshold-sim.js" ]; then
    [ "${BRASSHOLD_WEB:-}" = 1 ] && { echo "$name: no simulator in $web (scripts/web builds it)" >&2; exit 1; }
    echo "$name: skipped, no simulator in $web (scripts/web builds it)"
    exit 77
  fi
  web=$(cd "$web" && pwd)
  web_sim=(node "$web/game/brasshold-sim.js")
}
