// SPDX-License-Identifier: GPL-3.0-or-later
// What is drawn over the game's picture for the player's own keys: the
// pause sign, and the volume for a moment after it changed.
#pragma once

void draw_pause_sign();
void draw_volume_indicator();
