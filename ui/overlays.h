// SPDX-License-Identifier: GPL-3.0-or-later
// What is drawn over the game's picture for the player's own keys: the
// pause sign, the volume for a moment after it changed, the clip's
// notices (F9) and the sign that a replay is being watched. None of them
// is the game's announcement, which the rules set and a replay plays
// again: these come from the machine, and change nothing the game reads.
#pragma once

void draw_pause_sign();
void draw_replay_sign();
void draw_volume_indicator();
// Above the volume's panel: MAKING CLIP, then CLIP SAVED or CLIP NOT SAVED.
void draw_clip_notice();
