// The column of counters over the scene.
#pragma once

void draw_hud();
