#!/usr/bin/env python3
"""Reference values for improved_noise_test.cpp, computed independently in double precision.

The noise follows the improved-noise construction with this system's gradient rows 12 to 15
((a, b) for 12 and 13, (b, c) for 14 and 15). Only the octave points are rounded to single precision,
as the renderer scales them, so that the comparison measures the noise arithmetic alone.
Run: python3 improved_noise_test_values.py  (prints the table rows of the test)
"""
import math
import struct

PERM = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99,
    37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
    57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27,
    166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102,
    143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116,
    188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126,
    255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152,
    2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113,
    224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241,
    81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50,
    45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61,
    156, 180,
]
assert sorted(PERM) == list(range(256))


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def perm(i):
    return PERM[i % 256]


def corner_hash(cx, cy, cz):
    """Hash of the lattice corner (cx, cy, cz), each already reduced to 0..256."""
    return perm(perm(perm(cx) + cy) + cz) & 15


def gradient(h, a, b, c):
    if h < 4:
        u, v = a, b
    elif h < 8:
        u, v = a, c
    elif h < 12:
        u, v = b, c
    elif h < 14:
        u, v = a, b
    else:
        u, v = b, c
    return (-u if h & 1 else u) + (-v if h & 2 else v)


def fade(t):
    return 6 * t ** 5 - 15 * t ** 4 + 10 * t ** 3


def fade_slope(t):
    return 30 * t ** 2 * (t - 1) ** 2


def noise(p):
    """(value, d/dx, d/dy, d/dz, set of corner hashes)."""
    cells = [math.floor(c) for c in p]
    frac = [c - f for c, f in zip(p, cells)]
    wrapped = [c % 256 for c in cells]
    g = {}
    hashes = set()
    for i in (0, 1):
        for j in (0, 1):
            for k in (0, 1):
                h = corner_hash(wrapped[0] + i, wrapped[1] + j, wrapped[2] + k)
                hashes.add(h)
                g[i, j, k] = gradient(h, frac[0] - i, frac[1] - j, frac[2] - k)
    w = [fade(t) for t in frac]
    value = 0.0
    grad = [0.0, 0.0, 0.0]
    for i in (0, 1):
        for j in (0, 1):
            for k in (0, 1):
                weights = [w[0] if i else 1 - w[0], w[1] if j else 1 - w[1], w[2] if k else 1 - w[2]]
                value += weights[0] * weights[1] * weights[2] * g[i, j, k]
                # d(weight product)/dw_axis with the corner values held fixed
                for axis in range(3):
                    others = 1.0
                    for other in range(3):
                        if other != axis:
                            others *= weights[other]
                    sign = 1 if (i, j, k)[axis] else -1
                    grad[axis] += sign * others * g[i, j, k]
    grad = [fade_slope(t) * d for t, d in zip(frac, grad)]
    return value, grad[0], grad[1], grad[2], hashes


def smoothed_abs(x, t):
    if abs(x) > t:
        return abs(x), (1.0 if x > 0 else -1.0)
    return x * x / (2 * t) + t / 2, x / t


def octave_sums(p, roughness, octaves):
    """fBm and turbulence sums with their derivatives: two lists of four."""
    fbm = [0.0] * 4
    turb = [0.0] * 4
    amplitude, frequency = 1.0, 1.0
    for _ in range(octaves):
        q = [f32(c * frequency) for c in p]
        v, dx, dy, dz, _ = noise(q)
        m, s = smoothed_abs(v, 1e-4)
        fbm[0] += amplitude * v
        turb[0] += amplitude * m
        for axis, d in enumerate((dx, dy, dz)):
            fbm[axis + 1] += amplitude * frequency * d
            turb[axis + 1] += amplitude * frequency * s * d
        frequency = f32(frequency * f32(1.99))
        amplitude = f32(amplitude * roughness)
    return fbm, turb


POINTS = [
    (0.3, 0.7, 0.1),
    (-0.25, 1.5, 2.75),
    (1.37, -2.81, 0.59),
    (5.5, 3.25, -7.125),
    (12.8, 0.05, 3.3),
    (-3.9, -0.6, -11.2),
    (0.5, 0.5, 0.5),
    (100.2, -50.7, 7.9),
    (2.0, 3.0, 4.0),
    (0.9, 0.1, 0.95),
    (255.75, 17.5, -0.4),
]


def main():
    seen = set()
    print("// point, noise (value, d/dx, d/dy, d/dz), fBm sum with derivatives, turbulence sum with derivatives")
    for p in POINTS:
        q = [f32(c) for c in p]
        v, dx, dy, dz, hashes = noise(q)
        seen |= hashes
        fbm, turb = octave_sums(q, 0.5, 8)
        row = [v, dx, dy, dz] + fbm + turb
        print("    {{%sf, %sf, %sf}, {%s}}, // corner hashes %s" % (
            p[0], p[1], p[2], ", ".join("%.8ef" % (x + 0.0) for x in row), sorted(hashes)))
    print("// corner hashes met:", sorted(seen))
    assert {12, 13, 14, 15} <= seen


if __name__ == "__main__":
    main()
