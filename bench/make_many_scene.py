#!/usr/bin/env python3
# Writes a scene of many objects in the Cornell box: OUT_DIR/many_objects.json, the quads of
# cornell_box.json beside a "meshes" list, and the meshes' OBJ files beside it (about 60 MB, so made at
# bench time and never kept in the repository). Both renderers read the same files:
#   python3 bench/make_many_scene.py OUT_DIR
# What it holds: a rippled ground of about a million triangles over the box's floor; 60 spheres of 48 to
# 16,128 triangles written where they stand; 30 tori, cubes and spheres written about their own origin and
# placed by a transform each (one of them a rippled sphere of 159,200 triangles); and three meshes placed
# several times each (a torus 8 times, a cube of 12 triangles 12 times, a sphere 6 times): 117 placed
# meshes from 12 to 1,002,528 triangles. A mesh entry without "placements" stands where its file puts it;
# each placement scales, then turns about x, then y, then z (degrees), then translates.
import json, math, os, random, sys

here = os.path.dirname(os.path.abspath(__file__))
out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
os.makedirs(out_dir, exist_ok=True)
rng = random.Random(86)


def write_obj(name, vertices, triangles):
    # triangles index `vertices` from 0; counter-clockwise seen from outside
    with open(os.path.join(out_dir, name), "w") as f:
        f.write("# %d triangles, written by make_many_scene.py\ns off\n" % len(triangles))
        f.write("".join("v %.5f %.5f %.5f\n" % v for v in vertices))
        f.write("".join("f %d %d %d\n" % (a + 1, b + 1, c + 1) for a, b, c in triangles))
    return len(triangles)


def sphere(centre, radius, bands, ripple=0.0):
    around = 2 * bands
    cx, cy, cz = centre

    def point(theta, phi):
        r = radius * (1.0 + ripple * math.sin(9.0 * theta) * math.cos(7.0 * phi))
        return (cx + r * math.sin(theta) * math.cos(phi), cy + r * math.sin(theta) * math.sin(phi),
                cz + r * math.cos(theta))

    vertices = [point(0.0, 0.0)]
    for ring in range(1, bands):
        theta = math.pi * ring / bands
        vertices += [point(theta, 2.0 * math.pi * k / around) for k in range(around)]
    vertices.append(point(math.pi, 0.0))
    south = len(vertices) - 1

    def at(ring, k):
        return 1 + (ring - 1) * around + k % around

    triangles = [(0, at(1, k), at(1, k + 1)) for k in range(around)]
    for ring in range(1, bands - 1):
        for k in range(around):
            a, b, c, d = at(ring, k), at(ring, k + 1), at(ring + 1, k), at(ring + 1, k + 1)
            triangles += [(a, c, d), (a, d, b)]
    triangles += [(at(bands - 1, k), south, at(bands - 1, k + 1)) for k in range(around)]
    return vertices, triangles


def torus(major, minor, around, section):
    vertices = []
    for i in range(around):
        u = 2.0 * math.pi * i / around
        for j in range(section):
            v = 2.0 * math.pi * j / section
            r = major + minor * math.cos(v)
            vertices.append((r * math.cos(u), r * math.sin(u), minor * math.sin(v)))
    triangles = []
    for i in range(around):
        for j in range(section):
            a = i * section + j
            b = ((i + 1) % around) * section + j
            c = ((i + 1) % around) * section + (j + 1) % section
            d = i * section + (j + 1) % section
            triangles += [(a, b, c), (a, c, d)]
    return vertices, triangles


def cube(half):
    vertices = [(x * half, y * half, z * half) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    return vertices, [t for a, b, c, d in faces for t in ((a, b, c), (a, c, d))]


def ground(side):
    # the floor's 556 x 559 mm, a millimetre to four above it
    vertices = []
    for i in range(side + 1):
        for j in range(side + 1):
            x, y = 556.0 * i / side, 559.0 * j / side
            vertices.append((x, y, 2.5 + 1.5 * math.sin(x * 0.11) * math.cos(y * 0.13)))
    triangles = []
    for i in range(side):
        for j in range(side):
            a = i * (side + 1) + j
            b, c, d = a + side + 1, a + side + 2, a + 1
            triangles += [(a, b, c), (a, c, d)]
    return vertices, triangles


def colour():
    return [round(rng.uniform(0.15, 0.85), 3) for _ in range(3)]


meshes = []
counts = []


def add(name, geometry, placements=None):
    file = name.replace(" ", "_") + ".obj"
    counts.append((write_obj(file, *geometry), len(placements) if placements else 1))
    entry = {"name": name, "file": file, "reflectance_rgb": colour()}
    if placements:
        entry["placements"] = placements
    meshes.append(entry)


def placement(translation, rotation, scale):
    return {"translation": [round(t, 3) for t in translation], "rotation_degrees": [round(r, 2) for r in rotation],
            "scale": [scale, scale, scale]}


def spot():
    return (rng.uniform(40.0, 516.0), rng.uniform(60.0, 520.0), rng.uniform(30.0, 480.0))


def turn():
    return (rng.uniform(0, 360), rng.uniform(0, 360), rng.uniform(0, 360))


add("ground", ground(708))
for i in range(60):
    add("sphere %d" % (i + 1), sphere(spot(), rng.uniform(8.0, 22.0), [4, 8, 16, 32, 64][i % 5]))
for i in range(29):
    kind = i % 3
    if kind == 0:
        geometry = torus(14.0, 4.0, 12 * (1 + i % 7), 6 * (1 + i % 5))
    elif kind == 1:
        geometry = cube(10.0)
    else:
        geometry = sphere((0.0, 0.0, 0.0), 12.0, 6 + 2 * (i % 8), ripple=0.1)
    add("placed %d" % (i + 1), geometry, [placement(spot(), turn(), round(rng.uniform(0.6, 1.6), 3))])
add("placed rippled sphere", sphere((0.0, 0.0, 0.0), 40.0, 200, ripple=0.08),
    [placement((420.0, 140.0, 90.0), (20, 0, 35), 1.2)])
add("instanced torus", torus(16.0, 5.0, 96, 42), [placement(spot(), turn(), 1.0) for _ in range(8)])
add("instanced cube", cube(9.0), [placement(spot(), turn(), round(rng.uniform(0.5, 1.5), 3)) for _ in range(12)])
add("instanced sphere", sphere((0.0, 0.0, 0.0), 15.0, 32), [placement(spot(), (0, 0, 0), 1.0) for _ in range(6)])

with open(os.path.join(here, "cornell_box.json")) as f:
    description = json.load(f)
description["about"] += (" Beside the quads, %d meshes from OBJ files (relative to this file), flat-shaded, each with"
                         " the diffuse reflectance it gives: a rippled ground, objects where their files put them,"
                         " objects placed by a transform and meshes placed several times." % sum(n for _, n in counts))
description["meshes"] = meshes
with open(os.path.join(out_dir, "many_objects.json"), "w") as f:
    json.dump(description, f, indent=1)
print("wrote %s: %d placed meshes of %d files, %d to %d triangles, %d triangles placed" %
      (os.path.join(out_dir, "many_objects.json"), sum(n for _, n in counts), len(counts), min(t for t, _ in counts),
       max(t for t, _ in counts), sum(t * n for t, n in counts)))
