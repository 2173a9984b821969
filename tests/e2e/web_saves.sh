#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's saves in the page (scripts/web), in Debian's headless Chromium
# with a profile that outlives the browser: the autosave is kept, a saved
# game comes back after a reload, a setting after a restart, a browser
# killed in the middle of a save and a commit the browser refuses leave the
# save before them whole, and a second tab loads no game while the first
# plays, and the replays: the page's button downloads one the desktop
# simulator plays, and the session closed with its tab plays to a match
# (tests/web/saves_check.js).
# Skipped when build-web/ has no test page, unless BRASSHOLD_WEB=1 asks for it.
#
# usage: web_saves.sh BUILD_DIR     (BRASSHOLD_WEB_BUILD: another build-web)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
source "$(dirname "${BASH_SOURCE[0]}")/lib/web_page.sh"
serve_page "web saves" "$build"
node "$tests_web/saves_check.js" "$page_url" "$build/game/brasshold-sim"
