// SPDX-License-Identifier: GPL-3.0-or-later
// The two pictures the game draws, 1024x768 and the small window's
// 800x600, and where everything on screen sits in each: one row per size,
// so a position moved or a third size added is a change to this table.
#pragma once

struct ScreenPoint {
    int x, y;
};

struct ScreenBox {
    int left, top, right, bottom;
};

// The red cross's track: every aim within ±9 world units.
struct LauncherTrack {
    float aim_divisor;  // pixels from the centre for 9 world units of aim
    int left, right;
    int y;
};

// The tops of the HUD's groups of lines. In the small window the lifetime
// totals move to a column of their own on the left, or the right column
// would run off the bottom.
struct HudPlaces {
    ScreenPoint own_coin;  // own_coin, spin_left, shower and wall left
    ScreenPoint totals;    // won_total, inserted_count, side_total
    ScreenPoint reels;     // spins played and each symbol's hits
    ScreenPoint on_field;  // coins on the field
    ScreenPoint frame_rate;
};

// The pause's band and the volume's panel leave the HUD's right column free.
struct OverlayPlaces {
    int band_right;
    int volume_y;  // the top of the volume's panel
};

// The statistics panel leaves the HUD's right column and the announcement
// line free.
struct StatsPlaces {
    ScreenBox panel;
    int label_x;
    int session_right, all_time_right, predicted_right;  // figures end here
    int title_y, heading_y;
    int first_row_y, row_pitch;
    ScreenBox chart;
};

struct Layout {
    int width, height;
    ScreenPoint centre;
    int announce_y;  // the top of the announcement's line
    LauncherTrack launcher;
    HudPlaces hud;
    OverlayPlaces overlays;
    StatsPlaces stats;
};

const Layout& layout_of(bool small_window);
// The picture the run chose at start.
const Layout& current_layout();
// The announcement's font for that picture (also the pause sign's).
int announce_font();
