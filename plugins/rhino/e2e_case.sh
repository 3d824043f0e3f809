# The Rhino case of plugins/fake_host_e2e.sh, which sources it.
# An empty document renders, then a box opened while the application runs is shown under the document's
# own view. Saving stores the plug-in chunk; the reopened document holds the same bytes; unloading quits the
# application.
host_name=rhino

# The documents and the host's script: a frame of the empty scene into empty.pfm, one of the object into
# object.pfm.
write_case() {
# A box of 1 m standing on the origin, seen from 5 m in front, 0.6 m up, looking slightly down: in the
# 1024 x 512 picture it spans rows 93 to 284 (the image's centre among them) and columns 416 to 606. Framed
# on the box, the view would fill the picture with it.
view='"views": [{"name": "Perspective", "active": true, "location": [0, -5000, 600],
  "direction": [0, 1, -0.1], "up": [0, 0, 1], "frustum": [-0.4, 0.4, -0.3, 0.3, 1, 100000],
  "id": "11111111-2222-4333-8444-555555555555"}]'
cat > "$home/empty.json" <<JSON
{"units": "millimeters", "layers": [{"name": "Default"}], $view}
JSON
cat > "$home/box.json" <<JSON
{"units": "millimeters", "layers": [{"name": "Default", "color": [220, 220, 220]}],
 "objects": [{"kind": "mesh", "meshes": [{
   "vertices": [[-500,-500,0],[500,-500,0],[500,500,0],[-500,500,0],
                [-500,-500,1000],[500,-500,1000],[500,500,1000],[-500,500,1000]],
   "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}],
 $view}
JSON
cat > "$home/script" <<SCRIPT
open $home/empty.json
render
$(await_frame empty)
open $home/box.json
$(await_frame object)
save $home/saved.json
close
open $home/saved.json
save $home/resaved.json
render
unload
SCRIPT
}

# What the host stored and kept, and the view the opened box was shown under.
check_case() {
python3 - "$home/empty.pfm" "$home/object.pfm" <<'PY' || fail "the box opened while linked is not seen under its document's view"
import struct, sys
def patch_mean(path, x, y, half=16):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    width, height = map(int, parts[1].split())
    fmt = '<' if float(parts[2]) < 0 else '>'
    total, count = 0.0, 0
    for row in range(int(y * height) - half, int(y * height) + half):
        for column in range(int(x * width) - half, int(x * width) + half):
            at = ((height - 1 - row) * width + column) * 12
            total += sum(struct.unpack(fmt + 'fff', parts[3][at:at + 12]))
            count += 1
    return total / count
# well below the box under the document's view: the environment, as in the empty scene's picture
empty, seen = patch_mean(sys.argv[1], 0.5, 0.78), patch_mean(sys.argv[2], 0.5, 0.78)
print('below the box: empty', empty, 'object', seen)
assert abs(seen - empty) < 0.25 * empty, 'the box reaches below where the view puts it'
PY
python3 - "$home/saved.json" "$home/resaved.json" <<'PY' || fail "the stored chunk did not come back whole"
import json, sys
saved = json.load(open(sys.argv[1])).get('plugin_data', '')
again = json.load(open(sys.argv[2])).get('plugin_data', '')
assert saved.startswith('10') and len(saved) > 40, 'no chunk of version 1.0 was stored'
assert saved == again, 'the reopened document holds other bytes'
PY
}
