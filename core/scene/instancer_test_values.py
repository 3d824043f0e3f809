#!/usr/bin/env python3
# Derives the expected scatter values of instancer_test.cpp from the scatter's recipe alone: the 32-bit
# Mersenne Twister with its standard seeding, the bucket mapping of uniform integers and the double
# mapping of uniform reals in [-0.5, 0.5), and single-precision arithmetic for positions, scales and angles.
# Run it to print the tables that the tests hold.
import math
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class MT19937:
    def __init__(self, seed):
        self.state = [seed & 0xFFFFFFFF]
        for i in range(1, 624):
            prev = self.state[-1]
            self.state.append((1812433253 * (prev ^ (prev >> 30)) + i) & 0xFFFFFFFF)
        self.index = 624

    def twist(self):
        s = self.state
        for i in range(624):
            y = (s[i] & 0x80000000) | (s[(i + 1) % 624] & 0x7FFFFFFF)
            v = s[(i + 397) % 624] ^ (y >> 1)
            if y & 1:
                v ^= 0x9908B0DF
            s[i] = v
        self.index = 0

    def __call__(self):
        if self.index >= 624:
            self.twist()
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y


def uniform_int(gen, r):
    if r == 0:
        return 0
    brange = 0xFFFFFFFF
    bucket = brange // (r + 1)
    if brange % (r + 1) == r:
        bucket += 1
    while True:
        q = gen() // bucket
        if q <= r:
            return q


def uniform_real(gen, lo=-0.5, hi=0.5):
    while True:
        result = gen() / 4294967296.0 * (hi - lo) + lo
        if result < hi:
            return f32(result)


def scatter(seed, n, m, T=(1, 1, 1), TV=(0, 0, 0), US=0.0, USV=0.0, S=(0, 0, 0), SV=(0, 0, 0),
            R=(0, 0, 0), RV=(0, 0, 0)):
    gen = MT19937(seed)
    rad = f32(0.017453292)
    Rr = [f32(f32(c) * rad) for c in R]
    RVr = [f32(f32(c) * rad) for c in RV]
    offset = [f32(f32(-0.5 * f32(T[i])) * f32(n[i] - 1)) for i in range(3)]
    out = []
    for x in range(n[0]):
        for y in range(n[1]):
            for z in range(n[2]):
                g = [float(x), float(y), float(z)]
                i = uniform_int(gen, m - 1)
                r = [uniform_real(gen) for _ in range(10)]
                P = [f32(f32(f32(g[k] * T[k]) + offset[k]) + f32(r[k] * TV[k])) for k in range(3)]
                s = [f32(f32(US * g[k]) + 1.0) for k in range(3)]
                s = [f32(s[k] + f32(r[3] * USV)) for k in range(3)]
                s = [f32(s[k] + f32(g[k] * S[k])) for k in range(3)]
                s = [f32(s[k] + f32(r[4 + k] * SV[k])) for k in range(3)]
                theta = [f32(f32(g[k] * Rr[k]) + f32(r[7 + k] * RVr[k])) for k in range(3)]
                out.append(((x, y, z), i, P, s, theta, r))
    return out


def rotation(axis, angle):
    c, s = math.cos(angle), math.sin(angle)
    t = 1 - c
    ax, ay, az = axis
    return [[ax * ax + c * (1 - ax * ax), t * ax * ay - s * az, t * ax * az + s * ay],
            [t * ax * ay + s * az, ay * ay + c * (1 - ay * ay), t * ay * az - s * ax],
            [t * ax * az - s * ay, t * ay * az + s * ax, az * az + c * (1 - az * az)]]


def product(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def axes(s, theta):
    """The columns of Rx Ry Rz diag(s): where the copy's x, y and z axes go."""
    r = product(rotation((1, 0, 0), theta[0]), product(rotation((0, 1, 0), theta[1]), rotation((0, 0, 1), theta[2])))
    return [[r[i][k] * s[k] for i in range(3)] for k in range(3)]


def show(title, rows):
    print(title)
    for cell, i, P, s, theta, r in rows:
        print(f"  cell {cell} input {i} P ({P[0]:.9g}, {P[1]:.9g}, {P[2]:.9g}) "
              f"s ({s[0]:.9g}, {s[1]:.9g}, {s[2]:.9g}) theta ({theta[0]:.9g}, {theta[1]:.9g}, {theta[2]:.9g})")
        if any(theta) or any(v != 1 for v in s):
            print("    axes " + ", ".join("(%s)" % ", ".join(f"{v:.7g}" for v in column) for column in axes(s, theta)))


if __name__ == "__main__":
    assert MT19937(5489)() == 3499211612  # the generator's published first output for its default seed
    show("one source, seed 7, n (2, 1, 2), translation variance (1, 2, 4)",
         scatter(7, (2, 1, 2), 1, TV=(1, 2, 4)))
    show("two sources, seed 143244, n (3, 1, 2), translation variance (0.5, 0, 0.5)",
         scatter(143244, (3, 1, 2), 2, TV=(0.5, 0, 0.5)))
    show("one source, seed 11, n (1, 1, 2), uniform scale variance 0.5, scale variance (0.2, 0.4, 0.6), "
         "rotation variance (10, 20, 30)",
         scatter(11, (1, 1, 2), 1, USV=0.5, SV=(0.2, 0.4, 0.6), RV=(10, 20, 30)))
