#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's shared Bullet reaches the game's maths, not libm's: in each
# program that runs the game, every one of sinf, cosf, sincosf, asinf,
# acosf, atan2f and powf that a Bullet library imports (as nm -D lists
# them) is bound to the program itself, and none to libm. LD_BIND_NOW binds
# every symbol at start-up, so --help is run enough.
#
# usage: maths_bindings.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
maths='sinf|cosf|sincosf|asinf|acosf|atan2f|powf'
programs=("$build/game/brasshold-sim --help" "$build/game/brasshold --version"
          "$build/tests/brasshold_tests --gtest_list_tests")
failed=0
for command in "${programs[@]}"; do
  read -r program argument <<< "$command"
  [ -x "$program" ] || continue
  bindings=$(LD_BIND_NOW=1 LD_DEBUG=bindings "$program" "$argument" 2>&1 >/dev/null || true)
  libraries=$(ldd "$program" | awk '/lib(LinearMath|BulletCollision|BulletDynamics)\.so/ {print $3}')
  [ -n "$libraries" ] || { echo "$program: links no shared Bullet" >&2; failed=1; continue; }
  for library in $libraries; do
    name=$(basename "$library")
    for symbol in $(nm -D --undefined-only "$library" | awk '{print $2}' | sed 's/@.*//' | grep -xE "$maths"); do
      if ! grep -qE "binding file [^ ]*$name \[0\] to $program \[0\]: normal symbol \`$symbol'" <<< "$bindings"; then
        echo "$(basename "$program"): $name's $symbol is not bound to the program" >&2
        failed=1
      fi
    done
  done
  if grep -E "binding file [^ ]*lib(LinearMath|BulletCollision|BulletDynamics)[^ ]* \[0\] to [^ ]*libm\.so[^ ]* \[0\]: normal symbol \`($maths)'" <<< "$bindings" >&2; then
    echo "$(basename "$program"): Bullet bound to libm's maths above" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "maths bindings: Bullet reaches the game's maths in every program"
exit "$failed"
