#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs (when any is missing), then
# configures and builds. Sourced by scripts/play and scripts/test.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() { echo "brasshold setup: $*" >&2; exit 1; }

# install_packages [LIST]: the packages of LIST (scripts/packages.txt unless
# named) that are missing.
install_packages() {
  local list=${1:-$ROOT/scripts/packages.txt} wanted missing=()
  wanted=$(grep -v '^\s*#' "$list" | grep -v '^\s*$')
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "brasshold setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root "packages missing (${missing[*]})" apt-get update -q || fail "apt-get update failed"
  as_root "packages missing (${missing[*]})" apt-get install -y -q --no-install-recommends "${missing[@]}" \
    || fail "apt-get could not install: ${missing[*]}"
}

# as_root WHY COMMAND...: runs COMMAND as root, through sudo when not root.
as_root() {
  local why=$1; shift
  [ "$(id -u)" -eq 0 ] && { "$@"; return; }
  command -v sudo >/dev/null || fail "$why and not root, and sudo is not available"
  sudo "$@"
}

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  # Through ccache, a second checkout (a CI clone, a worktree) compiles
  # from the cache what another did: paths under the checkout are relative
  # (a debugger may then name the other checkout's folder).
  local launcher=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null \
    || fail "cmake could not configure $dir"
  cmake --build "$dir" -j "$(nproc)" || fail "the build in $dir failed"
}

install_packages
