# The Shade3D case of plugins/fake_host_e2e.sh, which sources it.
# An empty scene renders, then a textured cube of 1 m in a scene of its own, framed by the application as no
# camera is sent. Saving stores the plug-in's stream; the reopened scene holds the same bytes and renders
# with them; unloading quits the application.
host_name=shade3d

# The documents and the host's script: a frame of the empty scene into empty.pfm, one of the object into
# object.pfm.
write_case() {
cat > "$home/empty.json" <<JSON
{"root": {}}
JSON
# Millimetres, as Shade3D keeps them: the cube is 1,000 mm wide. Its surface maps an image that has no file
# of its own, so the plug-in writes it as a BMP for the application.
cat > "$home/cube.json" <<JSON
{"images": {"orange": {"width": 8, "height": 8, "color": [230, 140, 40]}},
 "surfaces": {"painted": {"diffuse": [1, 1, 1],
   "layers": [{"kind": 0, "image": "orange", "projection": 2, "size": [1000, 1000]}]}},
 "root": {"children": [{"name": "cube", "surface": "painted",
   "vertices": [[-500,-500,-500],[500,-500,-500],[500,500,-500],[-500,500,-500],
                [-500,-500,500],[500,-500,500],[500,500,500],[-500,500,500]],
   "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}}
JSON
cat > "$home/script" <<SCRIPT
open $home/empty.json
button 0
$(await_frame empty)
close
open $home/cube.json
button 0
$(await_frame object)
save $home/saved.json
close
open $home/saved.json
save $home/resaved.json
button 0
unload
SCRIPT
}

# What the host stored and kept.
check_case() {
grep -q '^image saved .*/QuorvelShade3D/adapter-.*/0\.bmp$' "$home/host.log" || fail "the texture was not written"
python3 - "$home/saved.json" "$home/resaved.json" <<'PY' || fail "the stored stream did not come back whole"
import json, sys
key = '61A03B95-5F2A-4FEF-AF8F-C3980B62C87E'
saved = json.load(open(sys.argv[1])).get('streams', {}).get(key, '')
again = json.load(open(sys.argv[2])).get('streams', {}).get(key, '')
assert saved.startswith('02000000') and len(saved) > 40, 'no record of version 2 was stored'
assert saved == again, 'the reopened scene holds other bytes'
PY
}
