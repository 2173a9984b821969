#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's page (scripts/web) in Debian's headless Chromium: it draws its
# first frame with no error on the console, the canvas shows the cabinet,
# and holding the mouse button drops coins; without WebGL 2 it says so
# (tests/web/browser_check.js).
# Skipped when build-web/ has no page, unless BRASSHOLD_WEB=1 asks for it.
# Leaves the canvas's picture in BUILD_DIR/web_browser.png and prints the
# times it measured. With "long", two minutes of play instead
# (web_long_play.sh), its last picture in BUILD_DIR/web_browser_long.png.
#
# usage: web_browser.sh BUILD_DIR [long]    (BRASSHOLD_WEB_BUILD: another build-web)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?usage: $0 BUILD_DIR [long]}
mode=${2:-}
web=${BRASSHOLD_WEB_BUILD:-$here/../../build-web}
tests_web=$here/../web
skip() {
  [ "${BRASSHOLD_WEB:-}" = 1 ] && { echo "web browser: $1" >&2; exit 1; }
  echo "web browser: skipped, $1"
  exit 77
}
if grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "web browser: skipped in the sanitizer build"
  exit 77
fi
[ -f "$web/index.html" ] && [ -f "$web/brasshold.wasm" ] || skip "no page in $web (scripts/web builds it)"
[ -x /usr/bin/chromium ] || skip "no /usr/bin/chromium (scripts/packages-web.txt)"
if [ ! -d "$tests_web/node_modules/puppeteer-core" ]; then
  (cd "$tests_web" && npm ci --no-audit --no-fund >/dev/null) || skip "npm ci could not install puppeteer-core"
fi

# A free port of the machine's, for this run's server alone.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
node "$tests_web/browser_check.js" "http://127.0.0.1:$port/" "$build/web_browser${mode:+_$mode}.png" ${mode:+"$mode"}
