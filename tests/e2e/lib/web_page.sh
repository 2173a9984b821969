# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that open the game's page in a browser.
# start_page_server DIR serves DIR's static files with Debian's Python on a
# free port of the machine's, for this script alone, sets page_url and
# returns once the server answers (1 when it never does);
# stop_page_server ends it.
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
