#!/usr/bin/env bash
# End to end: the fake SketchUp loads the real extension, whose client starts the real quorvelrt, found
# through a version file in a private common folder. The empty model renders, then a textured face added
# in front of the camera: its centre pixel is finite, not black and unlike the empty scene's. Saving stores
# the "QuorvelRT" dictionary; the reopened model stores the same bytes again; quitting ends the application
# and leaves nothing of the link in /dev/shm and nothing in the texture folder.
# Usage: run_under_xvfb.sh --window-manager -- sketchup_e2e.sh driver.rb QuorvelSketchUp2013.so quorvelrt
set -euo pipefail

driver=$1 extension=$2 program=$3
source "$(dirname "$0")/../../app/application/drive_program.sh"
driver_pid=
use_test_home sketchup driver_pid
use_common_folder "$program"
export QUORVELRT_TEST_FRAME=$home/frame.pfm
fail() {
  echo "sketchup end to end: $*" >&2
  [ -f "$home/host.log" ] && { echo "-- host:" >&2; cat "$home/host.log" >&2; }
  [ -f "$home/driver.out" ] && { echo "-- driver:" >&2; cat "$home/driver.out" >&2; }
  [ -f "$home/QuorvelRT/tmp/quorvelrt.log" ] && { echo "-- program log:" >&2; cat "$home/QuorvelRT/tmp/quorvelrt.log" >&2; }
  exit 1
}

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
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/empty.pfm
add $face
render
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/face.pfm
save $home/saved.json
quit
open $home/saved.json
close
save $home/resaved.json
quit
SCRIPT


# A sanitizer build names the runtimes that the interpreter must load before the extension.
if [ -n "${QUORVEL_RUBY_PRELOAD:-}" ]; then
  LD_PRELOAD="$QUORVEL_RUBY_PRELOAD" ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
    ruby "$driver" "$extension" "$home/script" "$home/host.log" > "$home/driver.out" 2>&1 &
else
  ruby "$driver" "$extension" "$home/script" "$home/host.log" > "$home/driver.out" 2>&1 &
fi
driver_pid=$!
# The usage notice of a first start is answered whenever it is up; the base name is read from the
# application's command line while it runs.
limit=$((SECONDS + 420))
while kill -0 "$driver_pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$limit" ] || fail "the fake SketchUp did not finish in time"
  notice=$(xdotool search --name '^Quorvel RT Perfomance$' 2>/dev/null | head -n 1) || true
  [ -n "$notice" ] && xdotool windowactivate --sync "$notice" key Return 2>/dev/null || true
  if [ -z "$base" ]; then
    for child in $(pgrep -P "$driver_pid" 2>/dev/null); do
      base=$(tr '\0' '\n' < "/proc/$child/cmdline" 2>/dev/null | sed -n '/^-shm$/{n;p}') || true
      [ -n "$base" ] && break
    done
  fi
  sleep 0.2
done
wait "$driver_pid" || fail "the fake SketchUp ended with $?"
driver_pid=

[ "$(grep -c '^file present' "$home/host.log")" = 2 ] || fail "the two renders did not both give a frame"
python3 - "$home/empty.pfm" "$home/face.pfm" <<'PY' || fail "the face is not seen at the centre"
import math, struct, sys
def centre(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    width, height = map(int, parts[1].split())
    fmt = '<' if float(parts[2]) < 0 else '>'
    x, y = width // 2, height // 2
    at = ((height - 1 - y) * width + x) * 12
    return struct.unpack(fmt + 'fff', parts[3][at:at + 12])
empty, face = centre(sys.argv[1]), centre(sys.argv[2])
print('empty', empty, 'face', face)
assert all(math.isfinite(v) for v in face) and max(face) > 0, 'not finite or black'
assert any(abs(a - b) > 1e-3 for a, b in zip(face, empty)), 'like the empty scene'
PY

python3 - "$home/saved.json" "$home/resaved.json" <<'PY' || fail "the stored dictionary did not come back whole"
import json, sys
saved = json.load(open(sys.argv[1])).get('dictionaries', {}).get('QuorvelRT')
again = json.load(open(sys.argv[2])).get('dictionaries', {}).get('QuorvelRT')
assert saved and saved.get('serialization_v') == 2 and saved.get('buffer_size', 0) > 16, 'no project data was stored'
assert saved == again, 'the reopened model stores other bytes'
PY

[ -n "$base" ] || fail "the application's base name was never seen"
left=$(ls /dev/shm | grep -F -- "$base" || true)
[ -z "$left" ] || fail "left in /dev/shm: $left"
[ -z "$(ls -A "$home/tmp/QuorvelSketchUp" 2>/dev/null)" ] || fail "textures left: $(ls "$home/tmp/QuorvelSketchUp")"
echo "sketchup end to end: passed"
