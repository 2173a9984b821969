#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the real game under a virtual X server for a minute (aiming about,
# dropping coins with the left button held), then presses F9 and F12
# together: the clip of the last 30 seconds must be written under clips/
# while the game plays on, and be an MP4 file of the picture's size,
# 30 seconds long (within a frame), with sound that is not silent, whose
# last frame is the F12 screenshot's picture: a PSNR of 35 dB or more in
# the video's own colours (Y'CbCr with its colour at half resolution, as
# every MP4 meant to play anywhere has it; the screenshot is taken there
# too, since that halving alone costs about 33 dB in RGB). The
# clip and its last frame are copied to <build>/e2e-clip.mp4 and
# e2e-clip-last.png for a human to look at. Exit 77 (a skip) when there is
# no X server, or no ffmpeg to look at the clip with.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"

open_game_display "${1:?usage: window_clip.sh BUILD_DIR}"
command -v ffprobe >/dev/null || { echo "SKIP: ffmpeg is not installed"; exit 77; }

BRASSHOLD_HOME="$work" "$game" -lang en >"$work/game.log" 2>&1 &
game_pid=$!
window=$(find_game_window) || fail "the window did not appear"
xdotool windowfocus --sync "$window" 2>/dev/null || true
# A button pressed before the game's first frame reads is lost with the
# events of its start.
sleep 3

# A minute of play: the launcher swept across the top with the button
# held, then kept near the middle, where coins fall through to the slot:
# its spins sound in the clip's 30 seconds (coins only falling are silent).
xdotool mousemove --window "$window" --sync 512 300 mousedown 1
end=$((SECONDS + 62))
x=300
while [ "$SECONDS" -lt "$end" ]; do
  if [ $((end - SECONDS)) -gt 30 ]; then x=$((x >= 720 ? 300 : x + 60)); else x=$((x == 512 ? 500 : 512)); fi
  xdotool mousemove --window "$window" "$x" 300
  sleep 0.5
done
xdotool mouseup 1
kill -0 "$game_pid" 2>/dev/null || fail "the game ended during play"

# As one chord without xdotool's pause between keys (12 ms, a third of a
# frame), so that both land in one frame's events.
xdotool keydown --delay 0 F9+F12
sleep 0.3
xdotool keyup --delay 0 F9+F12

# The clip is made at the lowest priority: on a busy machine it takes a while.
for _ in $(seq 1200); do
  grep -q "clip saved\|was not saved\|cannot make the clip" "$work/game.log" && break
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended while the clip was made"
  sleep 0.5
done
grep -q "brasshold: clip saved: $work/clips/" "$work/game.log" || fail "no clip was saved"
clip=$(find "$work/clips" -name '*.mp4')
[ "$(echo "$clip" | wc -l)" -eq 1 ] || fail "not one clip in clips/: $(ls -a "$work/clips")"
[ -z "$(find "$work/clips" -name '.*')" ] || fail "a temporary file is left in clips/: $(ls -a "$work/clips")"
shot=$(find "$work/screenshots" -name '*.png' | head -n 1)
[ -n "$shot" ] || fail "F12 saved no screenshot"
quit_game
cp "$clip" "$build/e2e-clip.mp4"
cp "$shot" "$build/e2e-clip-screenshot.png"

stream() { # TYPE ENTRIES
  ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of default=noprint_wrappers=1:nokey=1 "$clip"
}
read -r width height frames < <(stream v width,height,nb_frames | paste -sd' ')
[ "$width" = 1024 ] && [ "$height" = 768 ] || fail "the clip is ${width}x$height, not the picture's 1024x768"
[ "$(stream v r_frame_rate)" = "30/1" ] || fail "the clip plays at $(stream v r_frame_rate) frames a second"
video_seconds=$(stream v duration)
awk -v s="$video_seconds" 'BEGIN { exit !(s >= 30 - 1/30 - 0.0005 && s <= 30 + 1/30 + 0.0005) }' \
  || fail "the clip's picture lasts $video_seconds s, not 30"
[ "$(stream a codec_name)" = aac ] || fail "the clip has no AAC sound"
audio_seconds=$(stream a duration)
awk -v s="$audio_seconds" 'BEGIN { exit !(s >= 29.9 && s <= 30.1) }' || fail "the clip's sound lasts $audio_seconds s"
loudest=$(ffmpeg -nostdin -i "$clip" -vn -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB/\1/p')
awk -v db="$loudest" 'BEGIN { exit !(db > -40) }' || fail "the clip's sound is silent (loudest ${loudest:-?} dB)"

last="select=eq(n\,$((frames - 1)))"
ffmpeg -nostdin -v error -i "$clip" -vf "$last" -frames:v 1 -y "$build/e2e-clip-last.png"
psnr=$(ffmpeg -nostdin -i "$clip" -i "$shot" -filter_complex "[0:v]$last[clip];[1:v]format=yuv420p[shot];[clip][shot]psnr" \
  -frames:v 1 -f null - 2>&1 | sed -n 's/.*average:\([0-9.inf]*\).*/\1/p')
awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p >= 35) }' \
  || fail "the clip's last frame is not the screenshot's picture (PSNR ${psnr:-?} dB)"
echo "PASS: $(basename "$clip"): ${width}x$height, $frames frames, $video_seconds s, sound up to $loudest dB," \
  "last frame at $psnr dB from the screenshot; $(grep -o 'made in.*' "$work/game.log")"
