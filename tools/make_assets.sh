#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds every asset the game loads, from nothing but our tools and
# Debian's packages, into OUT (default: the repository's assets/). The
# same tools give the same bytes on every run.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OUT=${1:-$TOOLS/../assets}
PY=/usr/bin/python3

mkdir -p "$OUT"
rm -rf "$OUT/model" "$OUT/sound" "$OUT/font" "$OUT/image"
"$PY" "$TOOLS/make_models.py" "$OUT"
"$PY" "$TOOLS/make_sounds.py" "$OUT"
"$PY" "$TOOLS/make_font.py" "$OUT"
"$PY" "$TOOLS/make_image.py" "$OUT"
