// SPDX-License-Identifier: GPL-3.0-or-later
// A game started on the headless backend in a folder of its own, with
// stand-in files for the coin, cabinet and pusher models and the coin
// sounds, so that their handles are real and what the game drew or played
// shows up in the headless record. Every start is a new game with an empty
// field.
#pragma once

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "coins/registry.h"
#include "physics/bodies.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "tests/harness.h"

// The world's bodies, and what a frame drew.
inline btCollisionObjectArray& world_objects() { return game.physics.dynamics_world->getCollisionObjectArray(); }

inline const btCollisionObject* body_at(float x, float y, float z) {
    btCollisionObjectArray& objects = world_objects();
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i]->getWorldTransform().getOrigin() == btVector3(x, y, z)) return objects[i];
    return nullptr;
}

inline KitVector translation_of(const KitDrawItem& item) {
    return {item.matrix.m[3][0], item.matrix.m[3][1], item.matrix.m[3][2]};
}

inline std::vector<KitDrawItem> models_of(const KitFrame& frame) {
    std::vector<KitDrawItem> models;
    for (const KitDrawItem& item : frame.items)
        if (item.kind == KitDrawKind::Model) models.push_back(item);
    return models;
}

inline void write_stand_in(const std::string& path, const char* content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline const char* const TRIANGLE_MQO =
    "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n"
    "Object \"stand_in\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
    "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n";

class MachineTest : public ::testing::Test {
  protected:
    // Starts a new game, ending the one before if there is one.
    void start(int frame_mode = Normal, int small_window = 0) {
        if (started_) stop_headless_game();
        std::filesystem::remove_all("savedata");
        for (const CoinKind& kind : COIN_KINDS) write_stand_in(kind.model_path, TRIANGLE_MQO);
        for (const char* model : {"floor", "sidewall", "backwall", "nail", "start", "lightON", "lightOFF", "pusher"})
            write_stand_in(std::string("model/") + model + ".mqo", TRIANGLE_MQO);
        for (int i = 1; i <= 3; ++i) {
            write_stand_in("sound/se/coin/coin-drop-" + std::to_string(i) + ".mp3", "");
            write_stand_in("sound/se/special_coin" + std::to_string(i) + ".mp3", "");
        }
        start_headless_game(frame_mode, small_window);
        started_ = true;
        remove_all_coins();
        headless().sounds_played.clear();
    }

    void TearDown() override {
        if (started_) stop_headless_game();
    }

    GameFolder folder_{false};
    bool started_ = false;
};

// Where the random source stands: to peek at the next draw and to tell
// whether a step drew at all.
struct RandomPosition {
    uint32_t state[624];
    int32_t index;
    RandomPosition() {
        std::memcpy(state, game.session.mt_state, sizeof state);
        index = game.session.mt_index;
    }
    void restore() const {
        std::memcpy(game.session.mt_state, state, sizeof state);
        game.session.mt_index = index;
    }
    bool operator==(const RandomPosition& other) const {
        return index == other.index && std::memcmp(state, other.state, sizeof state) == 0;
    }
};

inline Coin* place_coin(int kind, float x, float y, float z, CoinRotation rotation = {0.0f, 0.0f, 0.0f, 1.0f}) {
    return add_coin(kind, {x, y, z}, rotation, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
}

// A quarter turn about X: the coin lies flat.
constexpr CoinRotation FLAT = {0.70710677f, 0.0f, 0.0f, 0.70710677f};

inline btVector3 coin_origin(const Coin* coin) { return body_pose(coin->body).getOrigin(); }

inline void move_coin(Coin* coin, float x, float y, float z) {
    btTransform pose = body_pose(coin->body);
    pose.setOrigin(btVector3(x, y, z));
    coin->body->getMotionState()->setWorldTransform(pose);
}

inline std::vector<const Coin*> registry_walk() {
    std::vector<const Coin*> coins;
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) coins.push_back(coin);
    return coins;
}

// Everything one drawing step put on the screen.
inline KitFrame frame_of(const std::function<void()>& draw) {
    kit_clear_screen();
    draw();
    kit_flip();
    return headless().last_frame;
}

struct DrawnText {
    std::string text;
    int x, y;
    uint32_t colour;
    int font;
    bool operator==(const DrawnText& other) const {
        return text == other.text && x == other.x && y == other.y && colour == other.colour && font == other.font;
    }
};

inline void PrintTo(const DrawnText& t, std::ostream* out) {
    *out << "\"" << t.text << "\" at (" << t.x << ", " << t.y << ") colour 0x" << std::hex << t.colour << std::dec
         << " font " << t.font;
}

inline std::vector<DrawnText> texts_of(const KitFrame& frame) {
    std::vector<DrawnText> texts;
    for (const KitDrawItem& item : frame.items)
        if (item.kind == KitDrawKind::Text)
            texts.push_back({frame.text_of(item), item.x1, item.y1, item.colour, item.handle});
    return texts;
}
