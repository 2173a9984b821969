#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed assets are exactly what the tools make: rebuilding them all
# from scratch gives the same bytes, so no asset drifts from its tool.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
"$ROOT/tools/make_assets.sh" "$OUT"
for part in model sound font image; do
  diff -r "$ROOT/assets/$part" "$OUT/$part"
done
echo "assets rebuilt byte for byte"
