// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/maths_sweep.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/maths.h"

namespace {

using Unary = float (*)(float);
using Binary = float (*)(float, float);

// Gives the sine half of game_sincos the Unary shape, so the table in sweep_maths can measure it
// in a row of its own beside game_sin.
float sin_by_sincos(float x) {
    float sine = 0.0f, cosine = 0.0f;
    game_sincos(x, &sine, &cosine);
    return sine;
}

float cos_by_sincos(float x) {
    float sine = 0.0f, cosine = 0.0f;
    game_sincos(x, &sine, &cosine);
    return cosine;
}

// Copies the bit pattern rather than converting the number: 0x3F800000 gives 1.0f. Even steps
// through the bits therefore sample tiny and huge floats as densely as those near one.
float float_of(uint32_t bits) {
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Counts one result against both references. The worst input is replaced only by a strictly larger
// error, so the first of equals stays; it follows the float comparison alone.
void add(SweepFigures& figures, float x, float y, float ours, float theirs, float from_double) {
    ++figures.count;
    const uint64_t ulps = ulps_between(ours, theirs);
    if (ulps) ++figures.differing;
    if (ulps > figures.most_ulps) {
        figures.most_ulps = ulps;
        figures.worst_x = x;
        figures.worst_y = y;
    }
    const uint64_t from = ulps_between(ours, from_double);
    if (from) ++figures.differing_from_double;
    if (from > figures.most_ulps_from_double) figures.most_ulps_from_double = from;
}

std::vector<float> one_argument_inputs(uint32_t spread, bool near_quadrants) {
    std::vector<float> inputs;
    // The counter is 64 bits wide because a 32-bit one would wrap before reaching 2^32 and never
    // end the loop; a spread of 0 would not end it either. At 257 this gives 16,711,936 inputs.
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += spread) inputs.push_back(float_of(bits));
    // Where the reduction cancels most: the floats around k pi/2.
    if (near_quadrants)
        for (int k = 1; k <= 4096; ++k) {
            uint32_t centre = 0;
            const float nearest = static_cast<float>(k * 1.5707963267948966);
            std::memcpy(&centre, &nearest, sizeof centre);
            // Consecutive bit patterns are neighbouring floats, so this takes 33 around each
            // multiple, and their negatives: 66 inputs for each k.
            for (uint32_t bits = centre - 16; bits <= centre + 16; ++bits) {
                inputs.push_back(float_of(bits));
                inputs.push_back(-float_of(bits));
            }
        }
    return inputs;
}

// N floats spread over all of them (NaNs, infinities and zeros among them),
// and the values given.
std::vector<float> spread_values(uint32_t n, std::vector<float> values) {
    // An odd step shares no factor with 2^32, so the low mantissa bits vary from one sample to the
    // next. For n = 4088 the quotient 1050628 becomes 1050629, which still yields 4088 values.
    const uint32_t step = static_cast<uint32_t>((uint64_t{1} << 32) / n) | 1u;
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += step) values.push_back(float_of(bits));
    for (float special : {0.0f, -0.0f, 1.0f, -1.0f, INFINITY, -INFINITY, NAN}) values.push_back(special);
    return values;
}

}  // namespace

// The handle is opened on the first call and never closed, so the pointers returned stay valid.
// Throws when either the library or the name is not found.
void* libm_function(const char* name) {
    static void* const libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    void* function = libm ? dlsym(libm, name) : nullptr;
    if (!function) throw std::runtime_error(std::string("no ") + name + " in libm.so.6");
    return function;
}

uint64_t ulps_between(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : UINT64_MAX;
    // Both zeros would map to 0 below and count as equal, so their signs are compared first.
    if (a == 0.0f && b == 0.0f) return std::signbit(a) == std::signbit(b) ? 0 : UINT64_MAX;
    // Floats in order as integers: the negatives below zero.
    const auto ordered = [](float x) {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        return (bits & 0x80000000u) ? -static_cast<int64_t>(bits & 0x7FFFFFFFu) : static_cast<int64_t>(bits);
    };
    // Needs 64 bits: the two infinities lie 4,278,190,080 apart, beyond a 32-bit int. The smallest
    // floats on either side of zero, mapped to 1 and -1, are 2 apart.
    const int64_t difference = ordered(a) - ordered(b);
    return static_cast<uint64_t>(difference < 0 ? -difference : difference);
}

std::vector<SweepFigures> sweep_maths(uint32_t spread) {
    struct OneArgument {
        const char* name;
        Unary ours;
        const char* theirs;
        double (*reference)(double);
        bool near_quadrants;
    };
    // The lambdas take a double, which picks the double overload of each function. asin and acos
    // skip the inputs near multiples of pi/2, all of them outside [-1, 1].
    const OneArgument unary[] = {
        {"sin", game_sin, "sinf", [](double x) { return std::sin(x); }, true},
        {"cos", game_cos, "cosf", [](double x) { return std::cos(x); }, true},
        {"sincos (sine)", sin_by_sincos, "sinf", [](double x) { return std::sin(x); }, true},
        {"sincos (cosine)", cos_by_sincos, "cosf", [](double x) { return std::cos(x); }, true},
        {"tan", game_tan, "tanf", [](double x) { return std::tan(x); }, true},
        {"asin", game_asin, "asinf", [](double x) { return std::asin(x); }, false},
        {"acos", game_acos, "acosf", [](double x) { return std::acos(x); }, false},
    };
    std::vector<SweepFigures> all;
    for (const OneArgument& function : unary) {
        SweepFigures figures;
        figures.name = function.name;
        const auto theirs = reinterpret_cast<Unary>(libm_function(function.theirs));
        for (float x : one_argument_inputs(spread, function.near_quadrants))
            add(figures, x, 0.0f, function.ours(x), theirs(x), static_cast<float>(function.reference(x)));
        all.push_back(figures);
    }

    // The square root keeps the number of pairs close to the number of one-argument inputs: a
    // spread of 257 gives 4088 values a side.
    const uint32_t side = static_cast<uint32_t>(std::sqrt((UINT64_MAX >> 32) / static_cast<double>(spread)));
    SweepFigures atan2_figures;
    atan2_figures.name = "atan2";
    const auto libm_atan2 = reinterpret_cast<Binary>(libm_function("atan2f"));
    const std::vector<float> sides = spread_values(side, {});
    // The arguments go in call order, so worst_x holds y and worst_y holds x for this function.
    for (float y : sides)
        for (float x : sides)
            add(atan2_figures, y, x, game_atan2(y, x), libm_atan2(y, x), static_cast<float>(std::atan2(y, x)));
    all.push_back(atan2_figures);

    SweepFigures pow_figures;
    pow_figures.name = "pow";
    const auto libm_pow = reinterpret_cast<Binary>(libm_function("powf"));
    std::vector<float> bases = spread_values(side / 2, {}), exponents = spread_values(side / 4, {});
    // Bullet's damping: (1 - damping)^step, a factor in [0, 1] to a small power.
    for (uint32_t k = 0; k < side / 4; ++k) {
        bases.push_back(static_cast<float>(k) / static_cast<float>(side / 4));
        // With side 4088, k runs to 1021: these exponents go from 0 to just under 0.25, the next
        // ones from -64 to 191.25 in quarters.
        exponents.push_back(static_cast<float>(k) / static_cast<float>(side));
        exponents.push_back(static_cast<float>(k) * 0.25f - 64.0f);  // integers and halves, negatives too
    }
    for (float x : bases)
        for (float y : exponents)
            add(pow_figures, x, y, game_pow(x, y), libm_pow(x, y),
                static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))));
    all.push_back(pow_figures);
    return all;
}
