// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -ffp-contract=off (CMakeLists.txt): a fused multiply-add
// rounds once where the code says twice, and only some machines fuse.
// Every constant comes from tools/maths_constants.py, in exact arithmetic.
#include "core/maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double PI = 0x1.921fb54442d18p+1;
constexpr double HALF_PI = 0x1.921fb54442d18p+0;
constexpr double QUARTER_PI = 0x1.921fb54442d18p-1;
constexpr float INFINITE = std::numeric_limits<float>::infinity();

uint32_t bits_of(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

uint64_t bits_of(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double double_of(uint64_t bits) {
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

bool is_nan(float x) { return (bits_of(x) & 0x7FFFFFFFu) > 0x7F800000u; }
bool is_infinite(float x) { return (bits_of(x) & 0x7FFFFFFFu) == 0x7F800000u; }
bool is_signalling(float x) { return is_nan(x) && (bits_of(x) & 0x00400000u) == 0; }
bool is_negative(float x) { return (bits_of(x) & 0x80000000u) != 0; }

// ---------------------------------------------------------------------------
// [SECTION] Sine and cosine
// ---------------------------------------------------------------------------

// 2/pi from its first bit after the point, behind a zero word for its
// integer part, so that the window a float needs always starts in the table.
constexpr uint32_t TWO_OVER_PI[9] = {0x00000000, 0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                     0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};
// pi/2 over 2^126: the reduction's fixed-point fraction to radians.
constexpr double QUADRANT_SCALE = 0x1.921fb54442d18p-126;

struct Reduced {
    double r;           // |x| less the nearest multiple of pi/2, in [-pi/4, pi/4]
    uint32_t quadrant;  // that multiple, modulo 4
};

// |x| = m 2^e with a 24-bit m. m times 2^e 2/pi modulo 4, in 128-bit fixed
// point with 126 bits after the point, needs only the 128 bits of 2/pi from
// weight 2^(1-e) down: the bits above make multiples of 4, the bits below
// move the result by less than m 2^-126. Integers make it exact to 2^-102
// for every float, however large; the closest any float comes to a
// multiple of pi/2 is far above that.
Reduced reduce(float x) {
    const uint32_t bits = bits_of(x) & 0x7FFFFFFFu;
    if (bits < 0x3F490FDBu) return {std::fabs(static_cast<double>(x)), 0};  // below pi/4 as a float
    const int e = static_cast<int>(bits >> 23) - 150;
    const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int first = e + 30;  // the table's bit at weight 2^(1-e)
    const int word = first / 32, shift = first % 32;
    uint32_t window[4];
    for (int i = 0; i < 4; ++i)
        window[i] = shift == 0 ? TWO_OVER_PI[word + i]
                               : (TWO_OVER_PI[word + i] << shift) | (TWO_OVER_PI[word + i + 1] >> (32 - shift));
    uint32_t y[4];
    uint64_t carry = 0;
    for (int i = 3; i >= 0; --i) {
        const uint64_t product = m * window[i] + carry;
        y[i] = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    // Round to the nearest quadrant; what is left is a signed fraction of one.
    const uint32_t top = y[0] + (1u << 29);
    const int64_t high = static_cast<int64_t>(top & 0x3FFFFFFFu) - (int64_t{1} << 29);
    const int64_t upper = high * (int64_t{1} << 32) + y[1];
    const uint64_t lower = (static_cast<uint64_t>(y[2]) << 32) | y[3];
    const double fraction = static_cast<double>(upper) * 0x1p64 + static_cast<double>(lower);
    return {fraction * QUADRANT_SCALE, top >> 30};
}

// c[0] + x (c[1] + x (c[2] + ...)), from the innermost term out: the same
// operations in the same order as the nested expression.
template <size_t N>
double horner(double x, const double (&c)[N]) {
    double sum = c[N - 1];
    for (size_t i = N - 1; i-- > 0;) sum = c[i] + x * sum;
    return sum;
}

// Taylor's series to the term below 2^-60 of the result at pi/4.
constexpr double SIN_SERIES[] = {-0x1.5555555555555p-3,  0x1.1111111111111p-7,   -0x1.a01a01a01a01ap-13,
                                 0x1.71de3a556c734p-19,  -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
                                 -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49};
constexpr double COS_SERIES[] = {-0.5,
                                 0x1.5555555555555p-5,
                                 -0x1.6c16c16c16c17p-10,
                                 0x1.a01a01a01a01ap-16,
                                 -0x1.27e4fb7789f5cp-22,
                                 0x1.1eed8eff8d898p-29,
                                 -0x1.93974a8c07c9dp-37,
                                 0x1.ae7f3e733b81fp-45,
                                 -0x1.6827863b97d97p-53};

double sin_series(double r) {
    const double z = r * r;
    return r + r * z * horner(z, SIN_SERIES);
}

double cos_series(double r) {
    const double z = r * r;
    return 1.0 + z * horner(z, COS_SERIES);
}

// sin(r + quadrant pi/2).
double sine_in(const Reduced& reduced, uint32_t quadrant) {
    const double value = (quadrant & 1u) ? cos_series(reduced.r) : sin_series(reduced.r);
    return (quadrant & 2u) ? -value : value;
}

// ---------------------------------------------------------------------------
// [SECTION] Arctangent, arcsine and arccosine
// ---------------------------------------------------------------------------

// atan(i/16), i = 0..16.
constexpr double ATAN_SIXTEENTHS[17] = {
    0x0.0p+0,
    0x1.ff55bb72cfdeap-5,
    0x1.fd5ba9aac2f6ep-4,
    0x1.7b97b4bce5b02p-3,
    0x1.f5b75f92c80ddp-3,
    0x1.362773707ebccp-2,
    0x1.6f61941e4def1p-2,
    0x1.a64eec3cc23fdp-2,
    0x1.dac670561bb4fp-2,
    0x1.0657e94db30d0p-1,
    0x1.1e00babdefeb4p-1,
    0x1.345f01cce37bbp-1,
    0x1.4978fa3269ee1p-1,
    0x1.5d58987169b18p-1,
    0x1.700a7c5784634p-1,
    0x1.819d0b7158a4dp-1,
    0x1.921fb54442d18p-1,
};

constexpr double ATAN_SERIES[] = {-0x1.5555555555555p-2, 0x1.999999999999ap-3,  -0x1.2492492492492p-3,
                                  0x1.c71c71c71c71cp-4,  -0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4};

// atan(t) for t in [0, 1]: atan(c) from the table for the nearest
// sixteenth c, plus atan((t - c) / (1 + t c)), at most atan(1/32), whose
// series is short.
double atan_unit(double t) {
    // t >= 0, and at a halfway point either sixteenth serves.
    const int i = static_cast<int>(t * 16.0 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
    const double c = i * 0.0625;
    const double u = (t - c) / (1.0 + t * c);
    const double z = u * u;
    return ATAN_SIXTEENTHS[i] + (u + u * z * horner(z, ATAN_SERIES));
}

// The angle of (b, a) for a, b >= 0, not both zero nor both infinite.
double angle_of(double a, double b) { return a <= b ? atan_unit(a / b) : HALF_PI - atan_unit(b / a); }

// ---------------------------------------------------------------------------
// [SECTION] Powers
// ---------------------------------------------------------------------------

// 2 atanh(s) = 2 s + s z (2/3 + z (2/5 + ...)) for z = s^2.
constexpr double ATANH_SERIES[] = {0x1.5555555555555p-1, 0x1.999999999999ap-2, 0x1.2492492492492p-2,
                                   0x1.c71c71c71c71cp-3, 0x1.745d1745d1746p-3, 0x1.3b13b13b13b14p-3,
                                   0x1.1111111111111p-3, 0x1.e1e1e1e1e1e1ep-4, 0x1.af286bca1af28p-4,
                                   0x1.8618618618618p-4, 0x1.642c8590b2164p-4};

// log2 of a positive finite double: 2^e m with m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh(s) for s = (m - 1) / (m + 1), |s| < 0.172.
double log2_of(double v) {
    const uint64_t bits = bits_of(v);
    int e = static_cast<int>(bits >> 52) - 1023;
    double m = double_of((bits & 0xFFFFFFFFFFFFFull) | (uint64_t{1023} << 52));
    if (m > 0x1.6a09e667f3bcdp+0) {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    const double ln = 2.0 * s + s * z * horner(z, ATANH_SERIES);
    return e + ln * 0x1.71547652b82fep+0;
}

// e^p = 1 + p (1 + p (1/2 + p (1/6 + ...))).
constexpr double EXP_SERIES[] = {1.0,
                                 0.5,
                                 0x1.5555555555555p-3,
                                 0x1.5555555555555p-5,
                                 0x1.1111111111111p-7,
                                 0x1.6c16c16c16c17p-10,
                                 0x1.a01a01a01a01ap-13,
                                 0x1.a01a01a01a01ap-16,
                                 0x1.71de3a556c734p-19,
                                 0x1.27e4fb7789f5cp-22,
                                 0x1.ae64567f544e4p-26,
                                 0x1.1eed8eff8d898p-29,
                                 0x1.6124613a86d09p-33};

// 2^z for z in [-160, 130]: 2^n e^(f ln 2) with n the nearest integer.
double exp2_of(double z) {
    constexpr double ROUNDER = 0x1.8p52;  // adding it leaves no bits after the point
    const double n = (z + ROUNDER) - ROUNDER;
    const double p = (z - n) * 0x1.62e42fefa39efp-1;
    const double power = 1.0 + p * horner(p, EXP_SERIES);
    return power * double_of(static_cast<uint64_t>(static_cast<int>(n) + 1023) << 52);
}

bool is_integer(float y) {
    if (std::fabs(y) >= 0x1p23f) return true;
    return static_cast<float>(static_cast<int32_t>(y)) == y;
}

bool is_odd_integer(float y) {
    if (std::fabs(y) >= 0x1p24f || !is_integer(y)) return false;
    return (static_cast<int32_t>(y) & 1) != 0;
}

}  // namespace

float game_sin(float x) {
    if (is_nan(x) || is_infinite(x)) return x - x;
    const Reduced reduced = reduce(x);
    const double sine = sine_in(reduced, reduced.quadrant);
    return static_cast<float>(is_negative(x) ? -sine : sine);
}

float game_cos(float x) {
    if (is_nan(x) || is_infinite(x)) return x - x;
    const Reduced reduced = reduce(x);
    return static_cast<float>(sine_in(reduced, reduced.quadrant + 1));
}

void game_sincos(float x, float* sine, float* cosine) {
    if (is_nan(x) || is_infinite(x)) {
        *sine = *cosine = x - x;
        return;
    }
    const Reduced reduced = reduce(x);
    const double s = sine_in(reduced, reduced.quadrant);
    *sine = static_cast<float>(is_negative(x) ? -s : s);
    *cosine = static_cast<float>(sine_in(reduced, reduced.quadrant + 1));
}

float game_tan(float x) {
    if (is_nan(x) || is_infinite(x)) return x - x;
    const Reduced reduced = reduce(x);
    const double tangent = sine_in(reduced, reduced.quadrant) / sine_in(reduced, reduced.quadrant + 1);
    return static_cast<float>(is_negative(x) ? -tangent : tangent);
}

float game_asin(float x) {
    if (is_nan(x)) return x + x;
    const double a = std::fabs(static_cast<double>(x));
    if (a > 1.0) return (x - x) / (x - x);
    // 1 - a^2 is exact wherever it is small: a has 24 bits, a^2 48.
    const double angle = angle_of(a, std::sqrt(1.0 - a * a));
    return static_cast<float>(is_negative(x) ? -angle : angle);
}

float game_acos(float x) {
    if (is_nan(x)) return x + x;
    const double a = std::fabs(static_cast<double>(x));
    if (a > 1.0) return (x - x) / (x - x);
    const double angle = angle_of(std::sqrt(1.0 - a * a), a);
    return static_cast<float>(x < 0.0f ? PI - angle : angle);
}

float game_atan2(float y, float x) {
    if (is_nan(x) || is_nan(y)) return x + y;
    const double a = std::fabs(static_cast<double>(y)), b = std::fabs(static_cast<double>(x));
    double angle = 0.0;
    if (is_infinite(x) && is_infinite(y)) angle = QUARTER_PI;
    else if (a != 0.0 || b != 0.0) angle = angle_of(a, b);
    if (is_negative(x)) angle = PI - angle;
    return static_cast<float>(is_negative(y) ? -angle : angle);
}

float game_pow(float x, float y) {
    // A quiet NaN is "any value" to C's pow; a signalling one is an error.
    if (y == 0.0f && !is_signalling(x)) return 1.0f;
    if (x == 1.0f && !is_signalling(y)) return 1.0f;
    if (is_nan(x) || is_nan(y)) return x + y;
    const float ax = std::fabs(x);
    if (is_infinite(y)) {
        if (ax == 1.0f) return 1.0f;
        return (ax > 1.0f) == (y > 0.0f) ? INFINITE : 0.0f;
    }
    const bool odd = is_odd_integer(y);
    if (x == 0.0f || is_infinite(x)) {
        // Zero and infinity are each other's reciprocal; the sign survives
        // odd powers only. 1/0 raises division by zero as C asks.
        const bool infinite = (x == 0.0f) == (y < 0.0f);
        const float magnitude = infinite ? (x == 0.0f ? 1.0f / ax : INFINITE) : 0.0f;
        return odd && is_negative(x) ? -magnitude : magnitude;
    }
    if (x < 0.0f && !is_integer(y)) return (x - x) / (x - x);
    const double z = static_cast<double>(y) * log2_of(static_cast<double>(ax));
    float magnitude = 0.0f;
    if (z > 130.0) magnitude = INFINITE;
    else if (z >= -160.0) {
        const double power = exp2_of(z);
        // From FLT_MAX and half its last place up, the float is infinite.
        magnitude = power >= 0x1.ffffffp127 ? INFINITE : static_cast<float>(power);
    }
    return odd && x < 0.0f ? -magnitude : magnitude;
}
