// SPDX-License-Identifier: GPL-3.0-or-later
// Won coins credited, and the one-line announcements at the top.
#pragma once

void post_announcement(int ticks, int style, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Ages the posted text by this frame and picks the colour it is drawn in.
void update_announcement();
void draw_announcement();
// Credits one coin won over the front edge: its value, or its bonus.
void award_won_coin(int kind);
// Credits the coins settlement found won this frame, in the order they fell.
void award_won_coins();
