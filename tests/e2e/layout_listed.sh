#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's Layout section names every source file of the game, its
# programs and its tools, so that a newcomer finds each from there: a file
# added without its line there fails here.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
/usr/bin/python3 - <<'PY'
import os, re, sys
readme = open("README.md", encoding="utf-8").read()
layout = re.search(r"^## Layout\n(.*?)^## ", readme, re.S | re.M).group(1)
named = set(re.findall(r"`([^`\s]+)`", layout))
FOLDERS = ["core", "physics", "cabinet", "coins", "bonus", "ui", "save", "app", "sim",
           "platform", "platform/window", "platform/web", "web", "tools", "bench", "scripts", "fuzz"]
missing = []
for folder in FOLDERS:
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or name == "CMakeLists.txt":
            continue
        stem = name.split(".")[0]
        if name not in named and stem not in named:
            missing.append(path)
for path in missing:
    print(f"README.md's Layout does not name {path}", file=sys.stderr)
sys.exit(1 if missing else 0)
PY
