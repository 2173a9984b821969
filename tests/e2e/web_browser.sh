#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's page (scripts/web) in Debian's headless Chromium: it draws its
# first frame with no error on the console, the canvas shows the cabinet,
# and holding the mouse button drops coins; without WebGL 2 it says so
# (tests/web/browser_check.js).
# Skipped when build-web/ has no test page, unless BRASSHOLD_WEB=1 asks for it.
# Leaves the canvas's picture in BUILD_DIR/web_browser.png and prints the
# times it measured. With "long", two minutes of play instead
# (web_long_play.sh), its last picture in BUILD_DIR/web_browser_long.png.
#
# usage: web_browser.sh BUILD_DIR [long]    (BRASSHOLD_WEB_BUILD: another build-web)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [long]}
mode=${2:-}
source "$(dirname "${BASH_SOURCE[0]}")/lib/web_page.sh"
serve_page "web browser" "$build"
node "$tests_web/browser_check.js" "$page_url" "$build/web_browser${mode:+_$mode}.png" ${mode:+"$mode"}
