# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that craft save files.

# Little-endian 32-bit words on stdout, as the save files hold them.
le32() {
  for value in "$@"; do
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((value & 255)) $(((value >> 8) & 255)) \
      $(((value >> 16) & 255)) $(((value >> 24) & 255)))"
  done
}
