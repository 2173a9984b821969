// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures drawn by the off-screen backend (no X server) and read back.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/window/window_backend.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr float FIELD_OF_VIEW = 0.9162979f;
constexpr float CAMERA_Z = 30.0f;
const char* const KANA_FONT = "/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf";

struct Colour {
    int r, g, b;
};
constexpr Colour RED = {255, 0, 0}, GREEN = {0, 255, 0}, BLUE = {0, 0, 255};

struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;

    Colour at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    bool is(int x, int y, Colour c, int tolerance = 8) const {
        Colour p = at(x, y);
        return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
    }
    int count(int x0, int y0, int x1, int y1, Colour c) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += is(x, y, c);
        return n;
    }
};

// One material of a fixture model: colour, and whether it glows in its own
// colour (emissive, unaffected by light) or is lit.
struct FixtureMaterial {
    std::string name;
    float r, g, b, a;
    bool glowing;
};

// Six faces of an axis-aligned box, each with a material index, written the
// way Metasequoia writes them: clockwise seen from the outside.
std::string box_file(const std::vector<FixtureMaterial>& materials, const float low[3], const float high[3],
                     const int face_material[6]) {
    std::ostringstream out;
    out << "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial " << materials.size() << " {\n";
    for (const FixtureMaterial& m : materials)
        out << "\t\"" << m.name << "\" col(" << m.r << ' ' << m.g << ' ' << m.b << ' ' << m.a << ") dif("
            << (m.glowing ? 0.0 : 1.0) << ") amb(0.000) emi(" << (m.glowing ? 1.0 : 0.0)
            << ") spc(0.000) power(5.00)\n";
    out << "}\nObject \"box\" {\n\tvertex 8 {\n";
    for (int i = 0; i < 8; ++i)
        out << "\t\t" << (i & 1 ? high : low)[0] << ' ' << (i & 2 ? high : low)[1] << ' ' << (i & 4 ? high : low)[2]
            << "\n";
    // Corner indices: bit 0 = x, bit 1 = y, bit 2 = z. Each face is listed
    // counter-clockwise around its outward normal in the world's numbers
    // (cross(b - a, c - a) points out), then written reversed.
    const int faces[6][4] = {
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {2, 6, 7, 3},  // +y
        {0, 1, 5, 4},  // -y
        {4, 5, 7, 6},  // +z
        {0, 2, 3, 1},  // -z
    };
    out << "\t}\n\tface 6 {\n";
    for (int f = 0; f < 6; ++f)
        out << "\t\t4 V(" << faces[f][3] << ' ' << faces[f][2] << ' ' << faces[f][1] << ' ' << faces[f][0] << ") M("
            << face_material[f] << ")\n";
    out << "\t}\n}\nEof\n";
    return out.str();
}

class Render : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/brasshold-render-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        kit_use_backend(offscreen_backend());
        kit_set_graphics_mode(WIDTH, HEIGHT);
        ASSERT_EQ(kit_init(), 0);
        kit_set_camera({0, 0, CAMERA_Z}, {0, 0, 0});
        kit_set_clip(1, 100);
        kit_set_field_of_view(FIELD_OF_VIEW);
        kit_set_point_light({0, 0, CAMERA_Z}, 100, 1, 0, 0);
    }
    void TearDown() override {
        kit_shutdown();
        std::system(("rm -rf " + dir_).c_str());
    }

    std::string write(const std::string& name, const std::string& contents) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // A box of one glowing colour, centred on its origin.
    int glowing_box(const std::string& name, Colour c, float half, float depth_half = -1) {
        if (depth_half < 0) depth_half = half;
        const float low[3] = {-half, -half, -depth_half}, high[3] = {half, half, depth_half};
        const int faces[6] = {0, 0, 0, 0, 0, 0};
        return kit_load_model(write(name + ".mqo", box_file({{name, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1, true}},
                                                            low, high, faces))
                                  .c_str());
    }

    // A glowing white pane, half see-through: half either way of its
    // centre across, thin along z.
    int pane(float half) {
        const float low[3] = {-half, -half, -0.2f}, high[3] = {half, half, 0.2f};
        const int faces[6] = {0, 0, 0, 0, 0, 0};
        return kit_load_model(write("pane.mqo", box_file({{"pane", 1, 1, 1, 0.5f, true}}, low, high, faces)).c_str());
    }

    static void place(int model, float x, float y, float z) {
        kit_set_model_matrix(model, kit_translation_matrix({x, y, z}));
    }

    static Picture picture() {
        kit_flip();
        Picture p;
        EXPECT_TRUE(window_read_pixels(&p.rgba, &p.width, &p.height));
        return p;
    }

    // Where a world point in the plane z = 0 lands in the picture.
    static void project(float x, float y, int* px, int* py) {
        float half_height = CAMERA_Z * std::tan(FIELD_OF_VIEW / 2);
        float half_width = half_height * WIDTH / HEIGHT;
        // The camera looks towards -z: world +x is on the picture's left.
        *px = static_cast<int>(WIDTH / 2.0f * (1 - x / half_width));
        *py = static_cast<int>(HEIGHT / 2.0f * (1 - y / half_height));
    }

    std::string dir_;
};

TEST_F(Render, WorldPlusXIsOnTheLeftAndPlusYAtTheTop) {
    int box = glowing_box("red", RED, 2);
    ASSERT_GE(box, 0);
    kit_clear_screen();
    place(box, 8, 5, 0);
    kit_draw_model(box);
    Picture p = picture();
    ASSERT_EQ(p.width, WIDTH);
    ASSERT_EQ(p.height, HEIGHT);
    int x, y;
    project(8, 5, &x, &y);
    ASSERT_LT(x, WIDTH / 2);
    ASSERT_LT(y, HEIGHT / 2);
    EXPECT_TRUE(p.is(x, y, RED));
    EXPECT_EQ(p.count(0, 0, WIDTH / 2, HEIGHT / 2, RED), p.count(0, 0, WIDTH, HEIGHT, RED));
    EXPECT_GT(p.count(0, 0, WIDTH, HEIGHT, RED), 100);
    EXPECT_TRUE(p.is(WIDTH - 5, HEIGHT - 5, {0, 0, 0}));
}

TEST_F(Render, NearerModelHidesFartherInEitherDrawingOrder) {
    int far = glowing_box("red", RED, 3);
    int near = glowing_box("green", GREEN, 1);
    for (bool near_first : {false, true}) {
        SCOPED_TRACE(near_first ? "near drawn first" : "far drawn first");
        kit_clear_screen();
        place(far, 0, 0, 0);
        place(near, 0, 0, 10);
        kit_draw_model(near_first ? near : far);
        kit_draw_model(near_first ? far : near);
        Picture p = picture();
        EXPECT_TRUE(p.is(WIDTH / 2, HEIGHT / 2, GREEN));
        int x, y;
        project(2.5f, 0, &x, &y);
        EXPECT_TRUE(p.is(x, y, RED));
    }
}

TEST_F(Render, ClosedBoxShowsItsOutside) {
    // Front (+z, towards the camera) red, back blue, the sides green: from
    // inside out the picture would show the blue back face.
    const float low[3] = {-4, -4, -4}, high[3] = {4, 4, 4};
    const int faces[6] = {2, 2, 2, 2, 0, 1};
    int box = kit_load_model(
        write("box.mqo", box_file({{"front", 1, 0, 0, 1, true}, {"back", 0, 0, 1, 1, true}, {"side", 0, 1, 0, 1, true}},
                                  low, high, faces))
            .c_str());
    ASSERT_GE(box, 0);
    // Turned a little about y, so that a side face comes into view too.
    kit_clear_screen();
    kit_set_model_rotation(box, {0, 0.5f, 0});
    kit_draw_model(box);
    Picture p = picture();
    EXPECT_TRUE(p.is(WIDTH / 2, HEIGHT / 2, RED));
    EXPECT_EQ(p.count(0, 0, WIDTH, HEIGHT, BLUE), 0);
    EXPECT_GT(p.count(0, 0, WIDTH, HEIGHT, GREEN), 50);
}

TEST_F(Render, LightFallsOnFacesTurnedToItWithinItsRange) {
    // A lit white box turned 45 degrees: one face looks towards +x (left in
    // the picture), the other towards -x. The light stands on the +x side.
    const float low[3] = {-4, -4, -4}, high[3] = {4, 4, 4};
    const int faces[6] = {0, 0, 0, 0, 0, 0};
    int box = kit_load_model(write("lit.mqo", box_file({{"white", 1, 1, 1, 1, false}}, low, high, faces)).c_str());
    ASSERT_GE(box, 0);
    struct Case {
        float range;
        bool lit;
    };
    for (Case c : {Case{100, true}, Case{20, false}}) {
        SCOPED_TRACE(c.range);
        kit_set_point_light({30, 0, 30}, c.range, 1, 0, 0);
        kit_clear_screen();
        kit_set_model_rotation(box, {0, 0.785398f, 0});
        kit_draw_model(box);
        Picture p = picture();
        int left, right, y;
        project(2, 0, &left, &y);
        project(-2, 0, &right, &y);
        Colour towards = p.at(left, y), away = p.at(right, y);
        if (c.lit) {
            EXPECT_GT(towards.r, away.r + 40);
            EXPECT_GT(towards.r, 100);
        } else {
            EXPECT_EQ(towards.r, 0);
            EXPECT_EQ(away.r, 0);
        }
    }
    // Attenuation: 1 / (a0 + a1 d + a2 d^2) with the light 42 units away.
    kit_set_point_light({30, 0, 30}, 100, 0, 0, 0.002f);
    kit_clear_screen();
    kit_draw_model(box);
    Picture dim = picture();
    kit_set_point_light({30, 0, 30}, 100, 1, 0, 0);
    kit_clear_screen();
    kit_draw_model(box);
    Picture bright = picture();
    int x, y;
    project(2, 0, &x, &y);
    EXPECT_LT(dim.at(x, y).r * 2, bright.at(x, y).r);
    EXPECT_GT(dim.at(x, y).r, 0);
}

TEST_F(Render, TranslucentMaterialShowsWhatIsBehind) {
    int back = glowing_box("green", GREEN, 4);
    const float low[3] = {-2, -2, -0.5f}, high[3] = {2, 2, 0.5f};
    const int faces[6] = {0, 0, 0, 0, 0, 0};
    int glass =
        kit_load_model(write("glass.mqo", box_file({{"glass", 1, 0, 0, 0.5f, true}}, low, high, faces)).c_str());
    ASSERT_GE(glass, 0);
    kit_clear_screen();
    place(glass, 0, 0, 8);
    place(back, 0, 0, 0);
    kit_draw_model(glass);  // drawn first, still blended over the box behind
    kit_draw_model(back);
    Picture p = picture();
    Colour mixed = p.at(WIDTH / 2, HEIGHT / 2);
    EXPECT_NEAR(mixed.r, 128, 12);
    EXPECT_NEAR(mixed.g, 128, 12);
}

TEST_F(Render, TextureTopRowIsAtVZero) {
    // A 1x2 image, red above blue, on a quad whose uv v = 0 is at its top.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 1, 2, 32, SDL_PIXELFORMAT_RGBA32);
    uint8_t* pixels = static_cast<uint8_t*>(image->pixels);
    const uint8_t top[4] = {255, 0, 0, 255}, bottom[4] = {0, 0, 255, 255};
    std::copy(top, top + 4, pixels);
    std::copy(bottom, bottom + 4, pixels + image->pitch);
    ASSERT_EQ(IMG_SavePNG(image, (dir_ + "/two.png").c_str()), 0);
    SDL_FreeSurface(image);
    int quad =
        kit_load_model(write("quad.mqo",
                             "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n"
                             "\t\"t\" col(1 1 1 1) dif(0) amb(0) emi(1) spc(0) power(5) tex(\"two.png\")\n}\n"
                             "Object \"q\" {\n\tvertex 4 {\n\t\t-5 5 0\n\t\t5 5 0\n\t\t5 -5 0\n\t\t-5 -5 0\n\t}\n"
                             "\tface 1 {\n\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)\n\t}\n}\nEof\n")
                           .c_str());
    ASSERT_GE(quad, 0);
    kit_clear_screen();
    kit_draw_model(quad);
    Picture p = picture();
    int x, y_top, y_bottom;
    project(0, 3, &x, &y_top);
    project(0, -3, &x, &y_bottom);
    EXPECT_TRUE(p.is(x, y_top, RED, 40));
    EXPECT_TRUE(p.is(x, y_bottom, BLUE, 40));
}

TEST_F(Render, ManyDuplicatesAllAppearInOneFrame) {
    int coin = glowing_box("coin", GREEN, 0.4f);
    ASSERT_GE(coin, 0);
    std::vector<int> copies;
    for (int i = 0; i < 100; ++i) copies.push_back(i == 0 ? coin : kit_duplicate_model(coin));
    kit_clear_screen();
    for (int i = 0; i < 100; ++i) {
        place(copies[i], -11.25f + 2.5f * (i % 10), -11.25f + 2.5f * (i / 10), static_cast<float>(i % 7));
        kit_draw_model(copies[i]);
    }
    Picture p = picture();
    int missing = 0;
    for (int i = 0; i < 100; ++i) {
        // Nearer copies look bigger; the centre is on screen either way.
        float z = static_cast<float>(i % 7), scale = CAMERA_Z / (CAMERA_Z - z);
        int x, y;
        project((-11.25f + 2.5f * (i % 10)) * scale, (-11.25f + 2.5f * (i / 10)) * scale, &x, &y);
        missing += !p.is(x, y, GREEN);
    }
    EXPECT_EQ(missing, 0);
}

TEST_F(Render, ThickLinesLandWhereAsked) {
    kit_clear_screen();
    kit_draw_line(20, 100, 200, 100, 0x00FF00, 5);
    kit_draw_line(250, 20, 250, 120, 0x0000FF, 3);
    kit_draw_line(20, 150, 120, 230, 0xFF0000, 4);
    Picture p = picture();
    for (int y = 98; y <= 102; ++y) EXPECT_TRUE(p.is(100, y, GREEN)) << y;
    EXPECT_TRUE(p.is(100, 96, {0, 0, 0}));
    EXPECT_TRUE(p.is(100, 104, {0, 0, 0}));
    EXPECT_TRUE(p.is(21, 100, GREEN));
    EXPECT_TRUE(p.is(230, 100, {0, 0, 0}));
    for (int x = 249; x <= 251; ++x) EXPECT_TRUE(p.is(x, 70, BLUE)) << x;
    EXPECT_TRUE(p.is(247, 70, {0, 0, 0}));
    EXPECT_TRUE(p.is(253, 70, {0, 0, 0}));
    EXPECT_TRUE(p.is(70, 190, RED));  // the diagonal's middle
    EXPECT_TRUE(p.is(90, 160, {0, 0, 0}));
}

TEST_F(Render, KanaTextIsDrawnWithADarkEdgeAndMeasured) {
    ASSERT_EQ(kit_add_private_font((dir_ + "/missing.ttf").c_str()), 0);
    // The game's face under another name: found as the substitute.
    std::ifstream source(KANA_FONT, std::ios::binary);
    ASSERT_TRUE(source.good());
    std::string font_path = write("FAMania.ttf", std::string(std::istreambuf_iterator<char>(source), {}));
    ASSERT_EQ(kit_add_private_font(font_path.c_str()), 1);
    int font = kit_create_font("FAMania", 18, -1, KIT_FONT_EDGED, -1, 1, false);
    ASSERT_GE(font, 0);
    int short_width = kit_text_width(font, "%s", "コイン");
    int long_width = kit_text_width(font, "%s", "のこりスピン");
    EXPECT_GT(short_width, 30);
    EXPECT_GT(long_width, short_width);
    EXPECT_EQ(kit_text_width(font, "%s", ""), 0);

    kit_clear_screen();
    kit_draw_line(0, 60, WIDTH, 60, 0x0000FF, 120);  // a blue field to show the edge on
    kit_draw_text(20, 40, 0xFFFF00, font, "%s", "コイン");
    Picture p = picture();
    int yellow = p.count(20, 40, 20 + short_width + 2, 40 + 24, {255, 255, 0});
    int dark = p.count(20, 40, 20 + short_width + 2, 40 + 24, {0, 0, 0});
    EXPECT_GT(yellow, 40);
    EXPECT_GT(dark, 40);
    EXPECT_EQ(p.count(20 + short_width + 3, 0, WIDTH, HEIGHT, {255, 255, 0}), 0);

    EXPECT_NE(kit_remove_private_font(font_path.c_str()), 0);
    EXPECT_EQ(kit_remove_private_font(font_path.c_str()), 0);
    // With no private font left a system face stands in.
    EXPECT_GE(kit_create_font("FAMania", 30, -1, KIT_FONT_EDGED, -1, 1, false), 0);
}

TEST_F(Render, TwoDimensionalItemsKeepTheGameDrawingOrder) {
    int font = kit_create_font("FAMania", 36, -1, KIT_FONT_EDGED, -1, 1, false);
    ASSERT_GE(font, 0);
    int wall = glowing_box("wall", GREEN, 12, 1);
    ASSERT_GE(wall, 0);
    const int x = 70, y = 100;  // inside the wall's outline
    int width = kit_text_width(font, "%s", "WELCOME!");
    for (bool text_last : {false, true}) {
        SCOPED_TRACE(text_last ? "text after the model" : "model after the text");
        kit_clear_screen();
        if (!text_last) kit_draw_text(x, y, 0xFFFFFF, font, "%s", "WELCOME!");
        kit_draw_model(wall);
        if (text_last) kit_draw_text(x, y, 0xFFFFFF, font, "%s", "WELCOME!");
        Picture p = picture();
        int white = p.count(x, y, x + width, y + 44, {255, 255, 255});
        if (text_last) EXPECT_GT(white, 50);
        else EXPECT_EQ(white, 0);
        EXPECT_TRUE(p.is(WIDTH / 2, HEIGHT - 40, GREEN));
    }
}

// The renderer draws opaque models nearest first whatever the game's order;
// what the game drew between them must still end up where the game's own
// order would have put it.
TEST_F(Render, ItemsBetweenModelsStayUnderTheModelsDrawnAfterThem) {
    int font = kit_create_font("FAMania", 36, -1, KIT_FONT_EDGED, -1, 1, false);
    ASSERT_GE(font, 0);
    int wall = glowing_box("wall", GREEN, 12, 1);
    int front = glowing_box("front", RED, 2);
    int behind = glowing_box("behind", BLUE, 2);
    int glass = pane(3);
    ASSERT_TRUE(wall >= 0 && front >= 0 && behind >= 0 && glass >= 0);
    int red_x, blue_x, y;
    project(6, 0, &red_x, &y);
    project(-6, 0, &blue_x, &y);
    const int width = kit_text_width(font, "%s", "WELCOME!");
    const int text_y = y - 20;

    kit_clear_screen();
    place(wall, 0, 0, 0);
    place(glass, 0, 0, 8);
    kit_draw_model(wall);
    kit_draw_model(glass);
    kit_draw_text(red_x - width / 2, text_y, 0xFFFFFF, font, "%s", "WELCOME!");
    kit_draw_text(blue_x - width / 2, text_y, 0xFFFFFF, font, "%s", "WELCOME!");
    place(front, 6, 0, 4);     // in front of the wall: covers its text
    place(behind, -6, 0, -4);  // behind the wall: hidden, the text stays
    kit_draw_model(front);
    kit_draw_model(behind);
    place(front, 0, 0, 4);  // behind the pane drawn earlier: not glazed
    kit_draw_model(front);
    Picture p = picture();

    // Where the red box stands nothing of its text shows. Seen from the
    // camera its middle is at 6 * 30 / 26 and it reaches 2 units and more
    // either side.
    int left, right, top, bottom;
    project(6.9f + 1.8f, 1.8f, &left, &top);
    project(6.9f - 1.8f, -1.8f, &right, &bottom);
    EXPECT_EQ(p.count(left, top, right, bottom, RED), (right - left) * (bottom - top));
    EXPECT_GT(p.count(red_x - width / 2, text_y, red_x + width / 2, text_y + 44, {255, 255, 255}), 0);
    EXPECT_GT(p.count(blue_x - width / 2, text_y, blue_x + width / 2, text_y + 44, {255, 255, 255}), 50);
    EXPECT_EQ(p.count(0, 0, WIDTH, HEIGHT, BLUE), 0);
    EXPECT_TRUE(p.is(WIDTH / 2, HEIGHT / 2, RED));
}

// The still models are drawn once into a picture each frame starts from:
// what moves in front of them, behind their glass and between them and the
// text drawn after them must look exactly as when every model is drawn
// every frame, in the frame that draws the still picture and in those that
// reuse it.
TEST_F(Render, StillModelsKeptInAPictureLookAsIfDrawnEveryFrame) {
    int font = kit_create_font("FAMania", 36, -1, KIT_FONT_EDGED, -1, 1, false);
    int wall = glowing_box("wall", GREEN, 12, 1);
    int mover = glowing_box("mover", RED, 2);
    int glass = pane(6);
    ASSERT_TRUE(font >= 0 && wall >= 0 && mover >= 0 && glass >= 0);
    kit_set_model_still(wall, true);
    kit_set_model_still(glass, true);
    place(wall, 0, 0, 0);
    place(glass, 0, 0, 8);
    struct Case {
        const char* name;
        float x, z;
        bool text;  // text between the still models and the mover
    } cases[] = {
        {"behind the glass", 3, 4, false},
        {"in front of the glass", -3, 12, false},
        {"half into the wall", 8, 0, false},
        {"behind the glass under text", 3, 4, true},
        {"in front of the glass over text", -3, 12, true},
    };
    auto frame = [&](const Case& c, bool keep) {
        renderer_keep_still_models(keep);
        kit_clear_screen();
        kit_draw_model(wall);
        kit_draw_model(glass);
        if (c.text) kit_draw_text(60, HEIGHT / 2 - 20, 0xFFFFFF, font, "%s", "WELCOME!");
        place(mover, c.x, 0, c.z);
        kit_draw_model(mover);
        return picture();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture every = frame(c, false);
        for (int again = 0; again < 2; ++again) {
            const Picture kept = frame(c, true);
            int differing = 0;
            for (int y = 0; y < HEIGHT; ++y)
                for (int x = 0; x < WIDTH; ++x) differing += !kept.is(x, y, every.at(x, y), 1);
            EXPECT_EQ(differing, 0) << (again ? "reusing the still picture" : "drawing it");
        }
    }
    renderer_keep_still_models(true);
}

}  // namespace
