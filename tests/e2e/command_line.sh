#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the programs tell on the command line, with no display and a home of
# their own: brasshold --help (its options and the controls) and --version
# (the project's) exit 0 writing nothing anywhere, whatever else is on the
# line; brasshold-sim --help documents it and exits 0, and an option it
# does not know is still a mistake (exit 2).
set -euo pipefail
build=$(cd "${1:?usage: command_line.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build's cache"

# plain PROGRAM ARGS...: run from the game folder in an empty environment
# whose home and XDG folders are under $work/home.
plain() {
  (cd "$build/game" && env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
    XDG_CONFIG_HOME="$work/home/config" "$@")
}
mkdir "$work/home"
before=$(cd "$build/game" && find . -path ./sim-home -prune -o -print | sort)

for case in "--help" "-lite --help -smallwindow" "--version" "-x --version --help" "-lang en --version"; do
  status=0
  # shellcheck disable=SC2086
  plain ./brasshold $case >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "brasshold $case exited $status: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "brasshold $case wrote on stderr: $(cat "$work/err")"
  case "$case" in
    *--version*--help* | *--version) [ "$(cat "$work/out")" = "brasshold $version" ] \
      || fail "brasshold $case printed $(cat "$work/out")" ;;
    *)
      for word in -smallwindow -lite -highspec "-lang en|ja" --help --version "F11 / ALT+ENTER" "ENGLISH /" "ESC "; do
        grep -qF -- "$word" "$work/out" || fail "brasshold --help does not tell of $word"
      done ;;
  esac
done
[ -z "$(ls -A "$work/home")" ] || fail "brasshold --help or --version wrote $(cd "$work/home" && find .)"
[ "$(cd "$build/game" && find . -path ./sim-home -prune -o -print | sort)" = "$before" ] \
  || fail "brasshold --help or --version wrote in the game folder"
echo "brasshold --help and --version: exit 0, nothing written"

plain ./brasshold-sim --help >"$work/out" 2>"$work/err" || fail "brasshold-sim --help failed: $(cat "$work/err")"
for word in "--dir DIR" --frames --runs --scenario --render --screenshot "its own"; do
  grep -qF -- "$word" "$work/out" || fail "brasshold-sim --help does not tell of $word"
done
status=0
plain ./brasshold-sim --frames 3 --no-such-option >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q "unknown option --no-such-option" "$work/err" \
  || fail "brasshold-sim with an unknown option exited $status: $(cat "$work/err")"
echo "PASS: brasshold-sim --help documents it; an unknown option is still refused"

# A replay that cannot be played is told in one line before any window
# opens, and nothing of the player's is made or touched.
printf 'BHREPLAY\1\0\0\0' > "$work/short.bhreplay"
for case in "--replay|2|needs a file" "--replay $work/none.bhreplay|1|no such file" \
  "--replay $work/short.bhreplay|1|cut short in its header"; do
  IFS='|' read -r arguments expected words <<< "$case"
  status=0
  # shellcheck disable=SC2086
  plain ./brasshold $arguments >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq "$expected" ] && [ "$(wc -l < "$work/err")" -eq 1 ] && grep -q "$words" "$work/err" \
    || fail "brasshold $arguments exited $status: $(cat "$work/err")"
done
[ -z "$(ls -A "$work/home")" ] || fail "a replay refused wrote $(cd "$work/home" && find .)"
echo "PASS: brasshold --replay refuses what it cannot play in one line, touching nothing"
