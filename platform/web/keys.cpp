// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web/keys.h"

#include <cstring>

// The first exact, case-sensitive match wins; on 0, on_key leaves the key to the browser.
int direct_input_code_of(const char* code) {
    for (const PageKey& key : PAGE_KEYS)
        if (std::strcmp(key.code, code) == 0) return key.direct_input;
    return 0;
}
