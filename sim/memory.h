// SPDX-License-Identifier: GPL-3.0-or-later
// The memory the process holds, as the kernel counts it: a run samples it
// each minute of game time, so a soak shows whether the game's memory
// grows, and reports the peak at the end. The kernel's count takes in
// Bullet's pools and the renderer's buffers as well as the game's own.
#pragma once

double resident_mb();
// What malloc has handed out and not had back, where the C library tells
// it (0 elsewhere). Unlike the resident count it is not hidden by chunks
// freed earlier and reused, so a slow leak shows in it at once.
double heap_in_use_mb();
double peak_resident_mb();
