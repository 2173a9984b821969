// Winning coins: settlement, awards, announcements and the HUD.
#include <cstdio>
#include <set>
#include <string>

#include "core/random.h"
#include "core/texts.h"
#include "bonus/awards.h"
#include "coins/settlement.h"
#include "ui/hud.h"
#include "tests/machine_fixture.h"

namespace {

// The order counts: the award test expects entry `next_draw % 3`, so a draw of 7 must play the
// second file. The length 3 is written out again in both award tests, so a fourth sound means
// changing those too.
const std::string DROP_SOUNDS[3] = {"sound/se/coin/coin-drop-1.mp3", "sound/se/coin/coin-drop-2.mp3",
                                    "sound/se/coin/coin-drop-3.mp3"};
const std::string SPECIAL_COIN_1 = "sound/se/special_coin1.mp3";
const std::string SPECIAL_COIN_3 = "sound/se/special_coin3.mp3";

// ---------------------------------------------------------------------------
// Awards

using AwardTest = MachineTest;

// Every balance starts above zero and only the difference is checked, so an award that overwrites
// a counter instead of adding to it fails.
TEST_F(AwardTest, EachKindPaysItsOwnWay) {
    struct Case {
        int kind;
        int32_t own_coin, won_total, spin_left, shower_pool, wall_left;
        const char* announcement;  // nullptr: the one before stays
        int frames, style;
        std::vector<std::string> sounds;  // "drop": the coin-drop sound of the one draw
    };
    const std::vector<std::string> drop = {"drop"};
    // The two coin columns differ on purpose: bronze, pink and green put nothing into own_coin,
    // yet each still adds 100 to won_total.
    const Case cases[] = {
        {silver_normal, 1, 1, 0, 0, 0, nullptr, 0, 0, {}},
        {silver_atsu, 3, 3, 0, 0, 0, nullptr, 0, 0, drop},
        {silver_naga, 7, 7, 0, 0, 0, nullptr, 0, 0, drop},
        {silver_long, 15, 15, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_normal, 5, 5, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_atsu, 15, 15, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_naga, 35, 35, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_long, 75, 75, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_verylong, 150, 150, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_deka, 150, 150, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_dodeka, 600, 600, 0, 0, 0, nullptr, 0, 0, drop},
        {bronze, 0, 100, 30, 0, 0, "30スピン!", 60, Flash, {SPECIAL_COIN_3, "drop"}},
        {pink, 0, 100, 0, 10000, 0, "シャワー10000!", 300, Rainbow, {SPECIAL_COIN_1, "drop"}},
        {green, 0, 100, 0, 0, 3600, "ウォール!", 300, Rainbow, {SPECIAL_COIN_1, "drop"}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(COIN_KINDS[c.kind].name);
        game.own_coin = 1000;
        game.counts.won_total = 2000;
        game.spin_left = 3;
        game.shower_pool = 4000;
        game.wall_left = 50;
        // A marker with a time none of the awards uses: after a kind without an announcement, both
        // the text and the 7 must still be there.
        post_announcement(7, 0, "before");
        headless().sounds_played.clear();
        // Several draws in, so each kind meets another value of the source.
        for (int i = 0; i < c.kind; ++i) random_u32();

        // The order of these four lines matters. The position is saved, one draw is made to learn
        // what the award will draw, the position after it is noted, and the source is put back so
        // that award_won_coin meets the same draw.
        RandomPosition before;
        uint32_t next_draw = random_u32();
        RandomPosition after_one_draw;
        before.restore();

        award_won_coin(c.kind);
        EXPECT_EQ(game.own_coin - 1000, c.own_coin);
        EXPECT_EQ(game.counts.won_total - 2000, c.won_total);
        EXPECT_EQ(game.spin_left - 3, c.spin_left);
        EXPECT_EQ(game.shower_pool - 4000, c.shower_pool);
        EXPECT_EQ(game.wall_left - 50, c.wall_left);
        // The shower bonus goes into shower_pool alone; the HUD shows the sum of both pools, so a
        // bonus paid into the wrong one would not be noticed there.
        EXPECT_EQ(game.shower_special_pool, 0);
        if (c.announcement) {
            EXPECT_STREQ(game.announce_text, c.announcement);
            EXPECT_EQ(game.announce_frames, c.frames);
            EXPECT_EQ(game.announce_style, c.style);
        } else {
            EXPECT_STREQ(game.announce_text, "before");
            EXPECT_EQ(game.announce_frames, 7);
        }
        std::vector<std::string> sounds = c.sounds;
        bool draws = !sounds.empty() && sounds.back() == "drop";
        // The coin-drop sound comes last in each list that has one, so only the last entry is
        // replaced. With a draw of 5 the index is 2 and bronze expects special_coin3 followed by
        // coin-drop-3.
        if (draws) sounds.back() = DROP_SOUNDS[next_draw % 3];
        EXPECT_EQ(headless().sounds_played, sounds);
        // An award with a drop sound uses exactly one draw and silver_normal none. An extra draw
        // would shift every random result that follows.
        EXPECT_TRUE(RandomPosition() == (draws ? after_one_draw : before));
    }
}

// The set drops repeats, so this checks that all three files turn up within 30 awards and that
// nothing else is played, not the order they come in.
TEST_F(AwardTest, EveryCoinDropSoundIsPlayedInTurn) {
    start();
    std::set<std::string> heard;
    for (int i = 0; i < 30; ++i) award_won_coin(gold_normal);
    for (const std::string& sound : headless().sounds_played) heard.insert(sound);
    EXPECT_EQ(heard, std::set<std::string>(DROP_SOUNDS, DROP_SOUNDS + 3));
}

// ---------------------------------------------------------------------------
// Announcements

using AnnouncementTest = MachineTest;

// One frame of the announcement: its update, then its drawing.
DrawnText announcement_drawn() {
    // Each call uses up one frame of the effect's time, so calling it twice in a test looks at two
    // successive frames.
    update_announcement();
    std::vector<DrawnText> texts = texts_of(frame_of(draw_announcement));
    // An ASSERT cannot be used in a function that returns a value, so an empty list is reported
    // here and a default DrawnText returned instead of reading past the end.
    EXPECT_EQ(texts.size(), 1u);
    return texts.empty() ? DrawnText{} : texts[0];
}

TEST_F(AnnouncementTest, ColourFollowsTheFrameCount) {
    struct Case {
        int style;
        uint32_t frame_count;
        uint32_t colour;
    };
    // Flash steps through 3 colours, 3 frames each, and Rainbow through 7, 15 frames each. For
    // 4294967295, Flash gives 1431655765 % 3 = 1 and Rainbow 286331153 % 7 = 3; a signed count
    // would be -1 and land on white. Styles 0 and 3 stay white at frame 15, where both effects
    // would be coloured.
    const Case cases[] = {
        {Flash, 0, 0xFFFFFF},      {Flash, 2, 0xFFFFFF},       {Flash, 3, 0xFF8080},
        {Flash, 6, 0x80FF80},      {Flash, 9, 0xFFFFFF},       {Flash, 4294967295u, 0xFF8080},
        {Rainbow, 0, 0xFFFFFF},    {Rainbow, 14, 0xFFFFFF},    {Rainbow, 15, 0xFF0000},
        {Rainbow, 30, 0x00FF00},   {Rainbow, 45, 0x0000FF},    {Rainbow, 60, 0xFFFF00},
        {Rainbow, 75, 0xFF00FF},   {Rainbow, 90, 0x00FFFF},    {Rainbow, 105, 0xFFFFFF},
        {Rainbow, 4294967295u, 0x0000FF},
        {0, 15, 0xFFFFFF},         {3, 15, 0xFFFFFF},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", frame " << c.frame_count);
        game.frame_count = c.frame_count;
        // A new post takes the colour the frame count gives, not the first one.
        post_announcement(600, c.style, "NEW");
        EXPECT_EQ(announcement_drawn().colour, c.colour);
    }
}

TEST_F(AnnouncementTest, EffectLastsOneTickCountInEveryModeThenStaysWhite) {
    struct Case {
        int mode;
        int ticks;
        int frames_of_effect;
    };
    // The posted time is in ticks and a frame takes 2 of them in Normal, 4 in Lite and 1 in
    // HighSpec, so 60 ticks last 30, 15 and 60 frames.
    const Case cases[] = {{Normal, 60, 30}, {Lite, 60, 15}, {HighSpec, 60, 60},
                          {Normal, 600, 300}, {Lite, 600, 150}, {HighSpec, 600, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.ticks << " ticks");
        start(c.mode);
        post_announcement(c.ticks, Flash, "アタリ!");
        // The count stays at 3 through the loop, since nothing here advances it. Flash has white
        // frames of its own, and a moving count would end the loop at the first of them.
        game.frame_count = 3;  // a coloured Flash entry
        int coloured = 0;
        // The bound lies above the longest effect of 600 frames, so an effect that never ends
        // fails the count below instead of hanging the test.
        for (int frame = 0; frame < 700; ++frame) {
            DrawnText drawn = announcement_drawn();
            ASSERT_EQ(drawn.text, "アタリ!");
            if (drawn.colour == 0xFFFFFFu) break;
            ++coloured;
        }
        EXPECT_EQ(coloured, c.frames_of_effect);
        EXPECT_EQ(game.announce_frames, 0);
        // One more frame after the end: the time left must stop at 0 and not run on below it.
        announcement_drawn();
        EXPECT_EQ(game.announce_frames, 0);
    }
}

// The x is half the window less half the text width, both in whole pixels. "30スピン!" in the small
// window is 3 * 15 + 3 * 30 = 135 wide, half of that is 67, so it starts at 333. An empty text is
// still drawn, as one item at the very centre.
TEST_F(AnnouncementTest, CentredAtTheTopOfEitherWindow) {
    struct Case {
        int small_window;
        const char* text;
        int x, y;
    };
    // Headless text is 15 or 18 pixels per ASCII byte and 30 or 36 per kana.
    const Case cases[] = {
        {1, "WELCOME!", 400 - 60, 2}, {1, "ABC", 400 - 22, 2}, {1, "30スピン!", 400 - 67, 2},
        {0, "WELCOME!", 512 - 72, 3}, {0, "30スピン!", 512 - 81, 3}, {1, "", 400, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start(Normal, c.small_window);
        // With a time of 0 the effect is over at once, which is why white is expected below even
        // for Rainbow.
        post_announcement(0, Rainbow, "%s", c.text);
        DrawnText drawn = announcement_drawn();
        EXPECT_EQ(drawn.text, c.text);
        EXPECT_EQ(drawn.x, c.x);
        EXPECT_EQ(drawn.y, c.y);
        EXPECT_EQ(drawn.font, c.small_window ? game.announce_font_small : game.announce_font_large);
        EXPECT_EQ(drawn.colour, 0xFFFFFFu);
    }
}

TEST_F(AnnouncementTest, PercentSignsAreShownAsTheyAre) {
    start(Normal, 1);
    // The posted text is formatted once, here. Using the stored text as a format again, to measure
    // or draw it, would look for arguments that do not exist.
    post_announcement(0, Flash, "%s", "100%d%s");
    DrawnText drawn = announcement_drawn();
    EXPECT_EQ(drawn.text, "100%d%s");
    EXPECT_EQ(drawn.x, 400 - 52);  // 7 characters of 15 pixels
}

// The text keeps at most 31 bytes, and a character that would be cut in the middle is dropped
// whole, so what remains is valid UTF-8.
TEST_F(AnnouncementTest, TextNeverOutgrowsItsBuffer) {
    start();
    struct Case {
        std::string posted;
        std::string kept;
    };
    const std::string kana(u8"ア");
    std::string ten_kana;
    for (int i = 0; i < 10; ++i) ten_kana += kana;
    // A kana takes 3 bytes, so ten take 30. "AB" plus ten is 32 bytes: the last kana does not fit,
    // and nine of them, 27 bytes, are kept. With "A" in front the total is exactly 31 and nothing
    // is lost.
    const Case cases[] = {
        {std::string(40, 'A'), std::string(31, 'A')},
        {std::string(31, 'B'), std::string(31, 'B')},
        {"AB" + ten_kana, "AB" + ten_kana.substr(0, 27)},    // a kana cut after 2 of 3 bytes
        {"ABC" + ten_kana, "ABC" + ten_kana.substr(0, 27)},  // cut after 1 of 3 bytes
        {"A" + ten_kana, "A" + ten_kana},                    // exactly 31 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        post_announcement(60, Rainbow, "%s", c.posted.c_str());
        EXPECT_EQ(std::string(game.announce_text), c.kept);
        // Cutting the text must not touch the rest of the post: time and style are stored as
        // given.
        EXPECT_EQ(game.announce_frames, 60);
        EXPECT_EQ(game.announce_style, Rainbow);
    }
    // An oversized format with arguments.
    post_announcement(5, Flash, "%d%d%d%d%d%d%d%d%d%d", 1234567, 1234567, 1234567, 1234567, 1234567,
                      1234567, 1234567, 1234567, 1234567, 1234567);
    // Ten numbers of 7 digits make 70 characters; the 31 kept are four whole numbers and the first
    // three digits of the fifth.
    EXPECT_EQ(std::string(game.announce_text), "1234567123456712345671234567123");
    EXPECT_EQ(game.announce_frames, 5);
    EXPECT_EQ(game.announce_style, Flash);
}

// ---------------------------------------------------------------------------
// Settlement

using SettlementTest = MachineTest;

// What a frame does after the physics step: settle, then credit the wins.
void settle_and_credit() {
    // The order is fixed: settle_coins queues the fallen kinds in game.won_kinds, and
    // award_won_coins pays that queue and empties it. Spins from the gate are added by the first
    // call already.
    settle_coins();
    award_won_coins();
}

TEST_F(SettlementTest, SpinGateAndFallBoundaries) {
    struct Case {
        const char* name;
        int kind;
        float x, y, z;
        int32_t spins, own_coin, side_total;
        bool removed;
    };
    // The rows sit on either side of each limit. The gate takes x from -1.3 to 1.3, y below 8 and
    // z up to -7; a coin leaves the field below y = -5, won if x is within 12 either way and lost
    // to the side otherwise. A lost coin adds to side_total the amount it would have added to
    // won_total.
    const Case cases[] = {
        {"gate edge", silver_normal, 1.3f, 7.99f, -7.0f, 1, 0, 0, false},
        {"gate other edge", silver_normal, -1.3f, 7.0f, -9.0f, 1, 0, 0, false},
        {"beside the gate", silver_normal, 1.31f, 7.0f, -9.0f, 0, 0, 0, false},
        {"in front of the board", silver_normal, 0.5f, 7.0f, -6.99f, 0, 0, 0, false},
        {"at gate height", silver_normal, 0.0f, 8.0f, -9.0f, 0, 0, 0, false},
        {"settle height", silver_normal, 0.0f, -5.0f, 0.0f, 0, 0, 0, false},
        {"below settle height, gate tested first", silver_normal, 0.0f, -5.01f, -9.0f, 1, 1, 0, true},
        {"front edge", gold_long, 12.0f, -6.0f, 5.0f, 0, 75, 0, true},
        {"other front edge", gold_long, -12.0f, -6.0f, 5.0f, 0, 75, 0, true},
        {"over the side", silver_normal, 12.01f, -6.0f, 0.0f, 0, 0, 1, true},
        {"over the other side", gold_dodeka, -12.01f, -6.0f, 0.0f, 0, 0, 600, true},
        {"pink over the side", pink, 20.0f, -30.0f, 0.0f, 0, 0, 100, true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.spin_left = 0;
        game.own_coin = 0;
        game.counts.side_total = 0;
        post_announcement(0, 0, "before");
        headless().sounds_played.clear();
        place_coin(c.kind, c.x, c.y, c.z);
        settle_and_credit();
        // No row wins a bronze coin, whose bonus is also spins, so whatever is counted here came
        // from the gate.
        EXPECT_EQ(game.spin_left, c.spins);
        EXPECT_EQ(game.own_coin, c.own_coin);
        EXPECT_EQ(game.counts.side_total, c.side_total);
        // There is one coin per case, so an empty registry means that this coin was removed.
        EXPECT_EQ(game.coin_first == nullptr, c.removed);
        if (game.coin_first) {
            // The one gate test is used up as soon as the coin is seen below 8, hit or miss: at
            // 7.99 the flag is cleared, at exactly 8 it is still set.
            EXPECT_EQ(game.coin_first->spin_check_pending, c.y >= 8.0f);
            // A coin left behind would be settled again in the next case and would keep coin_first
            // from becoming null.
            remove_coin(game.coin_first);
        }
        if (c.side_total) {  // a lost coin: no bonus, no word, no sound
            EXPECT_EQ(game.shower_pool, 0);
            EXPECT_STREQ(game.announce_text, "before");
            EXPECT_TRUE(headless().sounds_played.empty());
        }
    }
}

TEST_F(SettlementTest, TheGateIsTestedOnceInACoinsLife) {
    start();
    // This coin is already below 8 but just beside the gate, so the first settling uses up its
    // test; the other starts above and keeps its own.
    Coin* missed = place_coin(silver_normal, 1.31f, 7.9f, -9.0f);
    Coin* high = place_coin(silver_normal, 0.0f, 9.0f, -9.0f);
    settle_coins();
    EXPECT_EQ(game.spin_left, 0);
    move_coin(missed, 0.0f, 9.0f, -9.0f);  // bounced back up...
    settle_coins();
    move_coin(missed, 0.0f, 7.0f, -9.0f);  // ...and down through the gap
    move_coin(high, 0.5f, 7.0f, -9.0f);
    settle_coins();
    // Both coins are now inside the gate, yet only the one that still had its test gives a spin.
    EXPECT_EQ(game.spin_left, 1);
    move_coin(high, 0.5f, 6.0f, -9.0f);
    settle_coins();
    EXPECT_EQ(game.spin_left, 1);
}

TEST_F(SettlementTest, CoinsAreSettledOldestFirstAndTheRestKeepTheirOrder) {
    start();
    // The coins that stay are placed before, between and after the two that fall, so removing a
    // coin must leave the links around it intact.
    Coin* stays_1 = place_coin(gold_normal, -5, 1, 0);
    place_coin(bronze, 0, -6, 4);
    Coin* stays_2 = place_coin(gold_normal, 5, 1, 0);
    place_coin(pink, 2, -6, 4);
    Coin* stays_3 = place_coin(gold_normal, 5, 3, 0);
    settle_coins();
    EXPECT_EQ(registry_walk(), std::vector<const Coin*>({stays_1, stays_2, stays_3}));
    // Settlement only reports the wins, in the order the coins fell.
    EXPECT_EQ(game.won_kinds, std::vector<int32_t>({bronze, pink}));
    // The bronze coin fell well in front of the gate and its 30 spins are a bonus, so nothing is
    // added until the wins are credited.
    EXPECT_EQ(game.spin_left, 0);
    award_won_coins();
    EXPECT_TRUE(game.won_kinds.empty());
    EXPECT_EQ(game.spin_left, 30);
    EXPECT_EQ(game.shower_pool, 10000);
    EXPECT_EQ(game.counts.won_total, 200);
    // Both were paid; only the later one's announcement is left on screen.
    EXPECT_STREQ(game.announce_text, "シャワー10000!");
    EXPECT_EQ(game.announce_style, Rainbow);
}

// ---------------------------------------------------------------------------
// HUD

using HudTest = MachineTest;

TEST_F(HudTest, EveryCounterInItsPlaceInBothWindows) {
    struct Line {
        const char* label;
        const char* value;
        uint32_t colour;
        int small_x, small_y, large_x, large_y;
    };
    // The rows are in drawing order, which the comparison checks too. Values are padded on the
    // left to nine characters, minus sign included; a longer one such as 1234567890 is shown in
    // full, not cut.
    const Line lines[] = {
        {"コイン", "1234567890", 0xFFFF00, 600, 30, 830, 30},
        {"のこりスピン", "        7", 0xFFFFFF, 600, 70, 830, 70},
        {"のこりシャワー", "   300000", 0xFFFFFF, 600, 110, 830, 110},
        {"のこりウォール", "        2", 0xFFFFFF, 600, 150, 830, 150},
        {"かくとくコイン", "       55", 0xFFFFFF, 30, 30, 830, 230},
        {"いれたコイン", "       66", 0xFFFFFF, 30, 70, 830, 270},
        {"よこおちコイン", "       77", 0xFFFFFF, 30, 110, 830, 310},
        {"スピンかいすう", "       88", 0xFFFFFF, 600, 210, 830, 390},
        {"ブラックセブン", "        1", 0x808080, 600, 250, 830, 430},
        {"レッドセブン", "        2", 0xFF8080, 600, 290, 830, 470},
        {"BAR", "        3", 0xFFFFFF, 600, 330, 830, 510},
        {"ベル", "        4", 0xFFD020, 600, 370, 830, 550},
        {"プラム", "        5", 0x8080FF, 600, 410, 830, 590},
        {"スイカ", "        6", 0x80FF80, 600, 450, 830, 630},
        {"オレンジ", "        7", 0xFFB080, 600, 490, 830, 670},
        {"レモン", "  -123456", 0xFFFF00, 600, 530, 830, 710},
        {"だいのうえのコイン", "        3", 0xFFFFFF, 30, 520, 30, 690},
    };
    for (int small : {1, 0}) {
        SCOPED_TRACE(small ? "800x600" : "1024x768");
        start(Normal, small);
        game.own_coin = 1234567890;
        game.spin_left = 7;
        // The two shower pools are shown as one number: 290000 + 10000 gives the 300000 in the
        // table.
        game.shower_pool = 290000;
        game.shower_special_pool = 10000;
        game.wall_left = 61;
        // Filled by position: coins inserted, lost to the side, won, then spins. The screen shows
        // them in another order, so the values all differ and a mix-up is noticed.
        game.counts = {66, 77, 55, 88, {1, 2, 3, 4, 5, 6, 7, -123456}};
        // Rounded to one decimal this reads 30.0, and it is above Normal's limit for the cyan
        // colour.
        game.fps = 29.96;
        for (int i = 0; i < 3; ++i) place_coin(silver_normal, 3.0f * i, 1, 0);

        std::vector<DrawnText> expected;
        for (const Line& line : lines) {
            int x = small ? line.small_x : line.large_x;
            int y = small ? line.small_y : line.large_y;
            expected.push_back({line.label, x, y, line.colour, game.hud_font});
            expected.push_back({line.value, x, y + 20, line.colour, game.hud_font});
        }
        expected.push_back({"FPS: 30.0", 30, small ? 560 : 730, 0x00FFFF, game.hud_font});
        EXPECT_EQ(texts_of(frame_of(draw_hud)), expected);
    }
}

// The English HUD is the Japanese one with other words: every text, colour
// and place the same but the labels, which come from the English column.
TEST_F(HudTest, InEnglishEveryLineStandsWhereTheJapaneseOneDoes) {
    for (int small : {1, 0}) {
        SCOPED_TRACE(small ? "800x600" : "1024x768");
        start(Normal, small);
        game.own_coin = 12345;
        game.counts = {1, 2, 3, 4, {5, 6, 7, 8, 9, 10, 11, 12}};
        game.language = Japanese;
        std::vector<DrawnText> japanese = texts_of(frame_of(draw_hud));
        game.language = English;
        std::vector<DrawnText> english = texts_of(frame_of(draw_hud));
        ASSERT_EQ(english.size(), japanese.size());
        // Counts the labels passed so far. It is added to HudCoins, so the label ids must follow
        // one another in TextId in the order the HUD draws them.
        int label = 0;
        for (size_t i = 0; i < english.size(); ++i) {
            // Starting from the Japanese text means that position, colour and font, and the values
            // too, must match exactly; only a label's words are replaced.
            DrawnText expected = japanese[i];
            // Labels and values alternate, the frame rate closes the list.
            if (i % 2 == 0 && i + 1 < english.size())
                expected.text = text_in(static_cast<TextId>(static_cast<int>(TextId::HudCoins) + label++), English);
            EXPECT_EQ(english[i], expected) << i;
        }
        // There are 35 texts: 17 pairs and the frame rate. The last index, 34, is even but is left
        // out by the size check, which leaves 17 labels.
        EXPECT_EQ(label, 17);
    }
}

// The announcements the game posts, in English: the same numbers, the
// same times and styles.
TEST_F(AwardTest, AnnouncementsInEnglish) {
    start();
    // Set before the awards, because the words are chosen when an announcement is posted; a later
    // change would not alter announce_text.
    game.language = English;
    award_won_coin(bronze);
    EXPECT_STREQ(game.announce_text, "30 SPINS!");
    award_won_coin(pink);
    EXPECT_STREQ(game.announce_text, "SHOWER 10000!");
    EXPECT_EQ(game.announce_frames, 300);
    award_won_coin(green);
    EXPECT_STREQ(game.announce_text, "HELP WALL!");
}

std::string hud_value_below(const char* label) {
    // Relies on each value being drawn right after its label. A label that is not found comes back
    // in a text no value can equal, so the failure shows which one was missing.
    std::vector<DrawnText> texts = texts_of(frame_of(draw_hud));
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        if (texts[i].text == label) return texts[i + 1].text;
    return "(no " + std::string(label) + ")";
}

TEST_F(HudTest, WallTimeIsShownInWholeSecondsRoundedUp) {
    start();
    EXPECT_EQ(hud_value_below("だいのうえのコイン"), "        0");
    // A second is 60 ticks and one that has begun counts in full: 60 ticks still show 1, 61 show
    // 2, and 0 appears only when no time is left.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "        0"}, {1, "        1"}, {60, "        1"}, {61, "        2"}, {3600, "       60"}};
    for (const auto& [ticks, shown] : cases) {
        game.wall_left = ticks;
        EXPECT_EQ(hud_value_below("のこりウォール"), shown) << ticks << " ticks";
    }
}

TEST_F(HudTest, FrameRateColourByMode) {
    struct Case {
        int mode;
        double fps;
        uint32_t colour;  // 0: not drawn
    };
    // Each limit belongs to the better colour: Normal turns yellow below 25 and red below 15, Lite
    // below 10 and 5, HighSpec below 50 and 30. Mode 3 is none of these and draws no frame rate.
    const Case cases[] = {
        {Normal, 25.0, 0x00FFFF},   {Normal, 24.9, 0xFFFF00},   {Normal, 15.0, 0xFFFF00},
        {Normal, 14.9, 0xFF0000},   {Lite, 10.0, 0x00FFFF},     {Lite, 9.9, 0xFFFF00},
        {Lite, 5.0, 0xFFFF00},      {Lite, 4.9, 0xFF0000},      {HighSpec, 50.0, 0x00FFFF},
        {HighSpec, 49.9, 0xFFFF00}, {HighSpec, 30.0, 0xFFFF00}, {HighSpec, 29.9, 0xFF0000},
        {3, 60.0, 0},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.fps << " fps");
        // Only the mode changes between cases; the window stays as start() made it, so the line is
        // expected at y = 730 throughout.
        game.frame_mode = c.mode;
        game.fps = c.fps;
        std::vector<DrawnText> texts = texts_of(frame_of(draw_hud));
        // The 34 texts are the 17 label and value pairs. It has to be an ASSERT, since without the
        // frame rate line back() below would be the last counter's value.
        ASSERT_EQ(texts.size(), c.colour ? 35u : 34u);
        if (c.colour) {
            char expected[32];
            // The width of 4 pads a rate below 10 with a space, so 9.9 is expected as "FPS:  9.9"
            // with two spaces.
            std::snprintf(expected, sizeof expected, "FPS: %4.1f", c.fps);
            EXPECT_EQ(texts.back(), (DrawnText{expected, 30, 730, c.colour, game.hud_font}));
        }
    }
}

}  // namespace
