// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the game's models drawn by the game's own renderer, off
// screen, for looking at by eye: the cabinet from the game's camera with
// coins of every kind (lamps off, and lamps lit with the help wall up), and
// every model on its own, labelled with its file name.
//
// Usage: contact_sheet GAME_DIR OUT_DIR
// Writes OUT_DIR/cabinet.png, cabinet_lit.png and models.png.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "tools/picture.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr float PI = 3.1415927f;

// Pastes `source` shrunk by `factor` (box filter) at (x, y) of `sheet`.
void paste_shrunk(Picture& sheet, const Picture& source, int factor, int x, int y) {
    // Both loops stop at whole blocks, so a remainder at the right or bottom edge is dropped: at
    // factor 3 a 1024x768 frame becomes 341x256 and its last pixel column is not read.
    for (int ty = 0; ty < source.height / factor; ++ty)
        for (int tx = 0; tx < source.width / factor; ++tx)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += source.bytes[((ty * factor + dy) * source.width + tx * factor + dx) * 3 + c];
                // The mean is rounded down and cannot pass 255. Nothing here checks (x, y) against
                // the sheet, so the caller must have sized it to hold the whole shrunken picture.
                sheet.bytes[((y + ty) * sheet.width + x + tx) * 3 + c] = static_cast<uint8_t>(sum / (factor * factor));
            }
}

void game_view() {
    kit_set_camera({0.0f, 22.5f, 30.5f}, {0.0f, 4.0f, -8.0f});
    kit_set_clip(10.0f, 1000.0f);
    kit_set_field_of_view(0.9162979f);
    kit_set_point_light({0.0f, 20.0f, 12.0f}, 100.0f, 1.0f, 0.0f, 0.0f);
}

// One loaded model serves for many draws, so rotation and position are both set again before each;
// the zero default stops a draw from inheriting the angles of the one before.
void draw_at(int model, KitVector position, KitVector angles = {0, 0, 0}) {
    kit_set_model_rotation(model, angles);
    kit_set_model_position(model, position);
    kit_draw_model(model);
}

// A coin lying flat (its axis along world -Y), turned by `yaw` about Y.
void draw_flat_coin(int model, KitVector at, float yaw) {
    // The third row is the cross product of the first two, so this is a pure rotation with no
    // mirroring. At yaw 0 local x stays on world x and local y goes to world z; the last row
    // places the coin's centre.
    float c = std::cos(yaw), s = std::sin(yaw);
    // Row vectors: local z goes to world -y, local x and y to the floor.
    KitMatrix m = {{{c, 0, -s, 0}, {s, 0, c, 0}, {0, -1, 0, 0}, {at.x, at.y, at.z, 1}}};
    kit_set_model_matrix(model, m);
    kit_draw_model(model);
}

// File names without their extension, which also serve as tile labels. COIN_RADIUS and COIN_HALF
// run in this same order, so a new coin needs an entry in all three, and the literal 14s below
// must change too.
const char* const COINS[] = {"silver_normal", "silver_atsu", "silver_naga", "silver_long",   "gold_normal",
                             "gold_atsu",     "gold_naga",   "gold_long",   "gold_verylong", "gold_deka",
                             "gold_dodeka",   "bronze",      "pink",        "green"};
const float COIN_RADIUS[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 2, 2};
// Half of each coin's thickness, which is also the height of its centre when it lies flat on y =
// 0.
const float COIN_HALF[] = {0.2f, 0.4f, 0.8f, 1.6f, 0.2f, 0.4f, 0.8f, 1.6f, 3.2f, 0.4f, 0.6f, 0.4f, 0.4f, 0.4f};
// The x and y of each nail; cabinet() puts them all at z = -9.
const float NAILS[18][2] = {{-9.75f, 20}, {-4, 20},    {0, 20}, {4, 20},      {9.75f, 20}, {-7, 17},
                            {-2, 17},     {2, 17},     {7, 17}, {-9.75f, 11}, {-3, 11},    {3, 11},
                            {9.75f, 11},  {0, 10.25f}, {-6, 8}, {-1.3f, 8},   {1.3f, 8},   {6, 8}};
const KitVector LAMPS[4] = {{-11, 14.5f, -2}, {-11, 20.5f, -6}, {11, 14.5f, -2}, {11, 20.5f, -6}};

struct Models {
    int floor, side_wall, back_wall, nail, start, lamp_on, lamp_off, pusher, help_wall, slot;
    int coins[14];
};

// Cleared by the first failed load and not set again, so one run reports every missing model
// before main() gives up.
bool loaded = true;

// A failed load still returns KIT_INVALID into the table; main() must look at `loaded` before
// anything is drawn with it.
int load(const std::string& path) {
    int model = kit_load_model(path.c_str());
    if (model == KIT_INVALID) {
        std::fprintf(stderr, "contact_sheet: cannot load %s\n", path.c_str());
        loaded = false;
    }
    return model;
}

// The paths are relative and do not include GAME_DIR, so start_off_screen(), which is given that
// directory, has to come first.
Models load_models() {
    Models m;
    m.floor = load("model/floor.mqo");
    m.side_wall = load("model/sidewall.mqo");
    m.back_wall = load("model/backwall.mqo");
    m.nail = load("model/nail.mqo");
    m.start = load("model/start.mqo");
    m.lamp_on = load("model/lightON.mqo");
    m.lamp_off = load("model/lightOFF.mqo");
    m.pusher = load("model/pusher.mqo");
    m.help_wall = load("model/helpwall.mqo");
    m.slot = load("model/slot.mqo");
    for (int k = 0; k < 14; ++k) m.coins[k] = load("model/coin/" + std::string(COINS[k]) + ".mqo");
    return m;
}

// The machine as the game draws it, with a coin of every kind on the field.
Picture cabinet(const Models& m, bool lit, float pusher_z, float wall_height, const int symbols[3]) {
    // Set for every picture, because model_sheet() leaves its own camera, clip range and light
    // behind.
    game_view();
    kit_clear_screen();
    draw_at(m.floor, {0, -10, 0});
    draw_at(m.side_wall, {-11, 12, -10});
    draw_at(m.side_wall, {11, 12, -10});
    draw_at(m.back_wall, {0, 14, -12});
    for (const auto& nail : NAILS) draw_at(m.nail, {nail[0], nail[1], -9});
    draw_at(m.start, {0, 8, -7.5f});
    for (const KitVector& lamp : LAMPS) draw_at(lit ? m.lamp_on : m.lamp_off, lamp);
    draw_at(m.pusher, {0, 2, pusher_z});
    for (int k = 0; k < 14; ++k) {
        // Two rows of seven; k / 7 is meant as an integer division. Coin 9, for example, is in
        // column 2 of the second row: x = 9 - 6 = 3, z = 3 + 5 = 8.
        float x = 9.0f - (k % 7) * 3.0f, z = 3.0f + (k / 7) * 5.0f;
        // Holds for half thicknesses 1.6 and 3.2. Lying on its side, a coin has its centre one
        // radius above the floor instead of half a thickness.
        if (COIN_HALF[k] > 1.0f)  // the long ones lie on their sides
            draw_at(m.coins[k], {x, COIN_RADIUS[k], z}, {0, 0.5f, 0});
        else draw_flat_coin(m.coins[k], {x, COIN_HALF[k], z}, 0.15f * (k % 3 - 1));
    }
    draw_at(m.coins[0], {-8.5f, 21, -9});
    draw_at(m.coins[0], {4.5f, 9.5f, -9}, {0, 0.4f, 0});
    const float reel_x[3] = {6, 0, -6};
    // Each symbol step turns the reel by 90 * PI / 360, which is PI / 4, so symbol 2 gives a
    // quarter turn.
    for (int i = 0; i < 3; ++i) draw_at(m.slot, {reel_x[i], 14, -18}, {symbols[i] * 90 * PI / 360, 0, 0});
    draw_at(m.help_wall, {-13, wall_height, 0});
    draw_at(m.help_wall, {13, wall_height, 0});
    kit_flip();
    return grab_frame();
}

struct Tile {
    const char* path;
    int model;
    float size;  // the model's largest extent, to frame it
};

Picture model_sheet(const Models& m, int font) {
    std::vector<Tile> tiles;
    // The larger of diameter and thickness: gold_verylong is framed by 2 * 3.2 = 6.4, not by its
    // diameter of 2.
    for (int k = 0; k < 14; ++k) tiles.push_back({COINS[k], m.coins[k], 2 * std::max(COIN_RADIUS[k], COIN_HALF[k])});
    tiles.push_back({"slot", m.slot, 5.6f});
    tiles.push_back({"nail", m.nail, 3});
    tiles.push_back({"lightON", m.lamp_on, 3.2f});
    tiles.push_back({"lightOFF", m.lamp_off, 3.2f});
    tiles.push_back({"pusher", m.pusher, 20});
    tiles.push_back({"helpwall", m.help_wall, 24});
    tiles.push_back({"floor", m.floor, 24});
    tiles.push_back({"sidewall", m.side_wall, 24});
    tiles.push_back({"backwall", m.back_wall, 20});
    tiles.push_back({"start", m.start, 16});
    const int factor = 3, columns = 6;
    // The same integer division as in paste_shrunk(), so each shrunken frame fills its tile
    // exactly.
    const int tile_w = WIDTH / factor, tile_h = HEIGHT / factor;
    Picture sheet;
    sheet.width = tile_w * columns;
    // Rounds up to whole rows: 24 tiles in 6 columns give (24 + 5) / 6 = 4.
    sheet.height = tile_h * static_cast<int>((tiles.size() + columns - 1) / columns);
    sheet.bytes.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 0);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        // The start board is built round its drawing point, not its centre.
        KitVector centre = std::string(t.path) == "start" ? KitVector{0, 8, 0.5f} : KitVector{0, 0, 0};
        float d = t.size * 1.05f + 1;
        kit_set_camera({centre.x + d * 0.55f, centre.y + d * 0.5f, centre.z + d}, centre);
        // The near plane is closer than in game_view(): the nail has d = 4.15 and a camera about
        // 5.2 away, so a near plane at 10 would cut it off.
        kit_set_clip(0.5f, 1000.0f);
        kit_set_field_of_view(0.9162979f);
        kit_set_point_light({centre.x + d * 0.3f, centre.y + d, centre.z + d}, 1000.0f, 1.0f, 0.0f, 0.0f);
        kit_clear_screen();
        draw_at(t.model, {0, 0, 0});
        // Drawn on the full-size frame and shrunk with it, so the size 48 font comes out at about
        // a third of that on the sheet.
        kit_draw_text(12, 8, 0xFFFFFF, font, "%s", t.path);
        kit_flip();
        paste_shrunk(sheet, grab_frame(), factor, static_cast<int>(i % columns) * tile_w,
                     static_cast<int>(i / columns) * tile_h);
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: contact_sheet GAME_DIR OUT_DIR\n");
        return 2;
    }
    std::string out = argv[2];
    if (!start_off_screen(argv[1], &out, WIDTH, HEIGHT)) return 1;
    kit_add_private_font("font/FAMania/FAMania2.6.TTF");
    int font = kit_create_font("FAMania", 48, -1, KIT_FONT_EDGED, -1, 2, false);
    Models m = load_models();
    if (!loaded) {
        kit_shutdown();
        return 1;
    }

    const int still[3] = {0, 1, 2}, winning[3] = {3, 3, 3};
    // write_png() stands before `&& ok` in the lines that follow, so a failed picture does not
    // keep the later ones from being drawn and written.
    bool ok = write_png(out + "/cabinet.png", cabinet(m, false, -11.0f, -10.0f, still));
    ok = write_png(out + "/cabinet_lit.png", cabinet(m, true, -13.5f, 0.0f, winning)) && ok;
    ok = write_png(out + "/models.png", model_sheet(m, font)) && ok;
    kit_remove_private_font("font/FAMania/FAMania2.6.TTF");
    kit_shutdown();
    if (!ok) std::fprintf(stderr, "contact_sheet: cannot write into %s\n", out.c_str());
    return ok ? 0 : 1;
}
