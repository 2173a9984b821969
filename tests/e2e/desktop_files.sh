#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The files a desktop reads, as installed, pass the desktop's own checkers
# without a word: the desktop entry (desktop-file-validate), the AppStream
# file (appstreamcli, pedantic, also with screenshots at a web address) and
# the manual page (groff, all warnings on); they name the game by one id;
# the binaries the AppStream file provides are the ones in the PATH;
# and every icon is a PNG of the size its folder says.
set -euo pipefail
build=$(cd "${1:?usage: desktop_files.sh BUILD_DIR}" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for tool in desktop-file-validate appstreamcli groff; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0
fault() { echo "FAULT: $*" >&2; faults=$((faults + 1)); }
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

id=$(sed -n 's/^set(BRASSHOLD_APP_ID \(.*\))$/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$id" ] || { echo "no BRASSHOLD_APP_ID in CMakeLists.txt" >&2; exit 1; }
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
manual=$prefix/share/man/man6/brasshold.6

said=$(desktop-file-validate "$desktop" 2>&1) || fault "desktop-file-validate failed"
[ -z "$said" ] || fault "desktop-file-validate: $said"
for key in Icon StartupWMClass; do
  [ "$(sed -n "s/^$key=//p" "$desktop")" = "$id" ] || fault "the desktop entry's $key is not $id"
done

# appstreamcli says nothing but its verdict when nothing is wrong.
validate_metainfo() {
  local said
  said=$(LC_ALL=C appstreamcli validate --pedantic --no-net "$1" 2>&1) || fault "appstreamcli rejects $1"
  if grep -Eq '^[EWIP]: |pedantic|warning|info' <<<"$said"; then fault "appstreamcli on $1: $said"; fi
}
validate_metainfo "$metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fault "the launchable is not $id.desktop"
# A binary the AppStream file provides is one a player can type: in bin/.
for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
  [ -x "$prefix/bin/$binary" ] || fault "the AppStream file provides $binary, which is not in bin/"
done

# With a web address for the screenshots, the same file lists them; each
# names a picture that is installed.
cmake -S "$ROOT" -B "$work/configured" -DBRASSHOLD_SCREENSHOT_URL=https://example.org/brasshold/ >/dev/null
listed=$work/configured/packaging/$id.metainfo.xml
validate_metainfo "$listed"
images=$(sed -n 's|.*<image>https://example.org/brasshold/\(.*\)</image>.*|\1|p' "$listed")
[ -n "$images" ] || fault "no screenshot listed with a web address"
for image in $images; do
  [ -f "$prefix/share/doc/brasshold/screenshots/$image" ] || fault "screenshot $image is listed but not installed"
done

said=$(groff -man -ww -z "$manual" 2>&1) || fault "groff failed on the manual page"
[ -z "$said" ] || fault "groff: $said"

# The PNG header: width and height at bytes 16..23, colour type 6 (RGBA).
sizes=0
for icon in "$prefix"/share/icons/hicolor/*/apps/*.png; do
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  [ "$(basename "$icon")" = "$id.png" ] || fault "$icon is not named by the id"
  n=${folder%%x*}
  read -r w1 w2 w3 w4 h1 h2 h3 h4 depth colour < <(od -An -tu1 -j16 -N10 "$icon")
  width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
  height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
  [ "$folder" = "${width}x${height}" ] && [ "$n" = "$width" ] || fault "$icon is ${width}x${height}"
  [ "$depth" = 8 ] && [ "$colour" = 6 ] || fault "$icon is not 8-bit RGBA"
  sizes=$((sizes + 1))
done
[ "$sizes" -eq 7 ] || fault "$sizes icon sizes installed, not 7"

[ "$faults" -eq 0 ] || exit 1
echo "PASS: desktop entry, AppStream file (with and without screenshots), manual page and $sizes icons"
