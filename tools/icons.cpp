// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop icons: a gold coin drawn by the game's own renderer off
// screen, once large, then shrunk to every size a desktop asks for.
//
// The renderer draws no transparency into its frame, so the coin is drawn
// twice, over black and over white: a pixel the same in both is the coin's,
// any other is background. Shrinking averages the coin's pixels in each
// square and makes the share of them the opacity, so the edge is smooth at
// every size.
//
// Made at build time rather than kept in the repository: a software
// renderer's last bits may differ from one processor to another, and an
// icon is only ever what this tool makes of the coin model.
//
// Usage: icons GAME_DIR OUT_DIR NAME
// Writes OUT_DIR/<N>x<N>/apps/NAME.png for N = 16, 32, 48, 64, 128, 256, 512.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/kit.h"
#include "tools/picture.h"

namespace {

const int SIZES[] = {16, 32, 48, 64, 128, 256, 512};
// Every size divides it, so each icon pixel is a whole square of these.
constexpr int DRAWN = 1536;

// The coin faces the camera, turned back and aside so its rim shows as a
// crescent below and to the right.
Picture draw_coin(int coin, bool over_white) {
    kit_clear_screen();
    if (over_white) kit_draw_line(0, DRAWN / 2, DRAWN, DRAWN / 2, 0xFFFFFF, DRAWN + 2);
    kit_set_model_rotation(coin, {-0.35f, 0.35f, 0.0f});
    kit_set_model_position(coin, {0, 0, 0});
    kit_draw_model(coin);
    kit_flip();
    return grab_frame();
}

// Averages each factor x factor square of the coin's pixels into one.
Picture shrink(const Picture& black, const Picture& white, int size) {
    const int factor = black.width / size;
    Picture icon;
    icon.width = icon.height = size;
    icon.channels = 4;
    icon.bytes.assign(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            long sum[3] = {0, 0, 0};
            long covered = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    size_t at = (static_cast<size_t>(y * factor + dy) * black.width + x * factor + dx) * 3;
                    if (black.bytes[at] != white.bytes[at] || black.bytes[at + 1] != white.bytes[at + 1] ||
                        black.bytes[at + 2] != white.bytes[at + 2])
                        continue;
                    for (int c = 0; c < 3; ++c) sum[c] += black.bytes[at + c];
                    ++covered;
                }
            uint8_t* out = &icon.bytes[(static_cast<size_t>(y) * size + x) * 4];
            if (!covered) continue;
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sum[c] + covered / 2) / covered);
            out[3] = static_cast<uint8_t>((covered * 255 + factor * factor / 2) / (factor * factor));
        }
    return icon;
}

bool make_folders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: icons GAME_DIR OUT_DIR NAME\n");
        return 2;
    }
    std::string out = argv[2];
    if (!start_off_screen(argv[1], &out, DRAWN, DRAWN)) return 1;
    // A narrow view from straight ahead: the coin round, filling the square.
    const float view = 0.5f, reach = 1.2f / std::tan(view / 2);
    kit_set_camera({0, 0, reach}, {0, 0, 0});
    kit_set_clip(0.5f, 100.0f);
    kit_set_field_of_view(view);
    kit_set_point_light({-2.5f, 3.0f, reach}, 100.0f, 1.0f, 0.0f, 0.0f);
    int coin = kit_load_model("model/coin/gold_normal.mqo");
    if (coin == KIT_INVALID) {
        std::fprintf(stderr, "icons: cannot load model/coin/gold_normal.mqo from %s\n", argv[1]);
        kit_shutdown();
        return 1;
    }
    Picture black = draw_coin(coin, false), white = draw_coin(coin, true);
    bool ok = black.width == DRAWN && white.width == DRAWN;
    for (int size : SIZES) {
        std::string folder = out + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::string path = folder + "/" + argv[3] + ".png";
        if (!ok || !make_folders(folder) || !write_png(path, shrink(black, white, size))) {
            std::fprintf(stderr, "icons: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    kit_shutdown();
    return ok ? 0 : 1;
}
