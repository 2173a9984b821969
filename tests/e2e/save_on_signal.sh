#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A game ended by SIGTERM, SIGINT or SIGHUP (its terminal closed) saves as
# one closed by its window: the seven files are there, whole, with no
# temporary or journal left over, and the next start loads them without a
# word about damage.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)  # the assets' links must hold from anywhere
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for folder in model sound font image; do ln -s "$build/game/$folder" "$dir/$folder"; done
sim="$build/game/brasshold-sim"

size_of() { stat -c %s "$dir/savedata/$1"; }

for signal in TERM INT HUP; do
  rm -rf "$dir/savedata"
  "$sim" --dir "$dir" --frames 100000000 --auto-drop > "$dir/out.json" 2> "$dir/err.txt" &
  pid=$!
  sleep 2
  kill -s "$signal" "$pid"
  wait "$pid" || { echo "SIG$signal: brasshold-sim did not exit 0"; cat "$dir/err.txt"; exit 1; }
  for file in own_coin.dat:4 shower.dat:12 wall.dat:8 pusher.dat:4 slot.dat:24 count.dat:48; do
    name=${file%%:*}
    [ -f "$dir/savedata/$name" ] || { echo "SIG$signal: $name was not saved"; exit 1; }
    [ "$(size_of "$name")" -eq "${file##*:}" ] || { echo "SIG$signal: $name is $(size_of "$name") bytes"; exit 1; }
  done
  coins=$(od -An -t d4 -N 4 "$dir/savedata/coin_position.dat" | tr -d ' ')
  [ "$(size_of coin_position.dat)" -eq $((4 + 56 * coins)) ] \
    || { echo "SIG$signal: coin_position.dat is $(size_of coin_position.dat) bytes for $coins coins"; exit 1; }
  if ls "$dir/savedata" | grep -v -e '\.dat$' -e '^lock$' -e '^backup$'; then
    echo "SIG$signal: leftovers in savedata"; exit 1
  fi

  "$sim" --dir "$dir" --frames 1 > "$dir/again.json" 2> "$dir/err.txt"
  if [ -s "$dir/err.txt" ]; then echo "SIG$signal: the saved game did not load cleanly:"; cat "$dir/err.txt"; exit 1; fi
  echo "SIG$signal: saved $coins coins, loaded again cleanly"
done
