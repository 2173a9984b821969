#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulator never changes a player's save. Without --dir it plays in a
# folder of its own and says which on stderr, in one line: installed,
# $XDG_DATA_HOME/brasshold-sim; a game folder run in place (as scripts/play
# runs build/game), its sim-home/. A player's save set, screenshots and
# settings in the game's own folders stay byte for byte as they were
# through a plain run, a scenario and --runs, in both layouts.
set -euo pipefail
build=$(cd "${1:?usage: sim_own_folder.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

home=$work/home
mkdir -p "$home"
# as_player PROGRAM ARGS...: from / in a clean environment whose home and
# XDG folders are $home's.
as_player() {
  (cd / && env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" "$@")
}
with_assets() {
  mkdir -p "$1"
  for folder in model sound font image; do ln -s "$build/game/$folder" "$1/$folder"; done
}

# The installed layout, and a game folder run in place.
with_assets "$work/prefix/share/brasshold"
mkdir -p "$work/prefix/bin"
cp "$build/game/brasshold-sim" "$work/prefix/bin/"
with_assets "$work/game"
cp "$build/game/brasshold-sim" "$work/game/"

# A player's games where the game keeps them, and the player's settings.
as_player env BRASSHOLD_HOME="$home/data/brasshold" "$work/prefix/bin/brasshold-sim" --frames 120 --auto-drop \
  >/dev/null 2>&1 || fail "the player's installed game could not be made"
as_player env BRASSHOLD_HOME="$work/game" "$work/game/brasshold-sim" --frames 120 --auto-drop --seed 5 \
  >/dev/null 2>&1 || fail "the player's game in the game folder could not be made"
mkdir -p "$home/data/brasshold/screenshots" "$home/config/brasshold" "$work/game/screenshots"
echo "shot" >"$home/data/brasshold/screenshots/shot.png"
printf 'volume = 30\nlanguage = en\n' >"$home/config/brasshold/settings.ini"
cp "$home/config/brasshold/settings.ini" "$work/game/settings.ini"

# Everything of the player's: each file's path, kind, size, mode and
# contents, the simulator's own folders left out.
players() {
  (cd "$work" && find home game -path home/data/brasshold-sim -prune -o -path game/sim-home -prune -o \
    -printf '%p %y %s %m\n' | sort && find home game -path home/data/brasshold-sim -prune -o \
    -path game/sim-home -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
}
players >"$work/before"
grep -q "home/data/brasshold/savedata/count.dat" "$work/before" || fail "no player's save to guard"
grep -q "game/savedata/count.dat" "$work/before" || fail "no player's save in the game folder to guard"

for layout in installed in-place; do
  if [ "$layout" = installed ]; then
    sim=$work/prefix/bin/brasshold-sim own=$home/data/brasshold-sim
  else
    sim=$work/game/brasshold-sim own=$work/game/sim-home
  fi
  as_player "$sim" --frames 300 --auto-drop >"$work/run.json" 2>"$work/run.err" \
    || fail "$layout: the plain run failed: $(cat "$work/run.err")"
  grep -q '"inserted":[1-9]' "$work/run.json" || fail "$layout: nothing was dropped: $(cat "$work/run.json")"
  [ "$(wc -l <"$work/run.err")" -eq 1 ] && grep -qF "brasshold-sim: playing in $own," "$work/run.err" \
    || fail "$layout: stderr did not name $own in one line: $(cat "$work/run.err")"
  [ -f "$own/savedata/count.dat" ] || fail "$layout: the run saved nothing in $own"
  as_player "$sim" --scenario field:20 --frames 5 >/dev/null 2>"$work/scenario.err" \
    || fail "$layout: the scenario failed: $(cat "$work/scenario.err")"
  as_player "$sim" --runs 2 --frames 30 >/dev/null 2>"$work/runs.err" \
    || fail "$layout: --runs failed: $(cat "$work/runs.err")"
  players >"$work/after"
  diff "$work/before" "$work/after" >&2 || fail "$layout: a player's file changed"
  echo "$layout: $(cat "$work/run.err")"
done
echo "PASS: the player's saves, screenshots and settings are as they were"
