// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a model file: the reader refuses them with a reason or gives
// a model the window can draw as it is.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mqo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MqoModel model;
    std::string error;
    if (!parse_mqo(reinterpret_cast<const char*>(data), size, "model", &model, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const MqoBatch& batch : model.batches) {
        if (batch.vertices.size() % 3 != 0) std::abort();
        if (batch.material < -1 || batch.material >= static_cast<int>(model.materials.size())) std::abort();
        for (const MqoVertex& v : batch.vertices) {
            for (float f : {v.position[0], v.position[1], v.position[2], v.uv[0], v.uv[1]})
                if (!std::isfinite(f)) std::abort();
            float length = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
            if (!(std::fabs(length - 1) < 1e-3f)) std::abort();
        }
    }
    return 0;
}
