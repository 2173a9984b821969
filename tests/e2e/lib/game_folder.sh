# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by end-to-end scripts: scratch folders that see the staged assets,
# and simulators started in the background, all gone when the script ends.
# Needs $build.
work=$(mktemp -d)
background=()
end_game_folders() {
  for pid in "${background[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap end_game_folders EXIT

# game_folder NAME: prints the path of a new folder under $work.
game_folder() {
  mkdir "$work/$1"
  for folder in model sound font image; do ln -s "$build/game/$folder" "$work/$1/$folder"; done
  echo "$work/$1"
}
