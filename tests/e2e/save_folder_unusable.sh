#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A save folder that cannot be used is said at start, naming the folder
# and the setting that chose it: a file named savedata under BRASSHOLD_HOME,
# an XDG_DATA_HOME that is a file, and a folder the player may not write
# in (run as nobody when the script runs as root, whom no permission
# stops). The game plays its frames, and the save at exit fails with one
# line.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
sim="$build/game/brasshold-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

check() { # NAME FOLDER CHOSEN_BY, the run's stderr in $work/err
  local line="brasshold: the save folder $2 (chosen by $3) cannot be used"
  [ "$(grep -c "^$line" "$work/err")" -eq 1 ] || { echo "$1: not said at start:"; cat "$work/err"; exit 1; }
  [ "$(grep -c "could not be saved" "$work/err")" -eq 1 ] || { echo "$1: not one line at exit:"; cat "$work/err"; exit 1; }
  grep -q '"frames":300' "$work/out" || { echo "$1: did not play:"; cat "$work/out"; exit 1; }
  echo "$1: said at start, played, one line at exit"
}

mkdir "$work/home"
echo "not a folder" >"$work/home/savedata"
BRASSHOLD_HOME="$work/home" "$sim" --frames 300 >"$work/out" 2>"$work/err"
check "a file named savedata" "$work/home/savedata" BRASSHOLD_HOME

echo "not a folder" >"$work/data_home"
BRASSHOLD_DATA_DIR="$build/game" XDG_DATA_HOME="$work/data_home" "$sim" --frames 300 >"$work/out" 2>"$work/err"
check "XDG_DATA_HOME a file" "$work/data_home/brasshold-sim/savedata" XDG_DATA_HOME

mkdir -p "$work/locked/savedata"
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: no setpriv to run as nobody"; exit 77; }
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  chmod 555 "$work/locked/savedata"
  as_player=()
fi
BRASSHOLD_HOME="$work/locked" "${as_player[@]}" "$sim" --frames 300 >"$work/out" 2>"$work/err"
grep -q "Permission denied" "$work/err" || { echo "no permission: not the reason given:"; cat "$work/err"; exit 1; }
check "no permission" "$work/locked/savedata" BRASSHOLD_HOME
