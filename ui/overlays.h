// SPDX-License-Identifier: GPL-3.0-or-later
// What is drawn over the game's picture for the player's own keys: the
// pause sign, the volume for a moment after it changed, and the sign that
// a replay is being watched.
#pragma once

void draw_pause_sign();
void draw_replay_sign();
void draw_volume_indicator();
