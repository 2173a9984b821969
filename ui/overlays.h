// SPDX-License-Identifier: GPL-3.0-or-later
// What is drawn over the game's picture for the player's own keys: the
// pause sign, the volume for a moment after it changed, and the clip's
// notices (F9). None of them is the game's announcement, which the rules
// set and a replay plays again: these come from the machine, and change
// nothing the game reads.
#pragma once

void draw_pause_sign();
// The volume's panel, and above it the clip's notice: the frame's last
// overlays.
void draw_volume_indicator();
