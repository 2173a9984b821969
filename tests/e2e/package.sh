#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cpack makes it from the build; its control file is a
# game's, with dependencies worked out from the binaries (SDL2 and Bullet
# among them); it holds every file `cmake --install` puts in place, under
# /usr; and apt would install it here (asked to simulate only: nothing is
# installed).
set -euo pipefail
build=$(cd "${1:?usage: package.sh BUILD_DIR}" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fault() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fault "cpack -G DEB"; }
deb=$(ls "$work"/out/brasshold_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = brasshold ] || fault "the package is named $(field Package)"
[ "$(field Section)" = games ] || fault "the section is $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fault "the architecture is $(field Architecture)"
depends=$(field Depends)
for library in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 'libbullet[0-9.]*'; do
  grep -Eq "(^|, )$library \(>= [^)]+\)" <<<"$depends" || fault "Depends has no versioned $library: $depends"
done
echo "Depends: $depends"

cmake --install "$build" --prefix "$work/installed/usr" >/dev/null
dpkg-deb -x "$deb" "$work/unpacked"
(cd "$work/installed" && find . -type f | sort) >"$work/installed.list"
(cd "$work/unpacked" && find . -type f | sort) >"$work/unpacked.list"
diff "$work/installed.list" "$work/unpacked.list" >&2 || fault "the package's files are not the installed ones"
echo "the package holds the $(wc -l <"$work/installed.list") installed files under /usr"

if command -v apt-get >/dev/null; then
  apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fault "apt would not install it"; }
  echo "apt would install $(basename "$deb")"
fi
echo "PASS"
