#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the constants of core/maths.cpp, worked out here in exact integer
# arithmetic (pi by Machin's formula, arctangents by halving and their
# series), so that none of them comes from a C library: the bits of 2/pi,
# the reduction's scale, the polynomials' coefficients and the table of
# arctangents. Run it and compare with the file; it changes nothing.
from fractions import Fraction
from math import isqrt

BITS = 640  # fixed-point bits, far beyond the 53 a double keeps


def arctan_inverse(n, one):
    """atan(1/n) in fixed point with ONE as 1."""
    total, term, k, sign = 0, one // n, 1, 1
    while term:
        total += sign * (term // k)
        term //= n * n
        k += 2
        sign = -sign
    return total


ONE = 1 << BITS
PI = Fraction(16 * arctan_inverse(5, ONE) - 4 * arctan_inverse(239, ONE), ONE)


def arctan(x):
    """atan of a Fraction in [0, 1], halving the angle until the series is short."""
    halvings = 0
    value = int(x * ONE)
    while value > ONE // 8:
        # atan(x) = 2 atan(x / (1 + sqrt(1 + x^2)))
        root = isqrt(ONE * ONE + value * value)
        value = value * ONE // (ONE + root)
        halvings += 1
    total, power, k, sign, square = 0, value, 1, 1, value * value // ONE
    while power:
        total += sign * (power // k)
        power = power * square // ONE
        k += 2
        sign = -sign
    return Fraction(total << halvings, ONE)


def double(value):
    return float(value).hex()


def factorial(n):
    return 1 if n < 2 else n * factorial(n - 1)


# 2/pi from bit 1 on, behind 32 zero bits that stand for its (zero) integer
# part, in 32-bit words: nine words cover every float's window.
two_over_pi = int(Fraction(2) / PI * (1 << 256))
words = [0] + [(two_over_pi >> (256 - 32 * (k + 1))) & 0xFFFFFFFF for k in range(8)]
print("TWO_OVER_PI =", ", ".join(f"0x{w:08X}" for w in words))
print("QUADRANT_SCALE (pi/2 / 2^126) =", double(PI / 2 / 2**126))
print("PI =", double(PI), " PI_2 =", double(PI / 2), " PI_4 =", double(PI / 4))
print("SIN", [double(Fraction((-1) ** (k // 2), factorial(k))) for k in range(3, 18, 2)])
print("COS", [double(Fraction((-1) ** (k // 2), factorial(k))) for k in range(2, 19, 2)])
print("ATAN_SERIES", [double(Fraction((-1) ** (k // 2), k)) for k in range(3, 14, 2)])
print("ATAN_TABLE", [double(arctan(Fraction(i, 16))) for i in range(17)])
print("LOG_SERIES", [double(Fraction(2, k)) for k in range(3, 24, 2)])
# ln 2 = 2 atanh(1/3) = 2 sum 1/((2k+1) 3^(2k+1))
ln2 = Fraction(0)
term = Fraction(1, 3)
k = 1
while term > Fraction(1, 2**200):
    ln2 += term / k
    term /= 9
    k += 2
ln2 *= 2
print("LN2 =", double(ln2), " INV_LN2 =", double(1 / ln2))
print("EXP", [double(Fraction(1, factorial(k))) for k in range(2, 14)])
print("SQRT2 =", double(Fraction(isqrt(2 << 200), 1 << 100)))
