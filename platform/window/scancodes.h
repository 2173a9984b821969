// SPDX-License-Identifier: GPL-3.0-or-later
// Keys from SDL's scancodes (USB HID usage numbers) to the DirectInput scan
// codes the game indexes its 256-key snapshot by.
#pragma once

// 0 for a key that has no DirectInput code.
int direct_input_code(int sdl_scancode);
