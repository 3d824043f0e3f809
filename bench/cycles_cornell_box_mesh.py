# Renders a quad scene with meshes (make_mesh_scene.py's cornell_box_mesh.json, make_many_scene.py's
# many_objects.json) with Cycles, set up as the shared cycles_cornell_box.py sets up the box, which this
# runs with each mesh of the description added before the render, once for each of its placements:
#   blender -b --factory-startup -P bench/cycles_cornell_box_mesh.py -- SCENE.json OUT.exr [THREADS] [SPP]
# The shared script is found through QUORVEL_CYCLES_SCRIPT, else at ../shared/bench/cycles_cornell_box.py
# from the current folder. Prints "CYCLES_RENDER_SECONDS <seconds>" as the shared script does (the render
# with Cycles' scene sync and BVH build, without the import).
import bpy, json, math, os, sys

shared = os.environ.get("QUORVEL_CYCLES_SCRIPT", "../shared/bench/cycles_cornell_box.py")
source = open(shared).read()
# everything before the timed render is the shared set-up; the meshes join the scene it built
timer = "t = time.time()\n"
if source.count(timer) != 1:
    sys.exit("cycles_cornell_box_mesh: the shared script no longer times its render with one \"%s\"" % timer.strip())
set_up, render = source.split(timer)
exec(compile(set_up, shared, "exec"))

scene_file = sys.argv[sys.argv.index("--") + 1]
for m in json.load(open(scene_file)).get("meshes", []):
    path = os.path.join(os.path.dirname(os.path.abspath(scene_file)), m["file"])
    before = set(bpy.data.objects)
    # the file's axes as they are: x, y, z of the scene
    bpy.ops.wm.obj_import(filepath=path, forward_axis="Y", up_axis="Z")
    imported = list(set(bpy.data.objects) - before)
    for ob in imported:
        ob.data.materials.clear()
        ob.data.materials.append(material(m["name"], m.get("reflectance_rgb"), m.get("emitted_radiance_rgb")))
        ob.data.polygons.foreach_set("use_smooth", [False] * len(ob.data.polygons))
        print("mesh %s: %d faces, box %s to %s" % (m["name"], len(ob.data.polygons), tuple(ob.bound_box[0]),
                                                   tuple(ob.bound_box[6])))
    # each placement scales, turns about x, then y, then z, and translates; the copies share the mesh
    placements = m.get("placements", [])
    for i, p in enumerate(placements):
        for ob in imported:
            placed = ob if i == 0 else ob.copy()
            if i > 0:
                sc.collection.objects.link(placed)
            placed.scale = p.get("scale", [1, 1, 1])
            placed.rotation_mode = "XYZ"
            placed.rotation_euler = [math.radians(a) for a in p.get("rotation_degrees", [0, 0, 0])]
            placed.location = p.get("translation", [0, 0, 0])

exec(compile(timer + render, shared, "exec"))
