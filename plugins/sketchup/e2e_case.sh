# The SketchUp case of plugins/fake_host_e2e.sh, which sources it.
# The empty model renders, then a textured face added in front of the camera. Saving stores the "QuorvelRT"
# dictionary; the reopened model stores the same bytes again; quitting ends the application and leaves
# nothing in the texture folder.
host_name=sketchup

# The documents and the host's script: a frame of the empty scene into empty.pfm, one of the object into
# object.pfm.
write_case() {
# Inches, Z up: the camera 100 inches before the face, looking at its centre.
cat > "$home/model.json" <<'JSON'
{"materials": [{"name": "amber", "texture": {"filename": "C:\\Textures\\amber.png", "size": [50, 50],
   "pixels": [[[255, 190, 60, 255], [250, 180, 40, 255]], [[240, 200, 70, 255], [255, 170, 50, 255]]]}}],
 "camera": {"eye": [0, -100, 0], "direction": [0, 1, 0], "up": [0, 0, 1], "fov": 40}}
JSON
face='{"type": "face", "name": "amber face", "material": "amber", "points": [[-60, 0, -60], [60, 0, -60], [60, 0, 60], [-60, 0, 60]]}'
cat > "$home/script" <<SCRIPT
open $home/model.json
render
$(await_frame empty)
add $face
render
$(await_frame object)
save $home/saved.json
quit
open $home/saved.json
close
save $home/resaved.json
quit
SCRIPT
}

# What the host stored and kept.
check_case() {
python3 - "$home/saved.json" "$home/resaved.json" <<'PY' || fail "the stored dictionary did not come back whole"
import json, sys
saved = json.load(open(sys.argv[1])).get('dictionaries', {}).get('QuorvelRT')
again = json.load(open(sys.argv[2])).get('dictionaries', {}).get('QuorvelRT')
assert saved and saved.get('serialization_v') == 2 and saved.get('buffer_size', 0) > 16, 'no project data was stored'
assert saved == again, 'the reopened model stores other bytes'
PY
[ -z "$(ls -A "$TMPDIR/QuorvelSketchUp" 2>/dev/null)" ] || fail "textures left: $(ls "$TMPDIR/QuorvelSketchUp")"
}
