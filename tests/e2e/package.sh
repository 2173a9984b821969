#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a player gets it:
#   - scripts/package builds the source and binary packages, and lintian
#     (pedantic, info and experimental tags shown) finds nothing that is
#     not explained by an override in debian/;
#   - the game is in /usr/games, the simulator out of the PATH, the data in
#     /usr/share/brasshold without a font of its own (fonts-misaki's is
#     used), the programs stripped and hardened;
#   - the packaged simulator draws the same picture as this build's, whose
#     game folder has its copy of the font;
#   - apt installs it; a player (not root) starts the desktop entry's
#     command under a virtual X server with a window manager, drops coins,
#     quits with Escape, and the next start resumes that game from
#     ~/.local/share/brasshold/savedata;
#   - apt purges it, and nothing it installed stays under /usr.
# Installing needs root or sudo without a password; without, the script
# stops after checking the package (a skip). It also skips when the
# package is already installed here: that one is someone's to keep.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
build=$(cd "${1:?usage: package.sh BUILD_DIR}" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The package is built from the sources alone: one build's suite checks it.
if grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP: the package is checked by the normal build's suite"; exit 77
fi
if ! grep -q '^BRASSHOLD_WINDOW:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP: this build has no window backend"; exit 77
fi
for tool in dpkg-buildpackage dh lintian Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/brasshold-e2e.XXXXXX)
chmod 755 "$work"
installed=""
sudo=()
cleanup() {
  stop_desktop
  if [ -n "$installed" ]; then
    "${sudo[@]}" apt-get purge -y -q brasshold >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/game.log" ] && { echo "--- game output:" >&2; cat "$work/game.log" >&2; }
  exit 1
}

# --- building and lintian
out=$build/debian-package
"$ROOT/scripts/package" "$out" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "scripts/package"; }
if grep -q '^[EWIP]: ' "$out/lintian.txt"; then
  cat "$out/lintian.txt"
  fail "lintian tags neither fixed nor overridden"
fi
deb=$(ls "$out"/brasshold_*_"$(dpkg --print-architecture)".deb)
echo "built $(basename "$deb"); lintian: $(grep -c '^X: ' "$out/lintian.txt" || true) experimental tags, nothing else"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "the section is $(field Section)"
depends=$(field Depends)
for package in fonts-misaki libgl1 libegl1 'libsdl2-2.0-0 \(>= [^)]+\)' 'libbullet[0-9.]* \(>= [^)]+\)'; do
  grep -Eq "(^|, )$package(,|$)" <<<"$depends" || fail "Depends has no $package: $depends"
done
[ "$(field Recommends)" = libdecor-0-plugin-1-cairo ] || fail "Recommends is $(field Recommends)"

dpkg-deb -x "$deb" "$work/unpacked"
contents=$(cd "$work/unpacked" && find . -type f | sort)
for file in ./usr/games/brasshold ./usr/lib/games/brasshold/brasshold-sim ./usr/share/man/man6/brasshold.6.gz \
  ./usr/share/doc/brasshold/copyright ./usr/share/brasshold/image/background/00.png; do
  grep -qxF "$file" <<<"$contents" || fail "the package has no $file"
done
! grep -Eiq '\.(ttf|otf)$|^\./usr/bin/|/LICENSE' <<<"$contents" \
  || fail "the package holds a font, a licence text or something in /usr/bin: $(grep -Ei '\.(ttf|otf)$|^\./usr/bin/|/LICENSE' <<<"$contents")"
for program in usr/games/brasshold usr/lib/games/brasshold/brasshold-sim; do
  elf=$(readelf -W -S -d -l --dyn-syms "$work/unpacked/$program")
  ! grep -q '\.symtab' <<<"$elf" || fail "$program is not stripped"
  grep -q 'BIND_NOW' <<<"$elf" || fail "$program is not linked with -z now"
  grep -q 'GNU_RELRO' <<<"$elf" || fail "$program has no RELRO segment"
  grep -q '__stack_chk_fail' <<<"$elf" || fail "$program has no stack protector"
  grep -q '__[a-z]*printf_chk' <<<"$elf" || fail "$program is not built with _FORTIFY_SOURCE"
done
echo "the package: /usr/games/brasshold, the simulator in /usr/lib/games/brasshold, no font, hardened"

# --- installing, and playing as a player
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
  else
    echo "SKIP: installing needs root or sudo without a password"; exit 77
  fi
fi
# Other checkouts' suites on this machine install the same package.
exec 9>/tmp/brasshold-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' brasshold 2>/dev/null | grep -q 'ok installed'; then
  echo "SKIP: brasshold is already installed here"; exit 77
fi
installed=yes
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=300 "$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
dpkg -L brasshold >"$work/files"

player=()
home=$work/home
mkdir "$home"
if [ "$(id -u)" -eq 0 ]; then
  player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534:65534 "$home"
fi
# as_player COMMAND...: from /, in a clean environment with the home above.
as_player() {
  (cd / && exec "${player[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games HOME="$home" \
    SDL_AUDIODRIVER=dummy ${DISPLAY:+DISPLAY=$DISPLAY} "$@")
}
[ "$(as_player sh -c 'command -v brasshold')" = /usr/games/brasshold ] || fail "brasshold is not /usr/games/brasshold"
! as_player sh -c 'command -v brasshold-sim' >/dev/null || fail "brasshold-sim is in the player's PATH"

# The same seeded frame from the packaged simulator and from this build's.
as_player /usr/lib/games/brasshold/brasshold-sim --frames 120 --seed 3 --autosave 0 --render offscreen \
  --screenshot "$home/packaged.png" >/dev/null 2>"$work/sim.err" || { cat "$work/sim.err"; fail "the packaged simulator"; }
cp -r "$build/game" "$work/game"
rm -rf "$work/game/savedata" "$work/game/screenshots" "$work/game/settings.ini"
"$build/game/brasshold-sim" --dir "$work/game" --frames 120 --seed 3 --autosave 0 --render offscreen \
  --screenshot "$work/built.png" >/dev/null 2>"$work/sim.err" || { cat "$work/sim.err"; fail "this build's simulator"; }
cmp -s "$home/packaged.png" "$work/built.png" \
  || fail "the packaged game's picture differs from this build's ($(python3 "$ROOT/tests/e2e/lib/pictures.py" differing "$home/packaged.png" "$work/built.png") pixels)"
echo "the packaged simulator's picture is this build's, byte for byte"

start_display "$work" || { cat "$work/xvfb.log"; fail "Xvfb could not start"; }
start_window_manager || { cat "$work/openbox.log"; fail "openbox did not start"; }
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.brasshold.brasshold.desktop)
play() {
  as_player sh -c "$exec_line" >>"$work/game.log" 2>&1 &
  game_pid=$!
  window=$(find_game_window) || fail "the game's window did not appear"
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  sleep 1
}
saves=$home/.local/share/brasshold/savedata
inserted() { od -An -tu4 -N4 "$saves/count.dat" | tr -d ' '; }

play
xdotool mousemove --window "$window" --sync 512 300
# Each press held long enough for a frame to see it, however loaded the
# machine; the count is then read from the save, not assumed.
for _ in 1 2 3 4 5; do xdotool mousedown 3; sleep 0.3; xdotool mouseup 3; sleep 0.2; done
sleep 1
quit_game
for file in own_coin.dat coin_position.dat shower.dat wall.dat pusher.dat slot.dat count.dat stats.dat; do
  [ -s "$saves/$file" ] || fail "no $file in $saves"
done
[ -f "$home/.config/brasshold/settings.ini" ] || fail "no settings in ~/.config/brasshold"
dropped=$(inserted)
[ "$dropped" -gt 0 ] || fail "five clicks dropped no coin"
echo "played: $dropped coins dropped, saved in ~/.local/share/brasshold/savedata"

play
quit_game
[ "$(inserted)" = "$dropped" ] || fail "the next start did not resume the game: $(inserted) coins dropped in it"
! grep -qi 'damaged\|backup' "$work/game.log" || fail "the save was not read cleanly"
stop_desktop
echo "the next start resumed the game"

# --- purging
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -q -o DPkg::Lock::Timeout=300 brasshold \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
installed=""
left=()
while IFS= read -r path; do
  [[ "$path" == /usr/* ]] || continue
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ "$path" == *brasshold* ]]; }; then left+=("$path"); fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind after the purge: ${left[*]}"
echo "PASS: purged, nothing of its $(wc -l <"$work/files") paths left under /usr"
