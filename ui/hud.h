// SPDX-License-Identifier: GPL-3.0-or-later
// The column of counters over the scene.
#pragma once

void draw_hud();
