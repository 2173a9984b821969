#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two minutes of the game's own automatic dropping in its page in Debian's
# headless Chromium: no error on the console, and the coins' books balance
# at every look, as the simulator balances them (web_browser.sh long). A
# test of its own, so that it runs beside the others.
#
# usage: web_long_play.sh BUILD_DIR
exec bash "$(dirname "${BASH_SOURCE[0]}")/web_browser.sh" "${1:?usage: $0 BUILD_DIR}" long
