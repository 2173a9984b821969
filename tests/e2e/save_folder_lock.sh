#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two games on one save folder: while one brasshold-sim runs on it, a
# second one started there says another game is running, exits -1 and
# reads and writes no save file: the first's set stays as it was. The
# first then ends as usual and saves. (A lock left by a killed game is
# autosave_kill.sh's restart.)
set -euo pipefail
build=$1
sim="$build/game/brasshold-sim"
source "$(dirname "${BASH_SOURCE[0]}")/lib/game_folder.sh"
dir=$(game_folder game)

"$sim" --dir "$dir" --frames 1 > /dev/null
"$sim" --dir "$dir" --frames 100000000 --auto-drop --autosave 0 > /dev/null 2> "$dir/first.err" &
first=$!
background+=("$first")
# The kernel lists the lock once the first holds it (trying to take it
# here could keep the first one out instead).
inode=$(stat -c %i "$dir/savedata/lock")
until grep -q "^[0-9]*: FLOCK .* $first [0-9a-f]*:[0-9a-f]*:$inode " /proc/locks; do
  kill -0 "$first" 2>/dev/null || { echo "the first game ended:"; cat "$dir/first.err"; exit 1; }
  sleep 0.1
done
state() { (cd "$dir/savedata" && ls -A && sha256sum ./*.dat); }
before=$(state)

code=0
"$sim" --dir "$dir" --frames 10 > /dev/null 2> "$dir/second.err" || code=$?
[ "$code" -eq 255 ] || { echo "the second game exited $code, not -1"; cat "$dir/second.err"; exit 1; }
grep -q "another game is running on this save folder" "$dir/second.err" \
  || { echo "the second game did not say why:"; cat "$dir/second.err"; exit 1; }
[ "$(state)" = "$before" ] || { echo "the second game touched the save folder"; exit 1; }

kill -TERM "$first"
wait "$first" || { echo "the first game did not end cleanly:"; cat "$dir/first.err"; exit 1; }
[ "$(state)" != "$before" ] || { echo "the first game did not save at exit"; exit 1; }
echo "save folder lock: the second game was turned away, the first saved"
