// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes the game draws itself. SDL's own box under X11 draws with
// the server's core fonts, which have no kana on most desktops: a Japanese
// message came out empty or garbled. This one is a small window of its
// own, drawn by SDL's software renderer (the game's OpenGL context stays
// with the game's window) with the game's dot face through SDL_ttf: the
// text wrapped to fit, an OK button under it.
//
// The box closes when OK is clicked, when Enter, Space or Escape is
// released after being pressed in it (closing on the press would leave the
// key down for the game's next frame to read: Escape would end the game),
// when it or the game's window is closed (the game still hears of that, and
// ends), and when the process is asked to quit: the kit's signal handlers
// are polled, and before kit_init has put them in place SDL's own turn
// SIGINT and SIGTERM into a quit event.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/window_internal.h"

namespace {

// The dot face's grid at twice its size: every dot the same, edges sharp.
constexpr int TEXT_PIXELS = 16;
constexpr int WRAP_WIDTH = 576;
constexpr int MIN_TEXT_WIDTH = 240;
constexpr int MARGIN = 24;
constexpr int LINE_GAP = 6;
constexpr int BUTTON_WIDTH = 112, BUTTON_HEIGHT = 32;
constexpr Uint32 POLL_MS = 100;

constexpr SDL_Color BACKGROUND = {24, 28, 38, 255};
constexpr SDL_Color BRASS = {196, 160, 72, 255};
constexpr SDL_Color BRASS_PRESSED = {140, 110, 44, 255};
constexpr SDL_Color INK = {255, 255, 255, 255};

int width_of(TTF_Font* face, const std::string& text) {
    int width = 0, height = 0;
    return TTF_SizeUTF8(face, text.c_str(), &width, &height) == 0 ? width : 0;
}

size_t character_length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// The longest start of text that fits, one character at the least.
size_t fitting_start(TTF_Font* face, const std::string& text, int width) {
    size_t end = character_length(text[0]);
    while (end < text.size()) {
        size_t next = std::min(text.size(), end + character_length(text[end]));
        if (width_of(face, text.substr(0, next)) > width) break;
        end = next;
    }
    return end;
}

// Broken at spaces where the words fit (the Japanese texts put spaces
// between their phrases), else anywhere: a path has no spaces.
std::vector<std::string> wrapped(TTF_Font* face, const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t space = paragraph.find(' ', at);
            std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
            std::string longer = line.empty() ? word : line + " " + word;
            if (width_of(face, longer) <= width) {
                line = longer;
            } else {
                if (!line.empty()) lines.push_back(line);
                line = word;
                while (!line.empty() && width_of(face, line) > width) {
                    size_t cut = fitting_start(face, line, width);
                    lines.push_back(line.substr(0, cut));
                    line.erase(0, cut);
                }
            }
            if (space == std::string::npos) break;
            at = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

struct Label {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

Label label(SDL_Renderer* renderer, TTF_Font* face, const std::string& text) {
    Label made;
    if (text.empty()) return made;
    SDL_Surface* glyphs = TTF_RenderUTF8_Solid(face, text.c_str(), INK);
    if (!glyphs) return made;
    made.texture = SDL_CreateTextureFromSurface(renderer, glyphs);
    made.width = glyphs->w;
    made.height = glyphs->h;
    SDL_FreeSurface(glyphs);
    return made;
}

void fill(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRect(renderer, &rect);
}

struct Box {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<Label> lines;
    Label ok;
    int line_height = 0;
    int width = 0, height = 0;
    SDL_Rect button = {};
    bool pressed = false;  // the mouse went down on OK
};

void draw(const Box& box) {
    SDL_Renderer* renderer = box.renderer;
    fill(renderer, {0, 0, box.width, box.height}, BRASS);
    fill(renderer, {2, 2, box.width - 4, box.height - 4}, BACKGROUND);
    int y = MARGIN;
    for (const Label& line : box.lines) {
        if (line.texture) {
            SDL_Rect where = {MARGIN, y, line.width, line.height};
            SDL_RenderCopy(renderer, line.texture, nullptr, &where);
        }
        y += box.line_height;
    }
    fill(renderer, box.button, box.pressed ? BRASS_PRESSED : BRASS);
    SDL_Rect inner = {box.button.x + 2, box.button.y + 2, box.button.w - 4, box.button.h - 4};
    fill(renderer, inner, box.pressed ? BRASS : BRASS_PRESSED);
    if (box.ok.texture) {
        SDL_Rect where = {box.button.x + (box.button.w - box.ok.width) / 2,
                          box.button.y + (box.button.h - box.ok.height) / 2, box.ok.width, box.ok.height};
        SDL_RenderCopy(renderer, box.ok.texture, nullptr, &where);
    }
    SDL_RenderPresent(renderer);
}

bool closing_key(SDL_Keycode key) {
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE || key == SDLK_ESCAPE;
}

bool on_button(const Box& box, int x, int y) {
    SDL_Point point = {x, y};
    return SDL_PointInRect(&point, &box.button);
}

// Until the box is closed, one way or another.
void wait_for_ok(Box& box) {
    const Uint32 id = SDL_GetWindowID(box.window);
    SDL_Keycode held = SDLK_UNKNOWN;  // a closing key pressed in the box
    draw(box);
    while (!kit_quit_requested()) {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, POLL_MS)) continue;
        switch (event.type) {
        case SDL_QUIT:
            SDL_PushEvent(&event);  // the game's, to end on
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (event.window.windowID != id) SDL_PushEvent(&event);
                return;
            }
            if (event.window.windowID == id) draw(box);
            break;
        case SDL_KEYDOWN:
            if (event.key.windowID == id && closing_key(event.key.keysym.sym)) held = event.key.keysym.sym;
            break;
        case SDL_KEYUP:
            if (event.key.keysym.sym == held) return;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT &&
                on_button(box, event.button.x, event.button.y)) {
                box.pressed = true;
                draw(box);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !box.pressed) break;
            if (event.button.windowID == id && on_button(box, event.button.x, event.button.y)) return;
            box.pressed = false;
            draw(box);
            break;
        default: break;
        }
    }
}

void close_box(Box& box) {
    for (Label& line : box.lines)
        if (line.texture) SDL_DestroyTexture(line.texture);
    if (box.ok.texture) SDL_DestroyTexture(box.ok.texture);
    if (box.renderer) SDL_DestroyRenderer(box.renderer);
    if (box.window) SDL_DestroyWindow(box.window);
}

Dialog show_with(TTF_Font* face, const std::string& text, const std::string& caption, SDL_Window* parent) {
    Box box;
    std::vector<std::string> lines = wrapped(face, text, WRAP_WIDTH);
    int text_width = MIN_TEXT_WIDTH;
    for (const std::string& line : lines) text_width = std::max(text_width, width_of(face, line));
    box.line_height = TTF_FontLineSkip(face) + LINE_GAP;
    box.width = text_width + 2 * MARGIN;
    box.height = MARGIN + static_cast<int>(lines.size()) * box.line_height + MARGIN / 2 + BUTTON_HEIGHT + MARGIN;
    box.button = {(box.width - BUTTON_WIDTH) / 2, box.height - MARGIN - BUTTON_HEIGHT, BUTTON_WIDTH, BUTTON_HEIGHT};
    box.window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, box.width,
                                  box.height, SDL_WINDOW_HIDDEN);
    if (box.window) box.renderer = SDL_CreateRenderer(box.window, -1, SDL_RENDERER_SOFTWARE);
    if (!box.renderer) {
        close_box(box);
        return Dialog::NoDisplay;
    }
    for (const std::string& line : lines) box.lines.push_back(label(box.renderer, face, line));
    box.ok = label(box.renderer, face, "OK");
    if (parent) SDL_SetWindowModalFor(box.window, parent);
    SDL_ShowWindow(box.window);
    SDL_RaiseWindow(box.window);
    SDL_SetWindowInputFocus(box.window);
    wait_for_ok(box);
    close_box(box);
    return Dialog::Closed;
}

// Only the desktop's own driver when SDL's video is not up yet: probing
// the others makes their libraries speak up on stderr after the message.
bool open_video() {
    const char* display = std::getenv("DISPLAY");
    const bool choose = !SDL_WasInit(SDL_INIT_VIDEO) && !SDL_GetHint(SDL_HINT_VIDEODRIVER) &&
                        (display || std::getenv("WAYLAND_DISPLAY"));
    if (choose) SDL_SetHint(SDL_HINT_VIDEODRIVER, display ? "x11" : "wayland");
    std::string why;
    const bool open = video_open(&why);
    if (choose) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return open;
}

}  // namespace

Dialog dialog_show(const std::string& text, const std::string& caption, const std::string& font_file,
                   SDL_Window* parent) {
    if (kit_quit_requested() || !open_video()) return Dialog::NoDisplay;
    Dialog shown = Dialog::NoFace;
    if (TTF_Init() == 0) {
        const std::string path = fonts_face_for(text + "OK", font_file);
        if (TTF_Font* face = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), TEXT_PIXELS)) {
            shown = show_with(face, text, caption, parent);
            TTF_CloseFont(face);
        }
        TTF_Quit();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}
