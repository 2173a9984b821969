// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the game in both languages and both window sizes, placed
// by the game's own drawing (recorded on the headless backend) and measured
// with the game's own font (on the off-screen backend): the English words
// fit where the Japanese ones do, and the font has a glyph for every
// character either language shows.
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bonus/awards.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "platform/headless.h"
#include "platform/window/window_backend.h"
#include "ui/controls_screen.h"
#include "ui/hud.h"

namespace {

const std::string GAME_FONT = std::string(BRASSHOLD_GAME_DIR) + "/font/FAMania/FAMania2.6.TTF";
constexpr int LANGUAGES[] = {Japanese, English};

struct Placed {
    std::string text;
    int x, y;
    int size;       // the font's size as the game asks for it
    int width = 0;  // measured with the game's font
    int right() const { return x + width; }
};

struct Window {
    int small_window;
    int width, height;
    const char* name;
};
constexpr Window WINDOWS[] = {{1, 800, 600, "800x600"}, {0, 1024, 768, "1024x768"}};

// The height of a line of the dot font at the size the game asks for: it
// is drawn at the multiple of 8 pixels nearest (18 -> 16, 30 -> 32, 36 -> 40).
int line_height(int size) { return (size + 4) / 8 * 8; }

bool overlap(const Placed& a, const Placed& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.y + line_height(b.size) && b.y < a.y + line_height(a.size);
}

// What a drawing step puts on screen with the game's fonts, in a window
// size and a language; the lines it draws go to *lines.
std::vector<Placed> record(const Window& window, int language, const std::function<void()>& draw,
                           std::vector<KitDrawItem>* lines = nullptr) {
    reset_game_state();
    use_headless_backend();
    game.session.small_window = window.small_window;
    game.session.language = language;
    kit_set_graphics_mode(window.width, window.height);
    kit_init();
    game.assets.hud_font = kit_create_font("FAMania", 18, -1, KIT_FONT_EDGED, -1, 1, false);
    game.assets.announce_font_large = kit_create_font("FAMania", 36, -1, KIT_FONT_EDGED, -1, 1, false);
    game.assets.announce_font_small = kit_create_font("FAMania", 30, -1, KIT_FONT_EDGED, -1, 1, false);
    kit_clear_screen();
    draw();
    kit_flip();
    std::vector<Placed> placed;
    const KitFrame& frame = headless().last_frame;
    for (const KitDrawItem& item : frame.items) {
        if (item.kind == KitDrawKind::Text)
            placed.push_back({frame.text_of(item), item.x1, item.y1, headless().fonts[item.resource].size});
        if (item.kind == KitDrawKind::Line && lines) lines->push_back(item);
    }
    kit_shutdown();
    return placed;
}

// Measures every text with the game's font file on the off-screen
// backend. False when nothing can be drawn off screen here.
bool measure(std::vector<Placed*> texts) {
    kit_use_backend(offscreen_backend());
    kit_set_graphics_mode(64, 64);
    if (kit_init() != 0) return false;
    bool measured = kit_add_private_font(GAME_FONT.c_str()) == 1;
    for (Placed* text : texts) {
        int font = kit_create_font("FAMania", text->size, -1, KIT_FONT_EDGED, -1, 1, false);
        text->width = kit_text_width(font, "%s", text->text.c_str());
        measured = measured && font >= 0;
    }
    kit_shutdown();
    return measured;
}

template <typename... Lists>
std::vector<Placed*> all_of(Lists&... lists) {
    std::vector<Placed*> texts;
    for (std::vector<Placed>* list : {&lists...})
        for (Placed& text : *list) texts.push_back(&text);
    return texts;
}

// Each English label is no wider than the widest Japanese label of its
// column, so it has the room the Japanese ones have.
TEST(TextsFit, HudLabelsInEnglishFitTheirColumn) {
    for (const Window& window : WINDOWS) {
        SCOPED_TRACE(window.name);
        std::vector<Placed> japanese = record(window, Japanese, draw_hud);
        std::vector<Placed> english = record(window, English, draw_hud);
        ASSERT_TRUE(measure(all_of(japanese, english))) << "no off-screen drawing here";
        ASSERT_EQ(english.size(), japanese.size());
        for (size_t i = 0; i + 1 < english.size(); i += 2) {  // labels; the values below them are alike
            int room = 0;
            for (size_t j = 0; j + 1 < japanese.size(); j += 2)
                if (japanese[j].x == japanese[i].x) room = std::max(room, japanese[j].width);
            EXPECT_LE(english[i].width, room) << english[i].text << " beside " << japanese[i].text;
            EXPECT_LE(english[i].right(), window.width) << english[i].text;
        }
    }
}

// Every announcement, with the widest number it can hold, is kept whole
// by its 32-byte buffer and, centred at the top, stays clear of the HUD.
TEST(TextsFit, AnnouncementsKeepToTheirBufferAndClearOfTheHud) {
    struct Post {
        TextId id;
        bool takes_number;
    };
    const Post posts[] = {{TextId::Welcome, false},
                          {TextId::SpinsWon, true},
                          {TextId::ShowerWon, true},
                          {TextId::WallWon, false},
                          {TextId::SlotHit, false},
                          {TextId::Payout, true},
                          {TextId::PreviousSaveRestored, false},
                          {TextId::SaveFailedNotice, false},
                          {TextId::SaveFolderUnusable, false}};
    // Recorded first, then measured together: starting the off-screen
    // drawing is the slow part.
    struct Case {
        std::string name;
        const Window* window;
        std::string whole;
        Placed shown;
        std::vector<Placed> hud;
    };
    std::vector<Case> cases;
    for (const Window& window : WINDOWS)
        for (int language : LANGUAGES)
            for (const Post& post : posts) {
                const char* format = text_in(post.id, language);
                char whole[128];
                std::string kept;
                std::vector<Placed> hud = record(window, language, [&] {
                    if (post.takes_number) {
                        std::snprintf(whole, sizeof whole, format, INT_MIN);
                        post_announcement(60, Flash, format, INT_MIN);
                    } else {
                        std::snprintf(whole, sizeof whole, "%s", format);
                        post_announcement(60, Flash, "%s", format);
                    }
                    kept = game.play.announce_text;
                    draw_hud();
                });
                Placed shown = {kept, 0, window.small_window ? 2 : 3, window.small_window ? 30 : 36};
                cases.push_back({std::string(window.name) + ": " + format, &window, whole, shown, hud});
            }
    std::vector<Placed*> texts;
    for (Case& c : cases) {
        texts.push_back(&c.shown);
        for (Placed& line : c.hud) texts.push_back(&line);
    }
    ASSERT_TRUE(measure(texts));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown.text, c.whole) << "cut by the buffer";
        c.shown.x = c.window->width / 2 - c.shown.width / 2;
        for (const Placed& line : c.hud) EXPECT_FALSE(overlap(c.shown, line)) << "runs into " << line.text;
    }
}

// Rows of the controls screen: each text ends before the next one on its
// row begins, and all of them inside the panel, itself inside the window.
TEST(TextsFit, ControlsScreenFitsItsColumnsAndPanel) {
    for (const Window& window : WINDOWS)
        for (int language : LANGUAGES) {
            SCOPED_TRACE(testing::Message() << window.name << ", language " << language);
            std::vector<KitDrawItem> lines;
            std::vector<Placed> texts = record(
                window, language,
                [] {
                    game.presentation.controls_shown = 1;
                    draw_controls_screen();
                },
                &lines);
            ASSERT_TRUE(measure(all_of(texts)));
            ASSERT_FALSE(lines.empty());
            int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
            for (const KitDrawItem& line : lines) {
                if (line.thickness > 4) continue;  // the panel's ground, not its border
                left = std::min({left, line.x1, line.x2});
                right = std::max({right, line.x1, line.x2});
                top = std::min({top, line.y1, line.y2});
                bottom = std::max({bottom, line.y1, line.y2});
            }
            EXPECT_GE(left, 0);
            EXPECT_LE(right, window.width);
            EXPECT_GE(top, 0);
            EXPECT_LE(bottom, window.height);
            for (const Placed& text : texts) {
                EXPECT_GT(text.x, left) << text.text;
                EXPECT_LT(text.right() + 4, right) << text.text;
                EXPECT_GT(text.y, top) << text.text;
                EXPECT_LT(text.y + line_height(text.size), bottom) << text.text;
                for (const Placed& other : texts) {
                    if (&other == &text || other.y != text.y || other.x <= text.x) continue;
                    EXPECT_LE(text.right() + 8, other.x) << text.text << " runs into " << other.text;
                }
            }
        }
}

// The hint, centred at the bottom, is clear of every line of the HUD.
TEST(TextsFit, TheHintStaysClearOfTheHud) {
    for (const Window& window : WINDOWS)
        for (int language : LANGUAGES) {
            SCOPED_TRACE(testing::Message() << window.name << ", language " << language);
            std::vector<Placed> texts = record(window, language, [] {
                draw_hud();
                show_controls_hint();
                draw_controls_screen();
            });
            ASSERT_TRUE(measure(all_of(texts)));
            Placed hint = texts.back();
            ASSERT_EQ(hint.text, text_in(TextId::ControlsHint, language));
            hint.x = window.width / 2 - hint.width / 2;
            EXPECT_GE(hint.x, 0);
            EXPECT_LE(hint.y + line_height(hint.size), window.height);
            for (size_t i = 0; i + 1 < texts.size(); ++i)
                EXPECT_FALSE(overlap(hint, texts[i])) << "runs into " << texts[i].text;
        }
}

// Every character either language shows, numbers and signs included, the
// message boxes' too: they draw with the game's face.
TEST(TextsFit, TheGamesFontHasAGlyphForEveryCharacter) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont(GAME_FONT.c_str(), 16);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    std::string shown = "0123456789-FPS: .";
    for (int language : LANGUAGES)
        for (int i = 0; i < TEXT_COUNT; ++i) {
            std::string text = text_in(static_cast<TextId>(i), language);
            for (size_t at; (at = text.find("%d")) != std::string::npos;) text.erase(at, 2);
            shown += text;
        }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(shown.c_str());
    while (*p) {
        uint32_t code = *p;
        int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        code &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        ++p;
        for (int k = 0; k < more && *p; ++k, ++p) code = (code << 6) | (*p & 0x3F);
        if (code == '\n') continue;  // a message box's line break is no glyph
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, code)) << "U+" << std::hex << code;
    }
    TTF_CloseFont(font);
    TTF_Quit();
}

}  // namespace
