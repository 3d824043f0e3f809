#!/usr/bin/env python3
# Writes the Cornell box with a finely tessellated shape in it: OUT_DIR/cornell_box_mesh.json, the quads
# of cornell_box.json beside a "meshes" entry, and OUT_DIR/cornell_box_mesh.obj, the shape itself (a
# rippled sphere standing on the short block, about a million flat-shaded triangles, in the scene's
# millimetres with z up). Both renderers read the same two files:
#   python3 bench/make_mesh_scene.py OUT_DIR [BANDS]
# BANDS (500) sets the tessellation: 2 BANDS around and BANDS from pole to pole give 4 BANDS (BANDS - 1)
# triangles.
import json, math, os, sys

here = os.path.dirname(os.path.abspath(__file__))
out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
bands = int(sys.argv[2]) if len(sys.argv) > 2 else 500
if bands < 2:
    sys.exit("make_mesh_scene: BANDS must be at least 2")
around = 2 * bands

# on the short block's top (z = 165), centred over it, clear of the tall block and the walls
centre = (185.0, 169.0, 165.0 + 76.0)
radius = 68.0


def radius_at(theta, phi):
    # ripples a tenth of the radius deep, so that the shape is not a sphere that fewer triangles would do
    return radius * (1.0 + 0.06 * math.sin(9.0 * theta) * math.cos(7.0 * phi) + 0.03 * math.sin(31.0 * theta + 5.0 * phi))


def point(theta, phi):
    r = radius_at(theta, phi)
    return (centre[0] + r * math.sin(theta) * math.cos(phi), centre[1] + r * math.sin(theta) * math.sin(phi),
            centre[2] + r * math.cos(theta))


os.makedirs(out_dir, exist_ok=True)
obj_name = "cornell_box_mesh.obj"
lines = ["# a rippled sphere of %d triangles, written by make_mesh_scene.py" % (2 * around * (bands - 1)), "s off"]
# vertex 1 the north pole, then bands - 1 rings of `around` vertices, then the south pole
lines.append("v %.6f %.6f %.6f" % point(0.0, 0.0))
for ring in range(1, bands):
    theta = math.pi * ring / bands
    for k in range(around):
        lines.append("v %.6f %.6f %.6f" % point(theta, 2.0 * math.pi * k / around))
lines.append("v %.6f %.6f %.6f" % point(math.pi, 0.0))
south = 2 + (bands - 1) * around


def ring_vertex(ring, k):
    return 2 + (ring - 1) * around + k % around


# counter-clockwise seen from outside
for k in range(around):
    lines.append("f 1 %d %d" % (ring_vertex(1, k), ring_vertex(1, k + 1)))
for ring in range(1, bands - 1):
    for k in range(around):
        a, b = ring_vertex(ring, k), ring_vertex(ring, k + 1)
        c, d = ring_vertex(ring + 1, k), ring_vertex(ring + 1, k + 1)
        lines.append("f %d %d %d" % (a, c, d))
        lines.append("f %d %d %d" % (a, d, b))
for k in range(around):
    lines.append("f %d %d %d" % (ring_vertex(bands - 1, k), south, ring_vertex(bands - 1, k + 1)))
with open(os.path.join(out_dir, obj_name), "w") as f:
    f.write("\n".join(lines))
    f.write("\n")

with open(os.path.join(here, "cornell_box.json")) as f:
    description = json.load(f)
description["about"] += (" The mesh, a rippled sphere of about a million triangles on the short block, is read from"
                         " its OBJ file (relative to this file), flat-shaded, with the diffuse reflectance it gives.")
description["meshes"] = [{"name": "rippled sphere", "file": obj_name, "reflectance_rgb": [0.73, 0.73, 0.73]}]
with open(os.path.join(out_dir, "cornell_box_mesh.json"), "w") as f:
    json.dump(description, f, indent=1)
print("wrote %s and %s: %d triangles" % (os.path.join(out_dir, "cornell_box_mesh.json"),
                                         os.path.join(out_dir, obj_name), 2 * around * (bands - 1)))
