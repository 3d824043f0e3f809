# The Rhino case of plugins/fake_host_e2e.sh, which sources it.
# An empty document renders, then a box under a perspective view. Saving stores the plug-in chunk; the
# reopened document holds the same bytes; unloading quits the application.
host_name=rhino

# The documents and the host's script: a frame of the empty scene into empty.pfm, one of the object into
# object.pfm.
write_case() {
# A box of 1 m around the origin, seen from 4 m away along the view's direction: its centre is the image's.
view='"views": [{"name": "Perspective", "active": true, "location": [2400, -2400, 2000],
  "direction": [-0.6, 0.6, -0.5], "up": [0, 0, 1], "frustum": [-0.4, 0.4, -0.3, 0.3, 1, 100000],
  "id": "11111111-2222-4333-8444-555555555555"}]'
cat > "$home/empty.json" <<JSON
{"units": "millimeters", "layers": [{"name": "Default"}], $view}
JSON
cat > "$home/box.json" <<JSON
{"units": "millimeters", "layers": [{"name": "Default", "color": [220, 220, 220]}],
 "objects": [{"kind": "mesh", "meshes": [{
   "vertices": [[-500,-500,-500],[500,-500,-500],[500,500,-500],[-500,500,-500],
                [-500,-500,500],[500,-500,500],[500,500,500],[-500,500,500]],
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

# What the host stored and kept.
check_case() {
python3 - "$home/saved.json" "$home/resaved.json" <<'PY' || fail "the stored chunk did not come back whole"
import json, sys
saved = json.load(open(sys.argv[1])).get('plugin_data', '')
again = json.load(open(sys.argv[2])).get('plugin_data', '')
assert saved.startswith('10') and len(saved) > 40, 'no chunk of version 1.0 was stored'
assert saved == again, 'the reopened document holds other bytes'
PY
}
