// The memory the process holds, as the kernel counts it: a run samples it
// each minute of game time, so a soak shows whether the game's memory
// grows, and reports the peak at the end. The kernel's count takes in
// Bullet's pools and the renderer's buffers as well as the game's own.
#pragma once

double resident_mb();
double peak_resident_mb();
