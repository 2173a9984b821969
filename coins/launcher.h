// SPDX-License-Identifier: GPL-3.0-or-later
// The player's launcher: aim with the mouse or a game controller, drop
// silver coins.
#pragma once

void update_launcher();
void draw_launcher_cursor();
