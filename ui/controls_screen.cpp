// SPDX-License-Identifier: GPL-3.0-or-later
// Index of this file:
// [SECTION] What the screen lists
// [SECTION] Showing and hiding
// [SECTION] Drawing
#include "ui/controls_screen.h"

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/layout.h"
#include "core/input.h"
#include "core/texts.h"
#include "platform/kit.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] What the screen lists
// ---------------------------------------------------------------------------

struct Row {
    TextId control;  // a heading when the row has no action
    TextId action;
};

constexpr TextId HEADING = TextId::Count;

const Row ROWS[] = {
    {TextId::HeadingMouse, HEADING},
    {TextId::ControlMouseMove, TextId::ActionAim},
    {TextId::ControlLeftButton, TextId::ActionDropWhileHeld},
    {TextId::ControlRightButton, TextId::ActionDropOne},
    {TextId::HeadingKeyboard, HEADING},
    {TextId::ControlEnter, TextId::ActionDropWhileHeld},
    {TextId::ControlKeyA, TextId::ActionAutoDrop},
    {TextId::ControlKeyD, TextId::ActionClearField},
    {TextId::ControlKeyPause, TextId::ActionPause},
    {TextId::ControlKeyFullscreen, TextId::ActionFullscreen},
    {TextId::ControlKeyMute, TextId::ActionMute},
    {TextId::ControlKeyVolume, TextId::ActionVolume},
    {TextId::ControlKeyF1, TextId::ActionShowControls},
    {TextId::ControlKeyTab, TextId::ActionShowStats},
    {TextId::ControlKeyLanguage, TextId::ActionLanguage},
    {TextId::ControlKeyF12, TextId::ActionScreenshot},
    {TextId::ControlKeyF9, TextId::ActionClip},
    {TextId::ControlEscape, TextId::ActionSaveAndQuit},
    {TextId::HeadingGamepad, HEADING},
    {TextId::ControlStick, TextId::ActionAim},
    {TextId::ControlPadSouth, TextId::ActionDropWhileHeld},
    {TextId::ControlPadWest, TextId::ActionAutoDrop},
    {TextId::ControlPadBackHeld, TextId::ActionClearField},
    {TextId::ControlPadBackGuide, TextId::ActionShowControls},
    {TextId::ControlPadStart, TextId::ActionPause},
    {TextId::ControlPadRightShoulder, TextId::ActionClip},
};

constexpr int32_t HINT_TICKS = 8 * TICKS_PER_SECOND;

// ---------------------------------------------------------------------------
// [SECTION] Showing and hiding
// ---------------------------------------------------------------------------

bool toggle_asked() {
    return key_state(KEY_F1) == Pressed || pad_button_state(PAD_GUIDE) == Pressed ||
           (pad_button_state(PAD_BACK) == Released && game.input.pad_back_ticks < BACK_HOLD_TICKS);
}

// A key, a mouse button or a controller button that plays. F12 and F9 are
// not: a screenshot or a clip of the screen should show it; nor is L: the screen
// stays to be read in the language it switched to. Start pauses, and the
// screen stays up through the pause.
bool play_input() {
    for (int code = 0; code < 256; ++code)
        if (code != KEY_F1 && code != KEY_F12 && code != KEY_F9 && code != KEY_L && key_state(code) == Pressed)
            return true;
    for (int button : {1, 2, 4})
        if (mouse_button_state(button) == Pressed) return true;
    for (uint32_t button : {PAD_SOUTH, PAD_WEST, PAD_LEFT, PAD_RIGHT})
        if (pad_button_state(button) == Pressed) return true;
    return false;
}

}  // namespace

std::string controls_text(int32_t language) {
    constexpr size_t CONTROL_WIDTH = 18;  // the longest English control and a space
    std::string lines;
    for (const Row& row : ROWS) {
        const std::string control = text_in(row.control, language);
        if (row.action == HEADING) {
            lines += control + "\n";
            continue;
        }
        lines += "  " + control + std::string(control.size() < CONTROL_WIDTH ? CONTROL_WIDTH - control.size() : 1, ' ');
        lines += std::string(text_in(row.action, language)) + "\n";
    }
    return lines;
}

void show_controls_hint() { game.presentation.controls_hint_ticks = HINT_TICKS; }

void update_controls_screen() {
    if (game.presentation.controls_hint_ticks > 0)
        game.presentation.controls_hint_ticks -= frame_timing(game.session.frame_mode).ticks_per_frame;
    if (toggle_asked()) {
        game.presentation.controls_shown = !game.presentation.controls_shown;
        game.presentation.controls_hint_ticks = 0;  // found: the hint has done its work
    } else if (game.presentation.controls_shown && play_input()) {
        game.presentation.controls_shown = 0;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing
// ---------------------------------------------------------------------------

namespace {

// One panel for both window sizes, in the middle of the window. The
// columns leave room for the longest text of either language.
constexpr int MARGIN = 16;
constexpr int CONTROL_COLUMN = 216;
constexpr int ACTION_COLUMN = 232;
constexpr int PANEL_WIDTH = 2 * MARGIN + CONTROL_COLUMN + ACTION_COLUMN;
constexpr int TITLE_HEIGHT = 44;
constexpr int ROW_HEIGHT = 17;  // 28 rows in an 800x600 picture
constexpr int SECTION_GAP = 6;
constexpr int ROW_COUNT = sizeof ROWS / sizeof ROWS[0];
constexpr int HEADING_COUNT = 3;
constexpr int PANEL_HEIGHT =
    MARGIN + TITLE_HEIGHT + ROW_COUNT * ROW_HEIGHT + HEADING_COUNT * SECTION_GAP + SECTION_GAP + ROW_HEIGHT + MARGIN;

constexpr uint32_t BACKGROUND = 0x000000;
constexpr uint32_t BORDER = 0xC8A040;
constexpr uint32_t TITLE = 0xFFFF00;
constexpr uint32_t HEADING_COLOUR = 0x80FFFF;
constexpr uint32_t CONTROL = 0xFFFFFF;
constexpr uint32_t ACTION = 0xD0D0D0;

void draw_panel(int left, int top) {
    int right = left + PANEL_WIDTH, bottom = top + PANEL_HEIGHT;
    kit_fill_box(left, top, right, bottom, BACKGROUND);
    kit_draw_line(left, top, right, top, BORDER, 2);
    kit_draw_line(left, bottom, right, bottom, BORDER, 2);
    kit_draw_line(left, top, left, bottom, BORDER, 2);
    kit_draw_line(right, top, right, bottom, BORDER, 2);
}

void draw_screen() {
    const Layout& picture = current_layout();
    int left = (picture.width - PANEL_WIDTH) / 2, top = (picture.height - PANEL_HEIGHT) / 2;
    draw_panel(left, top);
    int x = left + MARGIN, y = top + MARGIN;
    kit_draw_text(x, y, TITLE, game.assets.announce_font_small, "%s", text(TextId::ControlsTitle));
    y += TITLE_HEIGHT;
    for (const Row& row : ROWS) {
        if (row.action == HEADING) {
            y += SECTION_GAP;
            kit_draw_text(x, y, HEADING_COLOUR, game.assets.hud_font, "%s", text(row.control));
        } else {
            kit_draw_text(x + MARGIN, y, CONTROL, game.assets.hud_font, "%s", text(row.control));
            kit_draw_text(x + CONTROL_COLUMN, y, ACTION, game.assets.hud_font, "%s", text(row.action));
        }
        y += ROW_HEIGHT;
    }
    y += SECTION_GAP;
    kit_draw_text(x, y, HEADING_COLOUR, game.assets.hud_font, "%s", text(TextId::ControlsClose));
}

// At the bottom, in the middle: clear of the HUD's columns and the launcher.
void draw_hint() {
    const char* hint = text(TextId::ControlsHint);
    int x = current_layout().centre.x - kit_text_width(game.assets.hud_font, "%s", hint) / 2;
    kit_draw_text(x, current_layout().height - 20, 0xFFFFFF, game.assets.hud_font, "%s", hint);
}

}  // namespace

void draw_controls_screen() {
    if (game.presentation.controls_shown) draw_screen();
    else if (game.presentation.controls_hint_ticks > 0) draw_hint();
}
