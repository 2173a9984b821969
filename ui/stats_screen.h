// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics panel over the game, shown and hidden with Tab: this
// session's figures beside all time's, and a chart of own_coin.
#pragma once

#include <cstdint>
#include <vector>

#include "core/layout.h"
#include "core/texts.h"

struct StatsSegment {
    int x1, y1, x2, y2;
};

void draw_stats_screen();

// The texts the panel shows word for word (the chart's minute mark is a
// format filled in).
std::vector<TextId> stats_screen_labels();

// Where the chart of own_coin goes in the window size chosen at start.
ScreenBox stats_chart_box();
// own_coin a minute as a line through the box, oldest at the left: the
// lowest value on the bottom edge, the highest on the top. A single value
// is a short level mark at the left; none gives no line.
std::vector<StatsSegment> plot_own_coin(const std::vector<int32_t>& own_coin, const ScreenBox& box);
