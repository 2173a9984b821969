// SPDX-License-Identifier: GPL-3.0-or-later
// The coin shower: bonus balances poured onto the field as coins.
#pragma once

int choose_main_kind();
int choose_special_kind();
void update_shower();
