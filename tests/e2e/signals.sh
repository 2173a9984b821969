#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP end the game the way closing the window does: the frame
# loop stops, the game shuts down (and saves), the program exits 0.
set -euo pipefail
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for folder in model sound font image; do ln -s "$build/game/$folder" "$dir/$folder"; done

for signal in TERM INT HUP; do
  "$build/game/brasshold-sim" --dir "$dir" --frames 100000000 --auto-drop > "$dir/out.json" &
  pid=$!
  sleep 2
  kill -s "$signal" "$pid"
  if ! wait "$pid"; then echo "brasshold-sim did not exit 0 after SIG$signal"; exit 1; fi
  grep -q '"frames":' "$dir/out.json" || { echo "no report after SIG$signal"; exit 1; }
  frames=$(sed 's/.*"frames":\([0-9]*\).*/\1/' "$dir/out.json")
  [ "$frames" -gt 0 ] && [ "$frames" -lt 100000000 ] || { echo "SIG$signal: unexpected frame count $frames"; exit 1; }
  echo "SIG$signal ended the run after $frames frames"
done
