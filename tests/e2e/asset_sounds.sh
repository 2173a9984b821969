#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every sound staged in the game folder decodes, lasts what it was made to
# last, starts and ends in silence and peaks below full scale.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$ROOT/tools/check_sounds.py" "$1/game"
