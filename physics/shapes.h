// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed catalogue of collision shapes every body takes its shape from.
#pragma once

struct PhysicsWorld;
class btCollisionShape;

enum ShapeSlot {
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
    SHAPE_SLOT_COUNT = 15
};

void build_shape_catalogue(PhysicsWorld& world);
// From the catalogue of the game's own world.
btCollisionShape* catalogue_shape(int slot);
// The catalogue slot of a coin kind; a kind outside 0..13 maps to CoinNormal.
int coin_shape_slot(int kind);
// Deletes every shape, last first, and empties the catalogue.
void release_shapes(PhysicsWorld& world);
