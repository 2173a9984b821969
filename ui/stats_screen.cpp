// SPDX-License-Identifier: GPL-3.0-or-later
// [SECTION] Texts
// [SECTION] Figures
// [SECTION] Chart
// [SECTION] Drawing
#include "ui/stats_screen.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/game_state.h"
#include "core/layout.h"
#include "core/play_stats.h"
#include "core/reel_symbols.h"
#include "core/texts.h"
#include "platform/kit.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Texts
// ---------------------------------------------------------------------------
// From the game's table of texts, in its language. The English ones fit
// the room the layout gives the Japanese (the labels' column is 162 pixels
// wide, nine kana).

enum StatsText {
    // The values index STATS_TEXTS, so the two lists have to keep the same order.
    TITLE,
    HINT,
    HEAD_SESSION,
    HEAD_ALL_TIME,
    HEAD_PREDICTED,
    // From here to TIME_PLAYED each value is also a table row, drawn in this order by draw_table.
    // A value added inside that range becomes a row with a label, but its figures stay blank until
    // figure_text has a case for it.
    INSERTED_COUNT,
    WON_COINS,
    WON_VALUE,
    LOST_COINS,
    PAYBACK,
    NET,
    SPINS,
    // The rows from here to LEMON stand for the reel symbols: row - BLACK_SEVEN is the index into
    // stats.hits and the argument of three_of_a_kind_share, so BELL gives 3. They have to stay
    // together and in the order of those symbol numbers.
    BLACK_SEVEN,
    RED_SEVEN,
    BAR,
    BELL,
    PLUM,
    WATERMELON,
    ORANGE,
    LEMON,
    SHOWERS,
    SHOWER_COINS,
    BIGGEST_AWARD,
    TIME_PLAYED,
    CHART_TITLE,
    MINUTES,
    STATS_TEXT_COUNT
};

// Too many entries would not compile, but one left out would: the texts after the gap would shift
// up and the last would become the zero TextId.
const TextId STATS_TEXTS[STATS_TEXT_COUNT] = {
    TextId::StatsTitle,       TextId::StatsClose,        TextId::StatsSession,
    TextId::StatsAllTime,     TextId::StatsPredicted,    TextId::StatsDropped,
    TextId::StatsWonCoins,    TextId::StatsWonValue,     TextId::StatsLost,
    TextId::StatsPayback,     TextId::StatsNet,          TextId::StatsSpins,
    TextId::HudBlackSeven,    TextId::HudRedSeven,       TextId::HudBar,
    TextId::HudBell,          TextId::HudPlum,           TextId::HudWatermelon,
    TextId::HudOrange,        TextId::HudLemon,          TextId::StatsShowers,
    TextId::StatsShowerCoins, TextId::StatsBiggestAward, TextId::StatsTimePlayed,
    TextId::StatsChartTitle,  TextId::StatsMinutes,
};

const char* stats_text(StatsText id) { return text(STATS_TEXTS[id]); }

}  // namespace

static_assert(MINUTES + 1 == STATS_TEXT_COUNT, "the minute mark is the one text not shown as it is");
// The end pointer is exclusive, so this copies TITLE to CHART_TITLE and leaves out MINUTES. That
// works only while MINUTES is the last text, which the assertion above checks.
std::vector<TextId> stats_screen_labels() { return {STATS_TEXTS, STATS_TEXTS + MINUTES}; }

namespace {

constexpr uint32_t BACKDROP = 0x0C1420;
constexpr uint32_t BORDER = 0x8090A0;
constexpr uint32_t TITLE_COLOUR = 0xFFFF00;
constexpr uint32_t HEADING_COLOUR = 0x00FFFF;
constexpr uint32_t FIGURE_COLOUR = 0xFFFFFF;
constexpr uint32_t PREDICTED_COLOUR = 0xA0A0A0;
constexpr uint32_t OWN_COIN_COLOUR = 0xFFFF00;

// ---------------------------------------------------------------------------
// [SECTION] Figures
// ---------------------------------------------------------------------------

std::string count_text(uint64_t count) { return std::to_string(count); }

std::string percent_text(double percent, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f%%", decimals, percent);
    return text;
}

// The share is a fraction of one: 0.0125 reads 1.250%.
std::string share_text(double share) { return percent_text(100.0 * share, 3); }

std::string time_text(uint64_t ticks) {
    // A part of a second is dropped. Hours are neither padded nor limited, so 3725 seconds read
    // 1:02:05.
    uint64_t seconds = ticks / TICKS_PER_SECOND;
    char text[40];
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// A row's figure for one stretch of play.
std::string figure_text(int row, const PlayStats& stats) {
    if (row >= BLACK_SEVEN && row <= LEMON) {
        uint64_t hits = stats.hits[row - BLACK_SEVEN];
        // Without spins there is no share to work out, and the division below would be by zero, so
        // the count stands alone. With 3 hits in 200 spins the row reads 3 (1.500%).
        if (stats.spins == 0) return count_text(hits);
        double share = static_cast<double>(hits) / static_cast<double>(stats.spins);
        return count_text(hits) + " (" + share_text(share) + ")";
    }
    switch (row) {
    case INSERTED_COUNT: return count_text(stats.inserted_count);
    case WON_COINS: return count_text(stats.won_coins);
    case WON_VALUE: return count_text(stats.won_value);
    case LOST_COINS: return count_text(stats.lost_coins);
    case PAYBACK: {
        double payback = payback_percent(stats);
        // A payback that is not a number is shown as two dashes instead of the nan that printf
        // would write.
        return std::isnan(payback) ? std::string("--") : percent_text(payback, 1);
    }
    case NET: {
        int64_t net = net_coins(stats);
        // to_string brings the minus sign itself, so only the plus is added; zero reads +0.
        return (net >= 0 ? "+" : "") + std::to_string(net);
    }
    case SPINS: return count_text(stats.spins);
    case SHOWERS: return count_text(stats.showers);
    case SHOWER_COINS: return count_text(stats.shower_coins);
    case BIGGEST_AWARD: return count_text(stats.biggest_award);
    case TIME_PLAYED: return time_text(stats.ticks);
    default: return "";
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Chart
// ---------------------------------------------------------------------------

// At most seven characters, to fit left of the chart in the small window.
std::string axis_value_text(int64_t value) {
    // The limits are tested on the size without its sign, so that a minus still fits: -99999999
    // becomes -99999k, seven characters. The divisions cut toward zero, so 123999 reads 123k.
    int64_t size = value < 0 ? -value : value;
    if (size < 100000) return std::to_string(value);
    if (size < 100000000) return std::to_string(value / 1000) + "k";
    return std::to_string(value / 1000000) + "M";
}

// The values the bottom and top edges stand for; a level line sits in the
// middle of a range of two.
void own_coin_range(const std::vector<int32_t>& own_coin, int64_t& low, int64_t& high) {
    // Starting from the first value and not from zero lets the chart use its full height for the
    // values it has. An empty list starts at 0 and leaves here as -1 to 1.
    low = high = own_coin.empty() ? 0 : own_coin.front();
    for (int32_t value : own_coin) {
        if (value < low) low = value;
        if (value > high) high = value;
    }
    // The widening also keeps high - low above zero, which height_of divides by. In 64 bits it
    // cannot overflow, even at the ends of the int32_t range.
    if (low == high) {
        --low;
        ++high;
    }
}

int height_of(int64_t value, int64_t low, int64_t high, const ScreenBox& box) {
    // Screen y grows downward, so the height is taken off the bottom edge. In a box from 100 to
    // 200 with a range of 0 to 50, the value 25 lands on 150. The product is made in 64 bits
    // before the division, and high must be greater than low.
    return box.bottom - static_cast<int>((value - low) * (box.bottom - box.top) / (high - low));
}

}  // namespace

ScreenBox stats_chart_box() { return current_layout().stats.chart; }

std::vector<StatsSegment> plot_own_coin(const std::vector<int32_t>& own_coin, const ScreenBox& box) {
    std::vector<StatsSegment> segments;
    if (own_coin.empty()) return segments;
    int64_t low, high;
    own_coin_range(own_coin, low, high);
    int width = box.right - box.left;
    // A lone value has to leave here, since span would be 0 and the steps below divide by it. Its
    // range is one either way, so the mark sits at mid height, 8 pixels long or as wide as a
    // narrower box.
    if (own_coin.size() == 1) {
        int y = height_of(own_coin.front(), low, high, box);
        segments.push_back({box.left, y, box.left + (width < 8 ? width : 8), y});
        return segments;
    }
    // More minutes than pixels across: one minute for each pixel column.
    int64_t span = static_cast<int64_t>(own_coin.size()) - 1;
    // With 5 values over 100 pixels, span and steps are both 4, so each minute is used and the
    // points lie 25 pixels apart. With 1001 values over 500 pixels, steps is 500 and every second
    // minute is read. The last step always gives minute = span, so the line ends on the newest
    // value at the right edge.
    int64_t steps = span < width ? span : width;
    int previous_x = box.left, previous_y = height_of(own_coin.front(), low, high, box);
    for (int64_t step = 1; step <= steps; ++step) {
        int64_t minute = step * span / steps;
        int x = box.left + static_cast<int>(minute * width / span);
        int y = height_of(own_coin[static_cast<size_t>(minute)], low, high, box);
        // Each segment begins where the one before ended, which keeps the line unbroken.
        segments.push_back({previous_x, previous_y, x, y});
        previous_x = x;
        previous_y = y;
    }
    return segments;
}

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Drawing
// ---------------------------------------------------------------------------

void draw_right_aligned(int right, int y, uint32_t colour, const std::string& text) {
    // The width is measured with the same font and format as the drawing, or the right edges would
    // not line up. The text goes in as an argument because figures such as 1.250% hold a percent
    // sign that must not be read as a format.
    int width = kit_text_width(game.assets.hud_font, "%s", text.c_str());
    kit_draw_text(right - width, y, colour, game.assets.hud_font, "%s", text.c_str());
}

// Solid: in the small window the HUD's left column lies under the panel.
void draw_backdrop(const ScreenBox& panel) {
    kit_fill_box(panel.left, panel.top, panel.right, panel.bottom, BACKDROP);
    kit_draw_line(panel.left, panel.top, panel.right, panel.top, BORDER, 1);
    kit_draw_line(panel.right, panel.top, panel.right, panel.bottom, BORDER, 1);
    kit_draw_line(panel.right, panel.bottom, panel.left, panel.bottom, BORDER, 1);
    kit_draw_line(panel.left, panel.bottom, panel.left, panel.top, BORDER, 1);
}

void draw_table(const StatsPlaces& at) {
    const PlayStats& session = game.session.stats;
    // Fetched once before the loop, so all rows of the column come from the same set of figures.
    PlayStats all_time = all_time_stats();
    kit_draw_text(at.label_x, at.title_y, TITLE_COLOUR, game.assets.hud_font, "%s", stats_text(TITLE));
    draw_right_aligned(at.predicted_right, at.title_y, PREDICTED_COLOUR, stats_text(HINT));
    draw_right_aligned(at.session_right, at.heading_y, HEADING_COLOUR, stats_text(HEAD_SESSION));
    draw_right_aligned(at.all_time_right, at.heading_y, HEADING_COLOUR, stats_text(HEAD_ALL_TIME));
    draw_right_aligned(at.predicted_right, at.heading_y, HEADING_COLOUR, stats_text(HEAD_PREDICTED));
    int y = at.first_row_y;
    for (int row = INSERTED_COUNT; row <= TIME_PLAYED; ++row, y += at.row_pitch) {
        kit_draw_text(at.label_x, y, FIGURE_COLOUR, game.assets.hud_font, "%s",
                      stats_text(static_cast<StatsText>(row)));
        draw_right_aligned(at.session_right, y, FIGURE_COLOUR, figure_text(row, session));
        draw_right_aligned(at.all_time_right, y, FIGURE_COLOUR, figure_text(row, all_time));
        // Only the symbol rows have a prediction; in the others this column stays empty.
        if (row >= BLACK_SEVEN && row <= LEMON)
            draw_right_aligned(at.predicted_right, y, PREDICTED_COLOUR,
                               share_text(three_of_a_kind_share(row - BLACK_SEVEN)));
    }
}

void draw_chart(const StatsPlaces& at) {
    const ScreenBox& box = at.chart;
    const std::vector<int32_t>& own_coin = game.session.own_coin_by_minute;
    kit_draw_text(at.label_x, box.top - 22, TITLE_COLOUR, game.assets.hud_font, "%s", stats_text(CHART_TITLE));
    kit_draw_line(box.left, box.top, box.left, box.bottom, BORDER, 1);
    kit_draw_line(box.left, box.bottom, box.right, box.bottom, BORDER, 1);
    // The values of the top and bottom edges beside them, the minutes
    // under the ends of the time axis.
    if (!own_coin.empty()) {
        // The same range function serves plot_own_coin, so the labels agree with the edges the
        // line is scaled to.
        int64_t low, high;
        own_coin_range(own_coin, low, high);
        draw_right_aligned(box.left - 6, box.top - 2, FIGURE_COLOUR, axis_value_text(high));
        draw_right_aligned(box.left - 6, box.bottom - 16, FIGURE_COLOUR, axis_value_text(low));
    }
    // The values mark the ends of minutes' spans, so 61 of them reach minute 60. With none or one
    // the axis is labelled 0 to 1.
    int last_minute = own_coin.size() > 1 ? static_cast<int>(own_coin.size() - 1) : 1;
    char minutes[32];
    // The text itself is the format here, so in each language it has to take exactly one int.
    std::snprintf(minutes, sizeof minutes, stats_text(MINUTES), last_minute);
    kit_draw_text(box.left, box.bottom + 4, FIGURE_COLOUR, game.assets.hud_font, "0");
    draw_right_aligned(box.right, box.bottom + 4, FIGURE_COLOUR, minutes);
    // Drawn after the axes, so the line lies over them where they meet.
    for (const StatsSegment& segment : plot_own_coin(own_coin, box))
        kit_draw_line(segment.x1, segment.y1, segment.x2, segment.y2, OWN_COIN_COLOUR, 2);
}

}  // namespace

void draw_stats_screen() {
    if (!game.presentation.stats_shown) return;
    const StatsPlaces& at = current_layout().stats;
    // The backdrop has to come first, as its solid fill would cover the table and the chart.
    draw_backdrop(at.panel);
    draw_table(at);
    draw_chart(at);
}
