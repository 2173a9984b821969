// SPDX-License-Identifier: GPL-3.0-or-later
// The real window under a virtual X server: the pointer, the buttons and
// the keys that xdotool produces reach the kit's calls in the game's terms,
// at any size of the window, and the picture fills it letterboxed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/window/window_backend.h"

extern char** environ;

namespace {

const char* const TITLE = "BrassholdInputProbe";
constexpr int WIDTH = 800, HEIGHT = 600;

bool on_path(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class RealWindow : public ::testing::Test {
  protected:
    // A display number of our own: Xvfb left to pick one by itself probes
    // the numbers of servers already running and can break them.
    static void SetUpTestSuite() {
        if (!on_path("Xvfb") || !on_path("xdotool")) return;
        const int first = 100 + getpid() % 400;
        for (int number = first; number < first + 30 && display_.empty(); ++number) {
            std::string name = ":" + std::to_string(number);
            if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
                access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
                continue;
            if (start_server(name)) display_ = name;
        }
    }

    // True once the server accepts clients; it says so on a pipe, which
    // stays open while it runs (it writes there again, and dies if no one
    // listens).
    static bool start_server(const std::string& name) {
        int report[2];
        if (pipe(report) != 0) return false;
        std::string fd = std::to_string(report[1]);
        const char* argv[] = {"Xvfb", name.c_str(),   "-displayfd", fd.c_str(), "-screen",
                              "0",    "1280x1024x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, report[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t server = 0;
        bool spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);
        pollfd wait_for = {report[0], POLLIN, 0};
        char number[16] = {};
        bool ready = spawned && poll(&wait_for, 1, 10000) == 1 && read(report[0], number, sizeof number - 1) > 0;
        if (ready) {
            server_ = server;
            report_ = report[0];
            return true;
        }
        close(report[0]);
        if (spawned) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        return false;
    }

    static void TearDownTestSuite() {
        if (!server_) return;
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        close(report_);
        server_ = 0;
    }

    void SetUp() override {
        if (display_.empty()) GTEST_SKIP() << "no Xvfb or xdotool to drive a real window with";
        setenv("DISPLAY", display_.c_str(), 1);
        kit_use_backend(window_backend());
        kit_set_graphics_mode(WIDTH, HEIGHT);
        kit_set_window_title(TITLE);
        ASSERT_EQ(kit_init(), 0);
        window_ = xdotool(std::string("search --sync --onlyvisible --name ") + TITLE);
        ASSERT_FALSE(window_.empty());
        std::string geometry = xdotool("getwindowgeometry --shell " + window_);
        ASSERT_EQ(std::sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d", &left_, &top_), 2) << geometry;
    }
    void TearDown() override {
        if (!display_.empty()) kit_shutdown();
    }

    static std::string xdotool(const std::string& arguments) {
        std::string output;
        FILE* pipe = popen(("timeout 20 xdotool " + arguments + " 2>/dev/null").c_str(), "r");
        if (!pipe) return output;
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
        while (!output.empty() && output.back() == '\n') output.pop_back();
        return output;
    }

    // Frames go on until the kit sees what was asked for, or two seconds.
    template <typename Seen>
    static bool frames_until(Seen seen) {
        for (int frame = 0; frame < 200; ++frame) {
            kit_process_messages();
            kit_clear_screen();
            kit_flip();
            if (seen()) return true;
            kit_wait_ms(10);
        }
        return false;
    }

    // Moves the pointer to client pixel (x, y), which may lie outside.
    void move_to(int x, int y) const {
        xdotool("mousemove " + std::to_string(left_ + x) + " " + std::to_string(top_ + y));
    }

    bool resize(int width, int height) const {
        xdotool("windowsize " + window_ + " " + std::to_string(width) + " " + std::to_string(height));
        return frames_until([&] {
            KitWindow window = kit_window();
            return window.windowed_width == width && window.windowed_height == height;
        });
    }

    bool cursor_reads(int x, int y) const {
        int seen_x = 0, seen_y = 0;
        bool seen = frames_until([&] {
            kit_mouse_position(&seen_x, &seen_y);
            return seen_x == x && seen_y == y;
        });
        if (!seen) ADD_FAILURE() << "the kit saw " << seen_x << "," << seen_y << " for " << x << "," << y;
        return seen;
    }

    struct Picture {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        uint32_t at(int x, int y) const {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            return (p[0] << 16) | (p[1] << 8) | p[2];
        }
    };

    static Picture drawn(const std::function<void()>& draw) {
        kit_process_messages();
        kit_clear_screen();
        draw();
        kit_flip();
        Picture picture;
        EXPECT_TRUE(window_read_pixels(&picture.rgba, &picture.width, &picture.height));
        return picture;
    }

    static pid_t server_;
    static int report_;
    static std::string display_;
    std::string window_;
    int left_ = 0, top_ = 0;
};

pid_t RealWindow::server_ = 0;
int RealWindow::report_ = -1;
std::string RealWindow::display_;

TEST_F(RealWindow, CursorIsInClientPixelsInsideAndOutside) {
    struct Case {
        int x, y;
    };
    // Inside, beyond the left and top edges, beyond the right and bottom
    // edges, and back inside.
    for (Case c : {Case{100, 50}, Case{-30, -20}, Case{WIDTH + 50, HEIGHT + 40}, Case{WIDTH - 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        move_to(c.x, c.y);
        int x = 0, y = 0;
        EXPECT_TRUE(frames_until([&] {
            kit_mouse_position(&x, &y);
            return x == c.x && y == c.y;
        })) << "the kit saw "
            << x << "," << y;
    }
}

TEST_F(RealWindow, ButtonsAndKeysAreReported) {
    move_to(300, 200);
    int x = 0, y = 0;
    ASSERT_TRUE(frames_until([&] {
        kit_mouse_position(&x, &y);
        return x == 300 && y == 200;
    }));
    xdotool("windowfocus " + window_);
    struct Button {
        int x11, bit;
    };
    for (Button b : {Button{1, 1}, Button{3, 2}, Button{2, 4}}) {
        xdotool("mousedown " + std::to_string(b.x11));
        EXPECT_TRUE(frames_until([&] { return kit_mouse_buttons() == b.bit; })) << "button " << b.x11;
        xdotool("mouseup " + std::to_string(b.x11));
        EXPECT_TRUE(frames_until([] { return kit_mouse_buttons() == 0; }));
    }
    struct Key {
        const char* name;
        int code;
    };
    for (Key k : {Key{"a", KEY_A}, Key{"d", KEY_D}, Key{"Return", KEY_ENTER}, Key{"Escape", KEY_ESCAPE},
                  Key{"Tab", KEY_TAB}, Key{"KP_Enter", 156}, Key{"Left", 203}}) {
        SCOPED_TRACE(k.name);
        uint8_t keys[256];
        xdotool(std::string("keydown ") + k.name);
        EXPECT_TRUE(frames_until([&] {
            kit_read_keys(keys);
            return keys[k.code] == 1;
        }));
        int down = 0;
        for (uint8_t key : keys) down += key;
        EXPECT_EQ(down, 1);
        xdotool(std::string("keyup ") + k.name);
        EXPECT_TRUE(frames_until([&] {
            kit_read_keys(keys);
            return keys[k.code] == 0;
        }));
    }
    EXPECT_EQ(kit_process_messages(), 0);
}

// The window draws its pictures on a thread of its own while the game goes
// on: after frames handed over back to back, the window holds the last.
TEST_F(RealWindow, TheWindowShowsTheLastFrameHandedOver) {
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    for (int round = 0; round < 3; ++round)
        for (uint32_t colour : colours) {
            kit_process_messages();
            kit_clear_screen();
            kit_draw_line(0, HEIGHT / 2, WIDTH - 1, HEIGHT / 2, colour, 60);
            kit_flip();
        }
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(window_read_pixels(&rgba, &width, &height));
    ASSERT_EQ(width, WIDTH);
    ASSERT_EQ(height, HEIGHT);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(pixel(WIDTH / 2, HEIGHT / 2), 0xFFFF00);
    EXPECT_EQ(pixel(WIDTH / 2, 10), 0x000000);
}

}  // namespace

TEST_F(RealWindow, ATapOrClickShorterThanAFrameStillReadsAsDownOnce) {
    move_to(300, 200);
    xdotool("windowfocus " + window_);
    frames_until([] { return false; });  // let the focus and the move arrive
    // Down and up reach the window together, before the game reads input.
    xdotool("key a");
    xdotool("click 3");
    usleep(200000);
    kit_process_messages();
    uint8_t keys[256];
    kit_read_keys(keys);
    EXPECT_EQ(keys[KEY_A], 1);
    EXPECT_EQ(kit_mouse_buttons(), 2);
    kit_process_messages();
    kit_read_keys(keys);
    EXPECT_EQ(keys[KEY_A], 0);
    EXPECT_EQ(kit_mouse_buttons(), 0);
    // The keys that pause, each tapped alone.
    for (auto [name, code] : {std::pair{"p", KEY_P}, std::pair{"Pause", KEY_PAUSE}}) {
        SCOPED_TRACE(name);
        xdotool(std::string("key ") + name);
        usleep(200000);
        kit_process_messages();
        kit_read_keys(keys);
        EXPECT_EQ(keys[code], 1);
        kit_process_messages();
        kit_read_keys(keys);
        EXPECT_EQ(keys[code], 0);
    }
}

TEST_F(RealWindow, AWiderOrTallerWindowLetterboxesThePictureAndTheCursorFollowsIt) {
    ASSERT_TRUE(resize(1200, 600));
    // A band across the whole picture: the bars on either side stay black.
    Picture wide = drawn([] { kit_draw_line(0, HEIGHT / 2, WIDTH - 1, HEIGHT / 2, 0xFFFF00, 100); });
    ASSERT_EQ(wide.width, 1200);
    ASSERT_EQ(wide.height, 600);
    for (int x : {0, 100, 199, 1000, 1199}) EXPECT_EQ(wide.at(x, HEIGHT / 2), 0x000000u) << x;
    for (int x : {201, 600, 998}) EXPECT_EQ(wide.at(x, HEIGHT / 2), 0xFFFF00u) << x;
    move_to(300, 50);
    cursor_reads(100, 50);
    move_to(150, 50);
    cursor_reads(-50, 50);  // over the left bar: outside the picture
    move_to(999, 599);
    cursor_reads(799, 599);
    move_to(1000, 599);
    cursor_reads(800, 599);  // over the right bar

    ASSERT_TRUE(resize(800, 900));
    Picture tall = drawn([] { kit_draw_line(WIDTH / 2, 0, WIDTH / 2, HEIGHT - 1, 0xFFFF00, 100); });
    for (int y : {0, 149, 750, 899}) EXPECT_EQ(tall.at(WIDTH / 2, y), 0x000000u) << y;
    for (int y : {151, 450, 748}) EXPECT_EQ(tall.at(WIDTH / 2, y), 0xFFFF00u) << y;
    move_to(400, 100);
    cursor_reads(400, -50);
}

TEST_F(RealWindow, ATinyWindowStillDrawsAndReadsTheCursor) {
    ASSERT_TRUE(resize(160, 120));
    Picture tiny = drawn([] { kit_draw_line(0, HEIGHT / 2, WIDTH - 1, HEIGHT / 2, 0xFFFF00, 100); });
    ASSERT_EQ(tiny.width, 160);
    EXPECT_EQ(tiny.at(80, 60), 0xFFFF00u);
    EXPECT_EQ(tiny.at(80, 2), 0x000000u);
    move_to(80, 60);
    cursor_reads(402, 302);
}

// The still models' picture is kept at the window's size: once the window
// grows it is drawn again at the new size, and the frames started from it
// look as they do with every model drawn every frame.
TEST_F(RealWindow, TheStillPictureIsDrawnAgainWhenTheWindowChangesSize) {
    kit_set_camera({0, 0, 40}, {0, 0, 0});
    kit_set_clip(1, 100);
    kit_set_field_of_view(0.9f);
    kit_set_point_light({0, 0, 40}, 200, 1, 0, 0);
    const int wall = kit_load_model(BRASSHOLD_GAME_DIR "/model/backwall.mqo");
    ASSERT_GE(wall, 0);
    kit_set_model_still(wall, true);
    auto draw = [wall] { kit_draw_model(wall); };
    drawn(draw);
    const Picture small = drawn(draw);
    ASSERT_TRUE(resize(2 * WIDTH, 2 * HEIGHT));
    const Picture kept = drawn(draw);
    renderer_keep_still_models(false);
    const Picture every = drawn(draw);
    renderer_keep_still_models(true);
    ASSERT_EQ(kept.width, 2 * WIDTH);
    ASSERT_EQ(every.width, 2 * WIDTH);
    // Textures may round a level apart between the two framebuffers.
    auto unlike = [](uint32_t a, uint32_t b, int levels) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > levels)
                return true;
        return false;
    };
    int differing = 0, unlike_small = 0;
    for (int y = 0; y < 2 * HEIGHT; ++y)
        for (int x = 0; x < 2 * WIDTH; ++x) {
            differing += unlike(kept.at(x, y), every.at(x, y), 2);
            if (x % 2 == 0 && y % 2 == 0) unlike_small += unlike(kept.at(x, y), small.at(x / 2, y / 2), 48);
        }
    EXPECT_EQ(differing, 0);
    // The same picture at twice the size: only edges and fine texture differ.
    EXPECT_LT(unlike_small, WIDTH * HEIGHT / 20);
    EXPECT_NE(kept.at(WIDTH, 2 * HEIGHT * 3 / 4), 0u);  // the wall below its window
}

// The game's pixel font in a picture twice the game's size is rasterised
// at twice the size: every dot and every pixel of its edge is a two by two
// block of the picture at the game's size, not a blur of it.
TEST_F(RealWindow, TextAtTwiceTheSizeIsTheSameDotsTwiceAsLarge) {
    ASSERT_EQ(kit_add_private_font(BRASSHOLD_GAME_DIR "/font/FAMania/FAMania2.6.TTF"), 1);
    const int font = kit_create_font("FAMania", 18, -1, KIT_FONT_EDGED, -1, 1, false);
    ASSERT_GE(font, 0);
    auto text = [font] {
        kit_draw_line(0, 130, WIDTH - 1, 130, 0x0000FF, 80);  // a field to show the edge on
        kit_draw_text(101, 111, 0xFFFF00, font, "%s", "コイン 1234567");
    };
    const Picture once = drawn(text);
    const int width = kit_text_width(font, "%s", "コイン 1234567");
    ASSERT_TRUE(resize(2 * WIDTH, 2 * HEIGHT));
    const Picture twice = drawn(text);
    ASSERT_EQ(twice.width, 2 * WIDTH);
    int yellow = 0, differing = 0;
    for (int y = 100; y < 150; ++y)
        for (int x = 95; x < 110 + width; ++x) {
            yellow += once.at(x, y) == 0xFFFF00u;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) differing += twice.at(2 * x + dx, 2 * y + dy) != once.at(x, y);
        }
    EXPECT_GT(yellow, 200);
    EXPECT_EQ(differing, 0);
}
