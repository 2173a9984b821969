// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics screen as the headless backend records it: every label in
// both window sizes and both languages, nothing off the panel's side of the
// screen or on top of anything else, the chart inside its box, and Tab
// showing and hiding it while the game plays on.
#include <limits>
#include <string>
#include <vector>

#include "core/play_stats.h"
#include "core/texts.h"
#include "ui/stats_screen.h"
#include "tests/machine_fixture.h"

namespace {

struct WindowSize {
    int small_window;
    int width, height;
    int hud_column_x;  // the HUD's right column starts here
    int below_announcement;
};
const WindowSize SIZES[] = {{0, 1024, 768, 830, 40}, {1, 800, 600, 600, 34}};

struct TextBox {
    std::string text;
    int left, top, right, bottom;
};

// Where each text lands, measured as the backend measures it; the HUD's
// font is 18 pixels high.
std::vector<TextBox> text_boxes(const KitFrame& frame) {
    std::vector<TextBox> boxes;
    for (const DrawnText& t : texts_of(frame)) {
        int width = kit_text_width(t.font, "%s", t.text.c_str());
        boxes.push_back({t.text, t.x, t.y, t.x + width, t.y + 18});
    }
    return boxes;
}

bool overlap(const TextBox& a, const TextBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool inside(const StatsSegment& s, const ScreenBox& box) {
    for (int x : {s.x1, s.x2})
        if (x < box.left || x > box.right) return false;
    for (int y : {s.y1, s.y2})
        if (y < box.top || y > box.bottom) return false;
    return true;
}

std::vector<int32_t> own_coin_of_many_minutes() {
    std::vector<int32_t> own_coin;
    for (int minute = 0; minute < 5000; ++minute) own_coin.push_back(10000 - 3 * minute + (minute % 7) * 40);
    own_coin[17] = std::numeric_limits<int32_t>::max();
    own_coin[4000] = std::numeric_limits<int32_t>::min();
    return own_coin;
}

using StatsScreenTest = MachineTest;

TEST_F(StatsScreenTest, EveryLabelInBothWindowSizesAndNothingOnTopOfAnother) {
    for (int language : {Japanese, English})
        for (const WindowSize& size : SIZES) {
            SCOPED_TRACE(testing::Message() << size.width << (language == English ? ", English" : ", Japanese"));
            start(Normal, size.small_window);
            game.session.language = language;
            game.presentation.stats_shown = 1;
            // Wide figures: a long session with a few of everything.
            game.session.stats.inserted_count = 1234567;
            game.session.stats.won_value = 2345678;
            game.session.stats.spins = 987654;
            for (uint64_t& hits : game.session.stats.hits) hits = 54321;
            game.session.stats.ticks = 999 * TICKS_PER_HOUR;
            game.session.earlier_stats = game.session.stats;
            game.session.own_coin_by_minute = own_coin_of_many_minutes();
            std::vector<TextBox> boxes = text_boxes(frame_of(draw_stats_screen));

            for (TextId id : stats_screen_labels()) {
                const char* label = text_in(id, language);
                bool found = false;
                for (const TextBox& box : boxes) found = found || box.text == label;
                EXPECT_TRUE(found) << label;
            }
            for (const TextBox& box : boxes) {
                SCOPED_TRACE(box.text);
                EXPECT_GE(box.left, 0);
                EXPECT_LE(box.right, size.hud_column_x);
                EXPECT_GE(box.top, size.below_announcement);
                EXPECT_LE(box.bottom, size.height);
            }
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_FALSE(overlap(boxes[i], boxes[j])) << boxes[i].text << " and " << boxes[j].text;
        }
}

TEST_F(StatsScreenTest, TheChartStaysInsideItsBox) {
    struct Case {
        const char* name;
        std::vector<int32_t> own_coin;
        size_t least_segments;
    };
    const Case cases[] = {
        {"no point", {}, 0},
        {"one point", {10000}, 1},
        {"two equal points", {500, 500}, 1},
        {"own_coin empty all along", std::vector<int32_t>(90, 0), 89},
        {"the extremes of the counter", {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}, 1},
        {"more minutes than pixels", own_coin_of_many_minutes(), 300},
    };
    for (const WindowSize& size : SIZES) {
        start(Normal, size.small_window);
        game.presentation.stats_shown = 1;
        const ScreenBox box = stats_chart_box();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (size.small_window ? ", small window" : ", large window"));
            std::vector<StatsSegment> segments = plot_own_coin(c.own_coin, box);
            EXPECT_GE(segments.size(), c.least_segments);
            int last_x = box.left;
            for (const StatsSegment& s : segments) {
                EXPECT_TRUE(inside(s, box)) << s.x1 << "," << s.y1 << " to " << s.x2 << "," << s.y2;
                EXPECT_GE(s.x1, last_x);  // time runs left to right
                EXPECT_GE(s.x2, s.x1);
                last_x = s.x2;
            }
            // And the screen draws exactly those, nowhere else.
            game.session.own_coin_by_minute = c.own_coin;
            KitFrame frame = frame_of(draw_stats_screen);
            size_t drawn = 0;
            for (const KitDrawItem& item : frame.items)
                if (item.kind == KitDrawKind::Line && drawn < segments.size() && item.x1 == segments[drawn].x1 &&
                    item.y1 == segments[drawn].y1 && item.x2 == segments[drawn].x2 && item.y2 == segments[drawn].y2)
                    ++drawn;
            EXPECT_EQ(drawn, segments.size());
        }
    }
}

// The lowest and highest minutes lie on the box's edges, the rest between.
TEST(StatsChart, TheLowestOnTheBottomTheHighestOnTheTop) {
    const ScreenBox box = {100, 500, 700, 600};
    std::vector<StatsSegment> segments = plot_own_coin({300, 100, 200, 500, 400}, box);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0].x1, 100);
    EXPECT_EQ(segments[0].y1, 550);  // 300 of 100..500
    EXPECT_EQ(segments[0].y2, 600);  // 100, the lowest
    EXPECT_EQ(segments[2].y2, 500);  // 500, the highest
    EXPECT_EQ(segments[3].x2, 700);
    // A level own_coin is drawn level, in the middle.
    for (const StatsSegment& s : plot_own_coin({7, 7, 7}, box)) {
        EXPECT_EQ(s.y1, 550);
        EXPECT_EQ(s.y2, 550);
    }
}

TEST(StatsScreenKey, TabShowsAndHidesItWhileTheGamePlaysOn) {
    GameFolder folder;
    struct Seen {
        uint64_t frame;
        bool shown;
        uint64_t ticks;
        bool title_drawn;
    };
    std::vector<Seen> seen;
    auto title_drawn = [] {
        for (const DrawnText& t : texts_of(headless().last_frame))
            if (t.text == "とうけい") return true;
        return false;
    };
    run_headless(40, [&](uint64_t presented) {
        headless().keys[KEY_TAB] = presented == 10 || presented == 11 || presented == 30;
        seen.push_back({presented, game.presentation.stats_shown != 0, game.session.stats.ticks, title_drawn()});
    });
    auto at = [&](uint64_t frame) { return seen.at(frame); };
    EXPECT_FALSE(at(10).shown);
    EXPECT_TRUE(at(12).shown);  // pressed in frame 11's input, held in 12: one toggle
    EXPECT_TRUE(at(12).title_drawn);
    EXPECT_TRUE(at(30).shown);
    EXPECT_FALSE(at(32).shown);
    EXPECT_FALSE(at(32).title_drawn);
    // It never pauses the game: the time played runs on while it is shown.
    EXPECT_EQ(at(25).ticks - at(15).ticks, 10u * 2u);
}

}  // namespace
