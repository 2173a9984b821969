// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/letterbox.h"

namespace {

// Used both for window points and for picture pixels; the field or variable holding it says which.
struct Point {
    int x, y;
};

// The layout lists the picture's size, then the window's in points, then the drawable's in pixels.
// The last two differ on high density screens.
struct Case {
    const char* name;
    WindowLayout layout;
    PictureRect rect;  // expected, in drawable pixels
    Point window;      // a window point
    Point picture;     // where it lies in the picture
};

// The picture is scaled by the smaller of the two ratios and centred. For 2560x1200 that is 1200 /
// 768 = 1.5625, giving 1600x1200 with bars of 480. A window point is read at its middle and
// rounded down: in the 200x120 window, x = 19 becomes (19.5 - 20) * 6.4 = -3.2, so -4. Points on
// the bars thus give coordinates outside the picture rather than its nearest edge.
const Case CASES[] = {
    {"the picture's own size", {1024, 768, 1024, 768, 1024, 768}, {0, 0, 1024, 768}, {1023, 767}, {1023, 767}},
    {"wider: bars left and right", {1024, 768, 1600, 768, 1600, 768}, {288, 0, 1024, 768}, {288, 0}, {0, 0}},
    {"wider, the cursor on the left bar",
     {1024, 768, 1600, 768, 1600, 768},
     {288, 0, 1024, 768},
     {287, 400},
     {-1, 400}},
    {"wider, the cursor on the right bar",
     {1024, 768, 1600, 768, 1600, 768},
     {288, 0, 1024, 768},
     {1312, 400},
     {1024, 400}},
    {"taller: bars above and below", {1024, 768, 1024, 1000, 1024, 1000}, {0, 116, 1024, 768}, {512, 116}, {512, 0}},
    {"taller, the cursor on the lower bar",
     {1024, 768, 1024, 1000, 1024, 1000},
     {0, 116, 1024, 768},
     {512, 884},
     {512, 768}},
    {"twice as large", {1024, 768, 2048, 1536, 2048, 1536}, {0, 0, 2048, 1536}, {1025, 769}, {512, 384}},
    {"the small picture on a 5:4 screen", {800, 600, 1280, 1024, 1280, 1024}, {0, 32, 1280, 960}, {640, 32}, {400, 0}},
    {"high density: two pixels a point, wider",
     {1024, 768, 1280, 600, 2560, 1200},
     {480, 0, 1600, 1200},
     {640, 300},
     {512, 384}},
    {"high density, the cursor on the left bar",
     {1024, 768, 1280, 600, 2560, 1200},
     {480, 0, 1600, 1200},
     {239, 300},
     {-1, 384}},
    {"a tiny window", {1024, 768, 160, 120, 160, 120}, {0, 0, 160, 120}, {80, 60}, {515, 387}},
    {"a tiny window, wider", {1024, 768, 200, 120, 200, 120}, {20, 0, 160, 120}, {19, 60}, {-4, 387}},
    {"sizes that do not divide", {1024, 768, 1001, 751, 1001, 751}, {0, 0, 1001, 751}, {500, 375}, {512, 384}},
    {"outside the window altogether", {1024, 768, 1600, 768, 1600, 768}, {288, 0, 1024, 768}, {-50, -20}, {-338, -20}},
    {"a window with no size yet", {1024, 768, 0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0}, {512, 384}},
};

TEST(Letterbox, ThePictureAndTheCursorLieWhereTheyShould) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const WindowLayout& l = c.layout;
        // The rectangle is measured in drawable pixels, while the cursor below is in window
        // points, so mixing the two units shows up in the high density cases.
        PictureRect rect = picture_rect(l.picture_width, l.picture_height, l.drawable_width, l.drawable_height);
        EXPECT_EQ(rect.x, c.rect.x);
        EXPECT_EQ(rect.y, c.rect.y);
        EXPECT_EQ(rect.width, c.rect.width);
        EXPECT_EQ(rect.height, c.rect.height);
        Point picture = {0, 0};
        window_to_picture(l, c.window.x, c.window.y, &picture.x, &picture.y);
        EXPECT_EQ(picture.x, c.picture.x);
        EXPECT_EQ(picture.y, c.picture.y);
    }
}

// Where the picture is as large as the game's pixels or larger, each pixel
// of it has a window point of its own, which reads back as that pixel;
// smaller, the point reads back within the pixels it covers.
TEST(Letterbox, APictureAPointAndBackComeToTheSamePixel) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const WindowLayout& l = c.layout;
        // A window without size has no point to map to, and the sums below would divide by zero.
        if (l.window_width == 0) continue;
        // The cast comes first so that the whole chain is done in floating point. High density
        // example: 1600 * 1280 / 2560 / 1024 = 0.78 points a pixel.
        const double points_per_pixel =
            static_cast<double>(c.rect.width) * l.window_width / l.drawable_width / l.picture_width;
        // At one point a pixel or more the way back must be exact. At 0.78 it may miss by 1 pixel,
        // and in the 160x120 window, at 0.156, by 6.
        const int slack = points_per_pixel >= 1.0 ? 0 : static_cast<int>(1.0 / points_per_pixel);
        // The corners are where rounding could push a point out of the window.
        for (Point p : {Point{0, 0}, Point{l.picture_width - 1, 0}, Point{0, l.picture_height - 1},
                        Point{l.picture_width - 1, l.picture_height - 1}, Point{l.picture_width / 2, 300},
                        Point{297, 50}, Point{727, 50}}) {
            Point window = {0, 0}, back = {0, 0};
            picture_to_window(l, p.x, p.y, &window.x, &window.y);
            // The result must be a real window point, so the far edge itself is already outside.
            EXPECT_GE(window.x, 0);
            EXPECT_LT(window.x, l.window_width);
            EXPECT_GE(window.y, 0);
            EXPECT_LT(window.y, l.window_height);
            window_to_picture(l, window.x, window.y, &back.x, &back.y);
            EXPECT_LE(std::abs(back.x - p.x), slack) << p.x << "," << p.y << " -> " << window.x << "," << window.y;
            EXPECT_LE(std::abs(back.y - p.y), slack) << p.x << "," << p.y << " -> " << window.x << "," << window.y;
        }
    }
}

}  // namespace
