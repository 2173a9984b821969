#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# No game folder includes a folder that includes it.
exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/include_graph"
