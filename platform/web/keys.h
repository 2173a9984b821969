// SPDX-License-Identifier: GPL-3.0-or-later
// Keys from the browser's KeyboardEvent.code (the key's position, whatever
// the layout) to the DirectInput scan codes the game indexes its keys by.
#pragma once

// 0 for a key that has no DirectInput code.
int direct_input_code_of(const char* code);
