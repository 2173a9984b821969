// SPDX-License-Identifier: GPL-3.0-or-later
// The staged assets against the game: every file it loads is there, every
// model loads, sits where its body is when placed as the game places it,
// is closed with its faces outward, and the reels read the right way round.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/game_state.h"
#include "coins/registry.h"
#include "physics/shapes.h"
#include "platform/kit.h"
#include "platform/mqo.h"
#include "tests/harness.h"

namespace {

using Vec = std::array<double, 3>;

const std::string GAME_DIR = BRASSHOLD_GAME_DIR;

const char* const CABINET_MODELS[] = {
    "model/floor.mqo",   "model/sidewall.mqo", "model/backwall.mqo", "model/nail.mqo",     "model/start.mqo",
    "model/lightON.mqo", "model/lightOFF.mqo", "model/pusher.mqo",   "model/helpwall.mqo", "model/slot.mqo"};

std::string coin_model(int kind) { return COIN_KINDS[kind].model_path; }

std::vector<std::string> all_models() {
    std::vector<std::string> models(std::begin(CABINET_MODELS), std::end(CABINET_MODELS));
    for (int kind = 0; kind < KIND_COUNT; ++kind) models.push_back(coin_model(kind));
    return models;
}

bool is_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

MqoModel load(const std::string& relative) {
    MqoModel model;
    std::string error;
    EXPECT_TRUE(load_mqo(GAME_DIR + "/" + relative, &model, &error)) << relative << ": " << error;
    return model;
}

Vec position(const MqoVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec normalised(const Vec& a) {
    double length = std::sqrt(dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

// Calls f(a, b, c, batch) for every triangle.
template <typename F>
void each_triangle(const MqoModel& model, F f) {
    for (const MqoBatch& batch : model.batches)
        for (size_t i = 0; i + 2 < batch.vertices.size(); i += 3)
            f(position(batch.vertices[i]), position(batch.vertices[i + 1]), position(batch.vertices[i + 2]), batch, i);
}

// A box of the shape catalogue, centred where the body stands: boxes by
// their half extents, Z cylinders by (radius, radius, half length).
struct Box {
    Vec lo, hi;
};

Box body_box(int shape_index, const Vec& centre) {
    btVector3 half;
    btCollisionShape* shape = catalogue_shape(shape_index);
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
        half = static_cast<btBoxShape*>(shape)->getHalfExtentsWithMargin();
    else half = static_cast<btCylinderShape*>(shape)->getHalfExtentsWithMargin();
    return {{centre[0] - half.x(), centre[1] - half.y(), centre[2] - half.z()},
            {centre[0] + half.x(), centre[1] + half.y(), centre[2] + half.z()}};
}

class Assets : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_game_state();
        build_shape_catalogue(game.physics);
    }
    void TearDown() override { release_shapes(game.physics); }

    // The model's bounds, drawn at `at`, against its body's box.
    void expect_on_body(const std::string& path, const Vec& at, int shape, const Vec& body_centre) {
        const double tolerance = 0.05;
        MqoModel model = load(path);
        Box body = body_box(shape, body_centre);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(model.bounds_min[axis] + at[axis], body.lo[axis], tolerance) << path << " axis " << axis;
            EXPECT_NEAR(model.bounds_max[axis] + at[axis], body.hi[axis], tolerance) << path << " axis " << axis;
        }
    }
};

// The game starts in a folder holding the staged assets and every handle
// it keeps is valid: each file it names is there and of its kind. The
// models it loads are the ones the tests below look at.
TEST(AssetsInTheGame, EveryFileTheGameLoadsIsStaged) {
    GameFolder folder;
    start_headless_game();
    std::vector<std::pair<std::string, int>> handles = {{"background image", game.assets.background_image},
                                                        {"pusher", game.assets.pusher_model},
                                                        {"shower sound", game.assets.shower_sound},
                                                        {"floor", game.assets.cabinet_models.floor},
                                                        {"back wall", game.assets.cabinet_models.back_wall},
                                                        {"start board", game.assets.cabinet_models.start_board},
                                                        {"seven sound", game.assets.seven_sound},
                                                        {"attention sound", game.assets.attention_sound}};
    auto add = [&](const char* what, const int* first, int count) {
        for (int i = 0; i < count; ++i) handles.push_back({what + std::string(" ") + std::to_string(i), first[i]});
    };
    add("coin model", game.assets.coin_models, KIND_COUNT);
    add("coin drop sound", game.assets.coin_drop_sounds, 3);
    add("special coin sound", game.assets.special_coin_sounds, 3);
    add("insert sound", game.assets.insert_sounds, 7);
    add("hit sound", game.assets.hit_sounds, 4);
    add("reel", game.assets.slot_models, 3);
    add("help wall", game.assets.wall_models, 2);
    add("side wall", game.assets.cabinet_models.side_walls, 2);
    add("nail", game.assets.cabinet_models.nails, NAIL_COUNT);
    add("lamp on", game.assets.cabinet_models.lamps_on, LAMP_COUNT);
    add("lamp off", game.assets.cabinet_models.lamps_off, LAMP_COUNT);
    for (const auto& [what, handle] : handles) EXPECT_NE(handle, KIT_INVALID) << what;
    EXPECT_EQ(headless().private_fonts.size(), 1u) << "the FAMania font file";

    std::vector<std::string> loaded = headless().mesh_paths, checked = all_models();
    std::sort(loaded.begin(), loaded.end());
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(loaded, checked);
    stop_headless_game();
}

TEST_F(Assets, EveryModelLoadsWithItsTextures) {
    for (const std::string& path : all_models()) {
        MqoModel model = load(path);
        EXPECT_FALSE(model.batches.empty()) << path;
        for (const MqoMaterial& material : model.materials) {
            if (!material.texture.empty()) {
                EXPECT_TRUE(is_file(material.texture)) << path << ": " << material.texture;
            }
        }
    }
}

TEST_F(Assets, CabinetModelsCoverTheirBodies) {
    struct Case {
        const char* path;
        Vec drawn_at;
        int shape;
        Vec body_centre;
    };
    const Case cases[] = {
        {"model/floor.mqo", {0, -10, 0}, FieldBlock, {0, -10, 0}},
        {"model/sidewall.mqo", {-11, 12, -10}, SideWallBlock, {-11, 12, -10}},
        {"model/sidewall.mqo", {11, 12, -10}, SideWallBlock, {11, 12, -10}},
        {"model/backwall.mqo", {0, 14, -12}, BackWallBlock, {0, 14, -12}},
        // The start board is drawn at (0, 8, -7.5), away from its body's centre.
        {"model/start.mqo", {0, 8, -7.5}, StartBoard, {0, 16, -7}},
        {"model/nail.mqo", {-1.3, 8, -9}, NailPin, {-1.3, 8, -9}},
        {"model/pusher.mqo", {0, 2, -10}, PusherBlock, {0, 2, -10}},
        {"model/helpwall.mqo", {-13, 0, 0}, WallBlock, {-13, 0, 0}},
    };
    for (const Case& c : cases) expect_on_body(c.path, c.drawn_at, c.shape, c.body_centre);
}

TEST_F(Assets, CoinModelsMatchTheirShapesAndStayCheap) {
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        expect_on_body(coin_model(kind), {0, 0, 0}, coin_shape_slot(kind), {0, 0, 0});
        size_t triangles = 0;
        for (const MqoBatch& batch : load(coin_model(kind)).batches) triangles += batch.vertices.size() / 3;
        EXPECT_LE(triangles, 300u) << COIN_KINDS[kind].name;
    }
}

// A coin's pictures read the right way round: the +Z face upright for a
// coin standing on its rim facing the player, the -Z face upright for a
// coin lying flat as the starting field lays it (a quarter turn about X
// brings -Z up and +Y towards the player). For the player, world +X is on
// the left, where the picture's left edge (u = 0) must be.
TEST_F(Assets, CoinPicturesReadUprightToThePlayer) {
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        MqoModel model = load(coin_model(kind));
        int faces = 0;
        each_triangle(model, [&](const Vec& a, const Vec& b, const Vec& c, const MqoBatch& batch, size_t first) {
            if (batch.material < 0 || model.materials[batch.material].texture.empty()) return;
            Vec n = normalised(cross(sub(b, a), sub(c, a)));
            double side = n[2] > 0 ? 1 : -1;
            // u and v against x and y across the triangle: fit the plane
            // through its three corners.
            const MqoVertex* v = &batch.vertices[first];
            double x1 = v[1].position[0] - v[0].position[0], y1 = v[1].position[1] - v[0].position[1];
            double x2 = v[2].position[0] - v[0].position[0], y2 = v[2].position[1] - v[0].position[1];
            double det = x1 * y2 - x2 * y1;
            auto gradient = [&](int k) {
                double d1 = v[1].uv[k] - v[0].uv[k], d2 = v[2].uv[k] - v[0].uv[k];
                return std::array<double, 2>{(d1 * y2 - d2 * y1) / det, (x1 * d2 - x2 * d1) / det};
            };
            std::array<double, 2> du = gradient(0), dv = gradient(1);
            EXPECT_LT(du[0], 0) << COIN_KINDS[kind].name << ": the picture's left edge lies towards +x";
            EXPECT_NEAR(du[1], 0, 1e-3) << COIN_KINDS[kind].name;
            EXPECT_NEAR(dv[0], 0, 1e-3) << COIN_KINDS[kind].name;
            EXPECT_LT(dv[1] * side, 0) << COIN_KINDS[kind].name << (side > 0 ? ": +Z" : ": -Z") << " face upside down";
            ++faces;
        });
        EXPECT_GT(faces, 0) << COIN_KINDS[kind].name;
    }
}

// Closed: every edge runs once each way. Outward: the enclosed volume,
// summed over triangles whose fronts face out, is positive.
TEST_F(Assets, EveryModelIsClosedAndFacesOutward) {
    using Key = std::tuple<long, long, long>;
    auto key = [](const Vec& p) {
        return Key(std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4));
    };
    for (const std::string& path : all_models()) {
        MqoModel model = load(path);
        std::map<std::pair<Key, Key>, int> edges;
        double volume = 0;
        each_triangle(model, [&](const Vec& a, const Vec& b, const Vec& c, const MqoBatch&, size_t) {
            volume += dot(a, cross(b, c)) / 6;
            ++edges[{key(a), key(b)}];
            ++edges[{key(b), key(c)}];
            ++edges[{key(c), key(a)}];
        });
        EXPECT_GT(volume, 0) << path;
        int unmatched = 0;
        for (const auto& [edge, count] : edges) {
            auto reverse = edges.find({edge.second, edge.first});
            if (reverse == edges.end() || reverse->second != count) ++unmatched;
        }
        EXPECT_EQ(unmatched, 0) << path;
    }
}

// Turning the reel by k * 45 degrees about x must show symbol k upright and
// unmirrored: its face looks along (0, sin, cos) of k * 45, the picture's
// top runs along (0, cos, -sin), and the picture's left edge lies at +x,
// which the player sees on the left. Cell k of the strip is row k of eight.
TEST_F(Assets, ReelFacesShowTheirSymbolsUprightAndUnmirrored) {
    MqoModel model = load("model/slot.mqo");
    const double step = M_PI / 4;
    int faces_seen[8] = {};
    each_triangle(model, [&](const Vec& a, const Vec& b, const Vec& c, const MqoBatch& batch, size_t first) {
        if (batch.material < 0 || model.materials[batch.material].texture.empty()) return;
        Vec n = normalised(cross(sub(b, a), sub(c, a)));
        int k = static_cast<int>(std::lround(std::atan2(n[1], n[2]) / step) + 8) % 8;
        EXPECT_NEAR(n[0], 0, 1e-4);
        EXPECT_NEAR(n[1], std::sin(k * step), 1e-4);
        EXPECT_NEAR(n[2], std::cos(k * step), 1e-4);
        Vec up = {0, std::cos(k * step), -std::sin(k * step)};
        for (size_t i = first; i < first + 3; ++i) {
            const MqoVertex& v = batch.vertices[i];
            double height = dot(position(v), up);
            EXPECT_NEAR(v.uv[1], height > 0 ? k / 8.0 : (k + 1) / 8.0, 0.002) << "symbol " << k;
            EXPECT_NEAR(v.uv[0], v.position[0] > 0 ? 0.0 : 1.0, 0.002) << "symbol " << k;
        }
        ++faces_seen[k];
    });
    for (int k = 0; k < 8; ++k) EXPECT_GT(faces_seen[k], 0) << "symbol " << k;
}

// A ray against a triangle (Moller-Trumbore); the distance along the ray.
bool hits(const Vec& from, const Vec& dir, const Vec& a, const Vec& b, const Vec& c, double* t) {
    Vec e1 = sub(b, a), e2 = sub(c, a), p = cross(dir, e2);
    double det = dot(e1, p);
    if (std::fabs(det) < 1e-12) return false;
    Vec s = sub(from, a);
    double u = dot(s, p) / det;
    if (u < 0 || u > 1) return false;
    Vec q = cross(s, e1);
    double v = dot(dir, q) / det;
    if (v < 0 || u + v > 1) return false;
    *t = dot(e2, q) / det;
    return *t > 0;
}

// The reels stand behind the back wall; the symbol each shows must be seen
// from the game's camera through the board's window and the start board's
// glass, with nothing opaque of the cabinet in front of it.
TEST_F(Assets, ReelsAreSeenThroughTheCabinetFromTheCamera) {
    struct Placed {
        const char* path;
        Vec at;
    };
    const Placed cabinet[] = {
        {"model/floor.mqo", {0, -10, 0}},      {"model/sidewall.mqo", {-11, 12, -10}},
        {"model/sidewall.mqo", {11, 12, -10}}, {"model/backwall.mqo", {0, 14, -12}},
        {"model/start.mqo", {0, 8, -7.5}},     {"model/pusher.mqo", {0, 2, -10}},
    };
    std::vector<MqoModel> models;
    for (const Placed& part : cabinet) models.push_back(load(part.path));
    const Vec camera = {0, 22.5, 30.5};
    const double face_z = 2.4;  // just inside the drum's front face, 2.5 from its axis
    for (double reel_x : {6.0, 0.0, -6.0}) {
        for (Vec spot : {Vec{0, 0, 0}, Vec{1.8, 0.8, 0}, Vec{-1.8, 0.8, 0}, Vec{1.8, -0.8, 0}, Vec{-1.8, -0.8, 0}}) {
            Vec target = {reel_x + spot[0], 14 + spot[1], -18 + face_z};
            Vec dir = sub(target, camera);
            for (size_t i = 0; i < models.size(); ++i) {
                const Vec at = cabinet[i].at;
                auto place = [&](const Vec& p) { return Vec{p[0] + at[0], p[1] + at[1], p[2] + at[2]}; };
                each_triangle(models[i], [&](const Vec& a, const Vec& b, const Vec& c, const MqoBatch& batch, size_t) {
                    double t;
                    if (!hits(camera, dir, place(a), place(b), place(c), &t) || t >= 1) return;
                    float alpha = batch.material >= 0 ? models[i].materials[batch.material].colour[3] : 1.0f;
                    EXPECT_LT(alpha, 0.5f) << cabinet[i].path << " hides reel x=" << reel_x << " at (" << spot[0]
                                           << ", " << spot[1] << ")";
                });
            }
        }
    }
}

// The lamps sit in the side walls (2 units thick) and must stand out of
// both faces, since one model serves the walls on either side.
TEST_F(Assets, LampsStandOutOfTheWallAndOnlyTheLitOneGlows) {
    for (const char* path : {"model/lightON.mqo", "model/lightOFF.mqo"}) {
        MqoModel lamp = load(path);
        EXPECT_GT(lamp.bounds_max[0], 1.2f) << path;
        EXPECT_LT(lamp.bounds_min[0], -1.2f) << path;
    }
    auto glow = [](const MqoModel& m) {
        float most = 0;
        for (const MqoMaterial& material : m.materials) most = std::max(most, material.emissive);
        return most;
    };
    EXPECT_GE(glow(load("model/lightON.mqo")), 0.5f);
    EXPECT_EQ(glow(load("model/lightOFF.mqo")), 0.0f);
}

}  // namespace
