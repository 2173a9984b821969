// Won coins credited, and the one-line announcements at the top.
#pragma once

void post_announcement(int frames, int style, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void draw_announcement();
void award_won_coin(int kind);
