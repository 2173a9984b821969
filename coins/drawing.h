// SPDX-License-Identifier: GPL-3.0-or-later
// Every live coin drawn at its body's pose.
#pragma once

#include "platform/kit.h"

class btTransform;

// The kit world matrix (row vectors) of a body pose.
KitMatrix coin_world_matrix(const btTransform& pose);
void draw_coins();
