// SPDX-License-Identifier: GPL-3.0-or-later
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/maths.h"
#include "tools/maths_sweep.h"

namespace {

using Unary = float (*)(float);
using Binary = float (*)(float, float);

constexpr float INF = std::numeric_limits<float>::infinity();
// A NaN's payload bits are not fixed, so rows that want QNAN are checked with isnan and not by
// comparing bits.
constexpr float QNAN = std::numeric_limits<float>::quiet_NaN();
// Hex digits spell each float exactly, so no decimal conversion can shift the last bit. Halving or
// doubling changes only the exponent, which is why three of these share the digits 921fb6.
constexpr float HALF_PI = 0x1.921fb6p+0f;  // pi/2, pi and the rest rounded to float
constexpr float PI_F = 0x1.921fb6p+1f;
constexpr float QUARTER_PI = 0x1.921fb6p-1f;
constexpr float THREE_QUARTERS_PI = 0x1.2d97c8p+1f;

// One row of the table: the call as text for failure messages, the call itself held back as a
// function, and the answer it must give.
struct SpecialCase {
    const char* call;
    std::function<float()> got;
    float want;  // bit for bit; any NaN for a NaN
};

// The lookup's result carries no signature, so the cast supplies it. The name must belong to a
// float function of one argument here, or of two in libm_binary, because calling through the wrong
// type is undefined.
Unary libm_unary(const char* name) { return reinterpret_cast<Unary>(libm_function(name)); }
Binary libm_binary(const char* name) { return reinterpret_cast<Binary>(libm_function(name)); }

}  // namespace

// Pins signed zeros, infinities, NaNs, domain edges, overflow and underflow. Rows fail with
// EXPECT, so one bad answer does not hide the rest.
TEST(GameMaths, SpecialValuesAreCs) {
    // Sign rows depend on whether the exponent is an odd integer: pow(-0, -3) is -inf, but pow(-0,
    // -2) and pow(-0, -0.5) are +inf. 0x1.000002p24 is 16777218, an even integer, so a negative
    // base still gives a positive result. A quiet NaN exponent on base 1 gives 1, while a
    // signalling one gives NaN. Where no short constant serves, the wanted value is worked in
    // double and rounded to float.
    const SpecialCase cases[] = {
        {"sin(+0)", [] { return game_sin(0.0f); }, 0.0f},
        {"sin(-0)", [] { return game_sin(-0.0f); }, -0.0f},
        {"sin(inf)", [] { return game_sin(INF); }, QNAN},
        {"sin(-inf)", [] { return game_sin(-INF); }, QNAN},
        {"sin(nan)", [] { return game_sin(QNAN); }, QNAN},
        {"sin(tiny)", [] { return game_sin(0x1p-149f); }, 0x1p-149f},
        {"cos(-0)", [] { return game_cos(-0.0f); }, 1.0f},
        {"cos(inf)", [] { return game_cos(INF); }, QNAN},
        {"cos(largest)", [] { return game_cos(0x1.fffffep127f); }, static_cast<float>(std::cos(0x1.fffffep127))},
        {"tan(-0)", [] { return game_tan(-0.0f); }, -0.0f},
        {"tan(-inf)", [] { return game_tan(-INF); }, QNAN},
        {"asin(-0)", [] { return game_asin(-0.0f); }, -0.0f},
        {"asin(1)", [] { return game_asin(1.0f); }, HALF_PI},
        {"asin(-1)", [] { return game_asin(-1.0f); }, -HALF_PI},
        {"asin(just over 1)", [] { return game_asin(0x1.000002p0f); }, QNAN},
        {"asin(-inf)", [] { return game_asin(-INF); }, QNAN},
        {"acos(1)", [] { return game_acos(1.0f); }, 0.0f},
        {"acos(-1)", [] { return game_acos(-1.0f); }, PI_F},
        {"acos(-0)", [] { return game_acos(-0.0f); }, HALF_PI},
        {"acos(2)", [] { return game_acos(2.0f); }, QNAN},
        {"acos(nan)", [] { return game_acos(QNAN); }, QNAN},
        {"atan2(+0, +0)", [] { return game_atan2(0.0f, 0.0f); }, 0.0f},
        {"atan2(-0, +0)", [] { return game_atan2(-0.0f, 0.0f); }, -0.0f},
        {"atan2(+0, -0)", [] { return game_atan2(0.0f, -0.0f); }, PI_F},
        {"atan2(-0, -0)", [] { return game_atan2(-0.0f, -0.0f); }, -PI_F},
        {"atan2(+0, -1)", [] { return game_atan2(0.0f, -1.0f); }, PI_F},
        {"atan2(-0, -1)", [] { return game_atan2(-0.0f, -1.0f); }, -PI_F},
        {"atan2(-0, 1)", [] { return game_atan2(-0.0f, 1.0f); }, -0.0f},
        {"atan2(1, -0)", [] { return game_atan2(1.0f, -0.0f); }, HALF_PI},
        {"atan2(-1, +0)", [] { return game_atan2(-1.0f, 0.0f); }, -HALF_PI},
        {"atan2(1, -inf)", [] { return game_atan2(1.0f, -INF); }, PI_F},
        {"atan2(-1, -inf)", [] { return game_atan2(-1.0f, -INF); }, -PI_F},
        {"atan2(-1, inf)", [] { return game_atan2(-1.0f, INF); }, -0.0f},
        {"atan2(-inf, 5)", [] { return game_atan2(-INF, 5.0f); }, -HALF_PI},
        {"atan2(inf, -inf)", [] { return game_atan2(INF, -INF); }, THREE_QUARTERS_PI},
        {"atan2(-inf, -inf)", [] { return game_atan2(-INF, -INF); }, -THREE_QUARTERS_PI},
        {"atan2(-inf, inf)", [] { return game_atan2(-INF, INF); }, -QUARTER_PI},
        {"atan2(nan, 1)", [] { return game_atan2(QNAN, 1.0f); }, QNAN},
        {"atan2(1, nan)", [] { return game_atan2(1.0f, QNAN); }, QNAN},
        {"atan2(largest, least)", [] { return game_atan2(0x1.fffffep127f, 0x1p-149f); }, HALF_PI},
        {"atan2(least, largest)", [] { return game_atan2(0x1p-149f, 0x1.fffffep127f); }, 0.0f},
        {"pow(-0, -3)", [] { return game_pow(-0.0f, -3.0f); }, -INF},
        {"pow(+0, -3)", [] { return game_pow(0.0f, -3.0f); }, INF},
        {"pow(-0, -inf)", [] { return game_pow(-0.0f, -INF); }, INF},
        {"pow(-0, -2)", [] { return game_pow(-0.0f, -2.0f); }, INF},
        {"pow(-0, -0.5)", [] { return game_pow(-0.0f, -0.5f); }, INF},
        {"pow(-0, 3)", [] { return game_pow(-0.0f, 3.0f); }, -0.0f},
        {"pow(-0, 2)", [] { return game_pow(-0.0f, 2.0f); }, 0.0f},
        {"pow(-0, 0.5)", [] { return game_pow(-0.0f, 0.5f); }, 0.0f},
        {"pow(-1, inf)", [] { return game_pow(-1.0f, INF); }, 1.0f},
        {"pow(-1, -inf)", [] { return game_pow(-1.0f, -INF); }, 1.0f},
        {"pow(1, nan)", [] { return game_pow(1.0f, QNAN); }, 1.0f},
        {"pow(nan, -0)", [] { return game_pow(QNAN, -0.0f); }, 1.0f},
        {"pow(-2, 0.5)", [] { return game_pow(-2.0f, 0.5f); }, QNAN},
        {"pow(0.5, -inf)", [] { return game_pow(0.5f, -INF); }, INF},
        {"pow(-2, -inf)", [] { return game_pow(-2.0f, -INF); }, 0.0f},
        {"pow(-0.5, inf)", [] { return game_pow(-0.5f, INF); }, 0.0f},
        {"pow(2, inf)", [] { return game_pow(2.0f, INF); }, INF},
        {"pow(-inf, -3)", [] { return game_pow(-INF, -3.0f); }, -0.0f},
        {"pow(-inf, -2)", [] { return game_pow(-INF, -2.0f); }, 0.0f},
        {"pow(-inf, 3)", [] { return game_pow(-INF, 3.0f); }, -INF},
        {"pow(-inf, 0.5)", [] { return game_pow(-INF, 0.5f); }, INF},
        {"pow(inf, -1)", [] { return game_pow(INF, -1.0f); }, 0.0f},
        {"pow(signalling nan, 0)", [] { return game_pow(std::numeric_limits<float>::signaling_NaN(), 0.0f); }, QNAN},
        {"pow(1, signalling nan)", [] { return game_pow(1.0f, std::numeric_limits<float>::signaling_NaN()); }, QNAN},
        {"pow(nan, 1)", [] { return game_pow(QNAN, 1.0f); }, QNAN},
        {"pow(2, nan)", [] { return game_pow(2.0f, QNAN); }, QNAN},
        {"pow(-2, 3)", [] { return game_pow(-2.0f, 3.0f); }, -8.0f},
        {"pow(-2, 2^24 + 2)", [] { return game_pow(-2.0f, 0x1.000002p24f); }, INF},
        {"pow(-0.5, 2^24 + 2)", [] { return game_pow(-0.5f, 0x1.000002p24f); }, 0.0f},
        {"pow(4, 0.5)", [] { return game_pow(4.0f, 0.5f); }, 2.0f},
        {"pow(10, -1)", [] { return game_pow(10.0f, -1.0f); }, 0.1f},
        {"pow(2, 127)", [] { return game_pow(2.0f, 127.0f); }, 0x1p127f},
        {"pow(2, 128)", [] { return game_pow(2.0f, 128.0f); }, INF},
        {"pow(largest, 1)", [] { return game_pow(0x1.fffffep127f, 1.0f); }, 0x1.fffffep127f},
        {"pow(2, -149)", [] { return game_pow(2.0f, -149.0f); }, 0x1p-149f},
        {"pow(2, -150)", [] { return game_pow(2.0f, -150.0f); }, 0.0f},  // halfway to the least: even
        {"pow(least, 0.5)", [] { return game_pow(0x1p-149f, 0.5f); }, static_cast<float>(std::sqrt(0x1p-149))},
    };
    for (const SpecialCase& c : cases) {
        // Called once, so the value printed on failure is the one that was checked.
        const float got = c.got();
        // Bits are compared because == takes -0 and +0 as equal: atan2(-0, 1) returning +0 would
        // slip through. NaN needs its own branch, since it equals nothing, itself included.
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got)) << c.call << " gave " << got;
        else EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0) << c.call << " gave " << got << ", not " << c.want;
    }
}

// Every function within one unit in the last place of glibc's, over inputs
// spread across all floats (tools/maths_sweep.cpp says which).
TEST(GameMaths, WithinOneUlpOfTheCLibrary) {
    for (const SweepFigures& f : sweep_maths(1021)) {
        // A floor on the number of inputs, since a sweep that tried few or none would meet the
        // error bound without proving anything.
        EXPECT_GT(f.count, 2000000u) << f.name;
        EXPECT_LE(f.most_ulps, 1u) << f.name << " at " << f.worst_x << ", " << f.worst_y;
    }
}

// Debian's shared Bullet calls the C library's names; the programs answer
// them with the game's maths (core/maths_symbols.cpp). Each case computes
// inside libBulletDynamics.so at an input where glibc and the game round
// differently, so the result shows whose function the library reached.
TEST(GameMathsInBullet, DampingUsesTheGamesPow) {
    // Fetched through the lookup, because a plain call to powf in this program can be answered by
    // the game's own function.
    const Binary libm_pow = libm_binary("powf");
    float damping = 0.0f, step = 1.0f / 60.0f;
    // The starting damping of 0 makes both powers 1, so the search moves on to k = 1: damping
    // 0.00001, step 1/31. Steps cycle between 1/30 and 1/269 while damping climbs, staying below 1
    // so that the base stays positive. The loop leaves the first pair that differs in place.
    for (int k = 1; k < 100000 && game_pow(1.0f - damping, step) == libm_pow(1.0f - damping, step); ++k)
        damping = static_cast<float>(k) / 100000.0f, step = 1.0f / static_cast<float>(30 + k % 240);
    // Also tests the pair set on the last pass, which the loop leaves without comparing. It must
    // stop the test: on an input where both agree, the final check would pass whichever function
    // Bullet called.
    ASSERT_NE(game_pow(1.0f - damping, step), libm_pow(1.0f - damping, step)) << "no input tells them apart";

    // The body keeps a pointer to the shape without owning it, so the shape is declared first and
    // outlives it.
    btSphereShape sphere(1.0f);
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &sphere));
    body.setDamping(damping, 0.0f);
    // A velocity of 1 leaves the damping factor as the product with no further rounding, so exact
    // equality is fair below.
    body.setLinearVelocity(btVector3(1.0f, 1.0f, 1.0f));
    body.applyDamping(step);  // velocity times (1 - damping)^step
    EXPECT_EQ(body.getLinearVelocity().x(), game_pow(1.0f - damping, step));
}

TEST(GameMathsInBullet, JointAnglesUseTheGamesAsinAndAtan2) {
    const Unary libm_asin = libm_unary("asinf");
    const Binary libm_atan2 = libm_binary("atan2f");
    // Moves up one float at a time from 0.25 until the two libraries disagree. The joint takes its
    // asin path only for an entry strictly between -1 and 1.
    float s = 0.25f;
    while (game_asin(s) == libm_asin(s)) s = std::nextafter(s, 1.0f);
    // Only p moves; q stays at 0.7. Both are positive, so the angle starts near 0.405 and stays in
    // the first quadrant.
    float p = 0.3f, q = 0.7f;
    while (game_atan2(p, q) == libm_atan2(p, q)) p = std::nextafter(p, 1.0f);

    // The generic joint's angles are the Euler angles of body B's basis
    // seen from body A's, here the identity: atan2 and asin of its entries.
    btRigidBody a(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr));
    // Zero mass makes both bodies static, and no shape is needed because only their poses are
    // read.
    btRigidBody b(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr));
    // Rows are given in order, so the last line is row 2, the one the first two angles come from.
    // The matrix need not be a true rotation, as its entries are only read. The joint negates
    // entry [2][1], so -p reaches atan2 as p.
    b.setCenterOfMassTransform(btTransform(btMatrix3x3(0.5f, 0.0f, 0.0f,  //
                                                       0.0f, 0.5f, 0.0f,  //
                                                       s, -p, q)));
    // Identity frames on both sides add no turn of their own, so s, p and q arrive unrounded.
    btGeneric6DofConstraint joint(a, b, btTransform::getIdentity(), btTransform::getIdentity(), true);
    // Reads the bodies' current poses, so B's must be set before this.
    joint.calculateTransforms();
    EXPECT_EQ(joint.getAngle(0), game_atan2(p, q));
    EXPECT_EQ(joint.getAngle(1), game_asin(s));
}

// Finds a speed at which the two libraries give different matrix entries, then has Bullet turn a
// body at that speed and compares exactly.
TEST(GameMathsInBullet, TurningABodyUsesTheGamesSinAndCos) {
    // Bullet's step turns a body by the quaternion (axis sin(a/2), cos(a/2))
    // for the angle a it turns through, normalised and made a basis
    // (btTransformUtil::integrateTransform, btMatrix3x3::setRotation): for
    // a turn about x, entry [2][1] is 2 w x / (x^2 + w^2) of the normalised
    // quaternion. Worked here with either library's sine and cosine.
    const Unary libm_sin = libm_unary("sinf"), libm_cos = libm_unary("cosf");
    const float step = 1.0f / 60.0f;
    // Repeats Bullet's arithmetic operation by operation, since regrouping could change the last
    // bit and break the exact comparison. At speed 3 the turn is 0.05 radians and the entry comes
    // to about 0.04998, the sine of that angle.
    const auto entry = [step](float speed, Unary sine, Unary cosine) {
        // Holds the sine of half the angle, not the half angle.
        const float half = sine(0.5f * speed * step);
        // Dividing by speed and multiplying back looks redundant, but each rounds, and Bullet does
        // both: it scales the angular velocity by sine over speed.
        const float x = speed * (half / speed), w = cosine(speed * step * 0.5f);
        const float norm = 1.0f / std::sqrt(x * x + w * w);
        const float nx = x * norm, nw = w * norm;
        // The squared length is near 1 after normalising but not always exactly 1, so the division
        // stays, as in setRotation.
        return nw * (nx * (2.0f / (nx * nx + nw * nw)));
    };
    const Unary ours_sin = game_sin, ours_cos = game_cos;
    // Heading for 40 keeps the turn between 0.05 and 0.667 radians per step, clear of Bullet's
    // small-angle series and of its cap at a quarter of pi. A difference in sine or cosine alone
    // is not enough; it must survive into the entry.
    float speed = 3.0f;
    while (entry(speed, ours_sin, ours_cos) == entry(speed, libm_sin, libm_cos)) speed = std::nextafter(speed, 40.0f);

    btSphereShape sphere(1.0f);
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &sphere));
    // Spin about x alone leaves the other axis terms zero, and the length Bullet computes comes
    // back as exactly speed.
    body.setAngularVelocity(btVector3(speed, 0.0f, 0.0f));
    btTransform turned;
    // Writes the predicted pose to turned without moving the body, which starts unrotated, so the
    // result is this one turn alone.
    body.predictIntegratedTransform(step, turned);
    EXPECT_EQ(turned.getBasis()[2][1], entry(speed, ours_sin, ours_cos)) << "speed " << speed;
}
