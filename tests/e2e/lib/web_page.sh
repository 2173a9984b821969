# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that open the game's page (scripts/web) in Debian's
# headless Chromium.
#
# start_page_server DIR serves DIR's static files with Debian's Python on a
# free port of the machine's, for this script alone, sets page_url and
# returns once the server answers (1 when it never does); stop_page_server
# ends it.
#
# serve_page NAME BUILD_DIR, for the tests: skips (exit 77) where the test
# page (build-web/test-page/) cannot be opened here: the sanitizer build, no
# page built, no Chromium, no puppeteer-core; BRASSHOLD_WEB=1 makes those a
# failure. Otherwise it serves the test page and sets page_url and
# tests_web (the drivers' folder); the server ends with the script.
#
# BRASSHOLD_WEB_BUILD: another build-web.
tests_web=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../web" && pwd)
page_url=""
page_server_pid=""

start_page_server() {
  local dir=$1 port
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dir" >/dev/null 2>&1 &
  page_server_pid=$!
  page_url=http://127.0.0.1:$port/
  for _ in $(seq 100); do
    /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('$page_url')" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

stop_page_server() {
  [ -n "$page_server_pid" ] && kill "$page_server_pid" 2>/dev/null || true
  page_server_pid=""
}

serve_page() {
  local name=$1 build=$2 web
  web=${BRASSHOLD_WEB_BUILD:-$tests_web/../../build-web}/test-page
  skip() {
    [ "${BRASSHOLD_WEB:-}" = 1 ] && { echo "$name: $1" >&2; exit 1; }
    echo "$name: skipped, $1"
    exit 77
  }
  if grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "$name: skipped in the sanitizer build"
    exit 77
  fi
  [ -f "$web/index.html" ] && [ -f "$web/brasshold.wasm" ] || skip "no page in $web (scripts/web builds it)"
  [ -x /usr/bin/chromium ] || skip "no /usr/bin/chromium (scripts/packages-web.txt)"
  if [ ! -d "$tests_web/node_modules/puppeteer-core" ]; then
    (cd "$tests_web" && npm ci --no-audit --no-fund >/dev/null) || skip "npm ci could not install puppeteer-core"
  fi
  trap stop_page_server EXIT
  start_page_server "$web" || { echo "$name: the page's server did not answer" >&2; exit 1; }
}
