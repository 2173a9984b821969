// SPDX-License-Identifier: GPL-3.0-or-later
// Metasequoia (.mqo) text models, read into triangle lists ready to draw.
//
// Axes: the file's x, y, z are taken as the game's world x, y, z in world
// units, unchanged (the game's world is left-handed with +Y up; the camera
// shows world +X on the player's left). Faces in the file are listed
// clockwise seen from their front, as Metasequoia writes them; the loader
// reverses each polygon, so every triangle it returns has its front where
// cross(b - a, c - a) points, and that is also the direction of its flat
// normal. Our asset tools write their faces the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MqoMaterial {
    std::string name;                // as in the file (Shift-JIS names are converted to UTF-8)
    float colour[4] = {1, 1, 1, 1};  // col: r, g, b, a
    float diffuse = 0.8f;            // dif
    float ambient = 0.6f;            // amb
    float emissive = 0.0f;           // emi
    float specular = 0.0f;           // spc
    float power = 5.0f;              // power
    std::string texture;             // tex: path resolved against the model file's folder, or empty
    bool double_sided = false;       // dbls: both sides drawn
};

struct MqoVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

// Triangles of one material, three vertices each.
struct MqoBatch {
    int material = -1;  // index into materials, -1 for faces without M()
    std::vector<MqoVertex> vertices;
};

struct MqoModel {
    std::vector<MqoMaterial> materials;
    std::vector<MqoBatch> batches;
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
};

// Reads a model from memory. base_dir resolves texture paths. On a malformed
// file returns false and says why in *error; never reads past the data.
bool parse_mqo(const char* data, size_t size, const std::string& base_dir, MqoModel* model, std::string* error);

// Reads a model file. False when it cannot be read or parsed.
bool load_mqo(const std::string& path, MqoModel* model, std::string* error);
