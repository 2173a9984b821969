#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed game lives like a desktop game: installed into a prefix
# that is then made read-only, and played by someone whose home and XDG
# folders are a scratch folder, started from /,
#   - brasshold-sim, from lib/games/brasshold/ (out of the PATH: only the
#     game is in bin/), with automatic dropping leaves the seven save files and
#     the statistics in its own $XDG_DATA_HOME/brasshold-sim/savedata/, in
#     private folders, and says nothing of a missing statistics file on a
#     first run;
#   - the real game, started with the desktop entry's Exec line under a
#     virtual X server, shows a window of the entry's class, takes an F12
#     screenshot and saves at Escape into the same XDG folders;
#   - the tree holds its own font and the licence texts;
#   - BRASSHOLD_HOME puts the saves in one folder of the player's choice;
#   - a program copied where no data is around names every place it looked
#     and exits 255 writing nothing, and finds the data again through
#     BRASSHOLD_DATA_DIR;
# and nothing under the prefix has changed.
#
# Run as root, the player is "nobody", so that the read-only prefix binds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"
build=$(cd "${1:?usage: install.sh BUILD_DIR}" && pwd)
if ! grep -q '^BRASSHOLD_WINDOW:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP: this build has no window backend"
  exit 77
fi

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; clean_up "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
sim=$prefix/lib/games/brasshold/brasshold-sim
[ -x "$sim" ] && [ ! -e "$prefix/bin/brasshold-sim" ] || fail "brasshold-sim is not in lib/games/brasshold alone"
# A tree of its own carries what a distribution's package takes from the
# system: the font, and the licences' texts.
for file in share/brasshold/font/FAMania/FAMania2.6.TTF share/doc/brasshold/LICENSE share/doc/brasshold/copyright; do
  [ -f "$prefix/$file" ] || fail "the installed tree has no $file"
done
snapshot() { (cd "$prefix" && find . -printf '%p %y %s %m %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
chmod -R a-w "$prefix"
snapshot >"$work/prefix.before"

player=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: running as root without setpriv to drop to a player"; exit 77; }
  player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# A fresh home for each case: HOME and the XDG folders inside it.
new_home() {
  mkdir -p "$work/$1"
  [ ${#player[@]} -eq 0 ] || chown 65534:65534 "$work/$1"
  echo "$work/$1"
}
# as_player HOME [VAR=value...] COMMAND...: run from / in a clean environment.
as_player() {
  local home=$1; shift
  (cd / && "${player[@]}" env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" SDL_AUDIODRIVER=dummy ${DISPLAY:+DISPLAY=$DISPLAY} \
    "$@")
}

# saved_in FOLDER WHAT: the seven files and the statistics, each of its size.
saved_in() {
  local folder=$1 what=$2 file
  for file in own_coin.dat:4 shower.dat:12 wall.dat:8 pusher.dat:4 slot.dat:24 count.dat:48 stats.dat:156; do
    [ -f "$folder/${file%%:*}" ] || fail "$what: no ${file%%:*} in $folder"
    [ "$(stat -c %s "$folder/${file%%:*}")" -eq "${file##*:}" ] || fail "$what: ${file%%:*} has the wrong size"
  done
  local coins
  coins=$(od -An -t d4 -N 4 "$folder/coin_position.dat" | tr -d ' ')
  [ "$(stat -c %s "$folder/coin_position.dat")" -eq $((4 + 56 * coins)) ] || fail "$what: coin_position.dat is torn"
}

# --- the simulator, installed, from /
home=$(new_home sim)
as_player "$home" "$sim" --frames 300 --auto-drop >"$work/sim.json" 2>"$work/sim.err" \
  || { cat "$work/sim.err"; fail "brasshold-sim from / failed"; }
grep -q '"inserted":[1-9]' "$work/sim.json" || fail "automatic dropping dropped nothing: $(cat "$work/sim.json")"
# The first run finds the save folder made but empty: nothing is missing yet.
! grep -q stats.dat "$work/sim.err" || fail "a first run complained of the statistics: $(cat "$work/sim.err")"
saved_in "$home/data/brasshold-sim/savedata" "brasshold-sim"
for folder in "$home/data" "$home/data/brasshold-sim" "$home/data/brasshold-sim/savedata" \
  "$home/data/brasshold-sim/screenshots"; do
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder has mode $(stat -c %a "$folder"), not 700"
done
echo "brasshold-sim from /: saved in \$XDG_DATA_HOME/brasshold-sim/savedata"

# --- the real game, started as the desktop entry says
desktop=$prefix/share/applications/org.brasshold.brasshold.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
if ! command -v xdotool >/dev/null || ! start_display "$work"; then
  echo "no virtual X server: the real game is not played"
else
  home=$(new_home game)
  as_player "$home" sh -c "$exec_line" >"$work/game.log" 2>&1 &
  game_pid=$!
  window=$(find_game_window) \
    || { cat "$work/game.log"; fail "the game's window did not appear"; }
  class=$(xprop -id "$window" WM_CLASS)
  [[ "$class" == *"\"$wm_class\", \"$wm_class\""* ]] \
    || fail "the window's class ($class) is not the desktop entry's ($wm_class)"
  sleep 1
  press_key F12
  for _ in $(seq 100); do
    [ -n "$(ls "$home/data/brasshold/screenshots" 2>/dev/null)" ] && break
    sleep 0.1
  done
  [ -n "$(ls "$home/data/brasshold/screenshots")" ] || fail "F12 saved no screenshot in the XDG folder"
  press_key Escape
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || { cat "$work/game.log"; fail "the game exited $status"; }
  saved_in "$home/data/brasshold/savedata" "the game"
  stop_display
  echo "the game from its desktop entry: window class $wm_class, saved in \$XDG_DATA_HOME/brasshold"
fi

# --- BRASSHOLD_HOME: everything in one folder
home=$(new_home one)
as_player "$home" BRASSHOLD_HOME="$home/games/brasshold" "$sim" --frames 30 >/dev/null \
  || fail "brasshold-sim with BRASSHOLD_HOME"
saved_in "$home/games/brasshold/savedata" "BRASSHOLD_HOME"
[ ! -e "$home/data" ] || fail "with BRASSHOLD_HOME set, the XDG data folder was written"
echo "BRASSHOLD_HOME: saved in it"

# --- no data anywhere, then the data named by BRASSHOLD_DATA_DIR
mkdir -p "$work/bare/bin"
cp "$prefix/bin/brasshold" "$sim" "$work/bare/bin/"
home=$(new_home bare-home)
for program in brasshold brasshold-sim; do
  status=0
  as_player "$home" "$work/bare/bin/$program" >"$work/bare.out" 2>"$work/bare.err" || status=$?
  [ "$status" -eq 255 ] || fail "$program without data exited $status, not 255"
  for place in "$work/bare/bin (beside the program)" "$work/bare/share/brasshold (the installed data)"; do
    grep -qF "$place" "$work/bare.err" || fail "$program did not name $place: $(cat "$work/bare.err")"
  done
  [ -z "$(ls -A "$home")" ] || fail "$program without data wrote $(ls -A "$home")"
done
echo "no data: $(head -n 1 "$work/bare.err")"
as_player "$home" BRASSHOLD_DATA_DIR="$prefix/share/brasshold" "$work/bare/bin/brasshold-sim" --frames 30 \
  >/dev/null || fail "brasshold-sim with BRASSHOLD_DATA_DIR"
saved_in "$home/data/brasshold-sim/savedata" "BRASSHOLD_DATA_DIR"
echo "BRASSHOLD_DATA_DIR: found the data"
mkdir "$work/empty"
status=0
"$sim" --dir "$work/empty" --frames 30 >/dev/null 2>"$work/empty.err" || status=$?
[ "$status" -ne 0 ] && grep -q "does not hold the game's data" "$work/empty.err" \
  || fail "brasshold-sim --dir on a folder without data exited $status: $(cat "$work/empty.err")"
[ -z "$(ls -A "$work/empty")" ] || fail "brasshold-sim --dir without data wrote $(ls -A "$work/empty")"
echo "--dir without data: $(cat "$work/empty.err")"

snapshot >"$work/prefix.after"
diff "$work/prefix.before" "$work/prefix.after" >&2 || fail "something under the prefix changed"
echo "PASS: nothing under the prefix changed"
