// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed catalogue of collision shapes every body takes its shape from.
#pragma once

struct PhysicsWorld;
class btCollisionShape;

// Where each shape sits in the catalogue.
enum ShapeIndex {
    FieldBlock = 0,
    CoinNormal = 1,
    PusherBlock = 2,
    SideWallBlock = 3,
    BackWallBlock = 4,
    Ball = 5,
    StartBoard = 6,
    NailPin = 7,
    CoinThick = 8,
    CoinTall = 9,
    CoinLong = 10,
    CoinBig = 11,
    CoinHuge = 12,
    CoinVeryLong = 13,
    WallBlock = 14,
    SHAPE_COUNT = 15
};

void build_shape_catalogue(PhysicsWorld& world);
// From the catalogue of the game's own world.
btCollisionShape* catalogue_shape(int shape);
// Deletes every shape, last first, and empties the catalogue.
void release_shapes(PhysicsWorld& world);
