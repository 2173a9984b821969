// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/shapes.h"

#include <btBulletDynamicsCommon.h>

#include "core/game_state.h"

// Fills, serves and frees the list of collision shapes that bodies share by pointer. The order of
// the pushes must match ShapeIndex, since a shape is found by its position alone. Building
// appends, so the catalogue must be empty beforehand, and releasing must wait until no body uses a
// shape.
void build_shape_catalogue(PhysicsWorld& world) {
    std::vector<btCollisionShape*>& shapes = world.shape_catalogue;
    // Bullet takes half extents: this box measures 24 by 20 by 24.
    shapes.push_back(new btBoxShape(btVector3(12, 10, 12)));        // FieldBlock
    // The axis runs along z: radius 1, and a half thickness of 0.2 gives a coin 0.4 thick.
    shapes.push_back(new btCylinderShapeZ(btVector3(1, 1, 0.2f)));  // CoinNormal
    shapes.push_back(new btBoxShape(btVector3(10, 2, 10)));         // PusherBlock
    shapes.push_back(new btBoxShape(btVector3(1, 12, 10)));         // SideWallBlock
    shapes.push_back(new btBoxShape(btVector3(10, 10, 2)));         // BackWallBlock
    // No body is a ball; it keeps its place so the later indices hold.
    shapes.push_back(new btSphereShape(2));                                 // Ball
    shapes.push_back(new btBoxShape(btVector3(10, 8, 0.5f)));               // StartBoard
    shapes.push_back(new btCylinderShapeZ(btVector3(0.25f, 0.25f, 1.5f)));  // NailPin
    shapes.push_back(new btCylinderShapeZ(btVector3(1, 1, 0.4f)));          // CoinThick
    shapes.push_back(new btCylinderShapeZ(btVector3(1, 1, 0.8f)));          // CoinTall
    shapes.push_back(new btCylinderShapeZ(btVector3(1, 1, 1.6f)));          // CoinLong
    shapes.push_back(new btCylinderShapeZ(btVector3(2, 2, 0.4f)));          // CoinBig
    shapes.push_back(new btCylinderShapeZ(btVector3(3, 3, 0.6f)));          // CoinHuge
    shapes.push_back(new btCylinderShapeZ(btVector3(1, 1, 3.2f)));          // CoinVeryLong
    shapes.push_back(new btBoxShape(btVector3(1, 4, 12)));                  // WallBlock
}

// The index is not checked: it must be from 0 to SHAPE_COUNT - 1, with the catalogue built.
btCollisionShape* catalogue_shape(int shape) { return game.physics.shape_catalogue[shape]; }

void release_shapes(PhysicsWorld& world) {
    std::vector<btCollisionShape*>& shapes = world.shape_catalogue;
    for (int i = static_cast<int>(shapes.size()) - 1; i >= 0; --i) {
        btCollisionShape* shape = shapes[i];
        shapes[i] = nullptr;
        delete shape;
    }
    // Swapping with an empty vector gives back the storage too, which clear() need not do.
    std::vector<btCollisionShape*>().swap(shapes);
}
