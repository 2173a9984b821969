// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/texts.h"

#include <cstring>

#include "core/game_state.h"

namespace {
struct Entry {
    const char* japanese;
    const char* english;
};

// English words are chosen to take no more room than the Japanese ones
// where they are drawn (tests/window measure both with the game's font).
const Entry TEXTS[] = {
    {"コイン", "COINS"},
    {"のこりスピン", "SPINS LEFT"},
    {"のこりシャワー", "SHOWER LEFT"},
    {"のこりウォール", "WALL LEFT"},
    {"かくとくコイン", "COINS WON"},
    {"いれたコイン", "COINS DROPPED"},
    {"よこおちコイン", "LOST AT SIDES"},
    {"スピンかいすう", "SPINS PLAYED"},
    {"ブラックセブン", "BLACK SEVEN"},
    {"レッドセブン", "RED SEVEN"},
    {"BAR", "BAR"},
    {"ベル", "BELL"},
    {"プラム", "PLUM"},
    {"スイカ", "WATERMELON"},
    {"オレンジ", "ORANGE"},
    {"レモン", "LEMON"},
    {"だいのうえのコイン", "COINS ON FIELD"},

    {"WELCOME!", "WELCOME!"},
    {"%dスピン!", "%d SPINS!"},
    {"シャワー%d!", "SHOWER %d!"},
    {"ウォール!", "HELP WALL!"},
    {"アタリ!", "WIN!"},
    {"%dコイン!", "%d COINS!"},
    {"まえのセーブをよんだ", "PREVIOUS SAVE RESTORED"},
    {"セーブしっぱい", "SAVE FAILED"},
    {"セーブできません", "CANNOT SAVE"},

    {"フォント読込失敗", "Could not load the font"},
    {"remove failure", "Could not remove the font"},
    {"このセーブフォルダ (%s) では べつのゲームが うごいています。",
     "Another game is running on this save folder (%s)."},
    {"セーブできませんでした: %s\nさいごのセーブから あとのプレイは のこりません。",
     "The game could not be saved: %s\nWhat was played since the last save is not kept."},

    {"そうさほうほう", "CONTROLS"},
    {"F1: とじる", "F1: CLOSE"},
    {"F1: そうさほうほう", "F1: CONTROLS"},
    {"マウス", "MOUSE"},
    {"キーボード", "KEYBOARD"},
    {"ゲームパッド", "GAMEPAD"},
    {"うごかす", "MOVE"},
    {"ひだりボタン", "LEFT BUTTON"},
    {"みぎボタン", "RIGHT BUTTON"},
    {"エンター", "ENTER"},
    {"A", "A"},
    {"D", "D"},
    {"F1", "F1"},
    {"F12", "F12"},
    {"ESC", "ESC"},
    {"P / PAUSE", "P / PAUSE"},
    {"F11 / ALT+ENTER", "F11 / ALT+ENTER"},
    {"M", "M"},
    {"- / +", "- / +"},
    {"TAB", "TAB"},
    {"スティック/じゅうじキー", "STICK, D-PAD"},
    {"A / ×", "A / CROSS"},
    {"X / □", "X / SQUARE"},
    {"BACKを1びょう", "BACK FOR 1 SEC"},
    {"BACK / GUIDE", "BACK / GUIDE"},
    {"START", "START"},
    {"ねらう", "AIM"},
    {"コインをいれつづける", "DROP COINS (HOLD)"},
    {"コインを1まいいれる", "DROP ONE COIN"},
    {"じどうでいれる オン/オフ", "AUTO DROP ON/OFF"},
    {"だいのうえのコインをけす", "CLEAR THE FIELD"},
    {"このがめんを ひらく/とじる", "SHOW/HIDE THIS SCREEN"},
    {"スクリーンショット", "SCREENSHOT"},
    {"セーブしておわる", "SAVE AND QUIT"},
    {"ポーズ / つづける", "PAUSE / GO ON"},
    {"フルスクリーン オン/オフ", "FULL SCREEN ON/OFF"},
    {"おと オフ/オン", "SOUND OFF/ON"},
    {"おんりょう さげる/あげる", "VOLUME DOWN/UP"},
    {"とうけいを ひらく/とじる", "SHOW/HIDE STATISTICS"},
    {"とうけい", "STATISTICS"},
    {"TAB: とじる", "TAB: CLOSE"},
    {"セッション", "SESSION"},
    {"ぜんぶ", "ALL TIME"},
    {"よそう", "REELS"},
    {"いれたコイン", "DROPPED"},
    {"かくとくまいすう", "COINS WON"},
    {"かくとくコイン", "VALUE WON"},
    {"よこおちまいすう", "LOST"},
    {"ペイバック", "PAYBACK"},
    {"しゅうし", "NET COINS"},
    {"スピンかいすう", "SPINS"},
    {"シャワーかいすう", "SHOWERS"},
    {"シャワーのコイン", "COINS POURED"},
    {"さいだいしょうきん", "BIGGEST AWARD"},
    {"プレイじかん", "TIME PLAYED"},
    {"コインのざんだか (1ぷんごと)", "COINS IN STOCK, EACH MINUTE"},
    {"%dふん", "%d MIN"},
};
static_assert(sizeof TEXTS / sizeof TEXTS[0] == TEXT_COUNT, "one entry for every text");
}  // namespace

const char* text_in(TextId id, int32_t language) {
    int index = static_cast<int>(id);
    if (index < 0 || index >= TEXT_COUNT) return "";
    return language == English ? TEXTS[index].english : TEXTS[index].japanese;
}

const char* text(TextId id) { return text_in(id, game.language); }

bool language_from_code(const char* code, int32_t* language) {
    if (!code) return false;
    if (std::strcmp(code, "ja") == 0) *language = Japanese;
    else if (std::strcmp(code, "en") == 0) *language = English;
    else return false;
    return true;
}
