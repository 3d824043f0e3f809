#!/usr/bin/env bash
# End to end: shade-sim loads the real plug-in and starts the real quorvelrt, found through a version file in a
# private common folder. An empty scene renders, then a textured cube of 1 m in a scene of its own; with no
# camera sent, the application frames the cube, so its centre pixel is finite, not black and unlike the empty
# scene's. Saving stores the plug-in's stream; the reopened scene holds the same bytes and renders with them, the
# application reading them as its project; unloading quits the application and leaves nothing of the link in
# /dev/shm.
# Usage: run_under_xvfb.sh --window-manager -- shade3d_e2e.sh shade-sim QuorvelShade3D-x64.so quorvelrt
set -euo pipefail

sim=$1 plugin=$2 program=$3
source "$(dirname "$0")/../../app/application/drive_program.sh"
sim_pid=
use_test_home shade3d sim_pid
use_common_folder "$program"
export QUORVELRT_TEST_FRAME=$home/frame.pfm
fail() {
  echo "shade3d end to end: $*" >&2
  [ -f "$home/host.log" ] && { echo "-- host:" >&2; cat "$home/host.log" >&2; }
  [ -f "$home/QuorvelRT/tmp/quorvelrt.log" ] && { echo "-- program log:" >&2; cat "$home/QuorvelRT/tmp/quorvelrt.log" >&2; }
  exit 1
}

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
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/empty.pfm
close
open $home/cube.json
button 0
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/cube.pfm
save $home/saved.json
close
open $home/saved.json
save $home/resaved.json
button 0
unload
SCRIPT

"$sim" "$plugin" "$home/script" "$home/host.log" > "$home/sim.out" 2>&1 &
sim_pid=$!
# The usage notice of a first start is answered whenever it is up; the base names are read from the
# applications' command lines while they run.
bases=
limit=$((SECONDS + 420))
while kill -0 "$sim_pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$limit" ] || fail "shade-sim did not finish in time"
  notice=$(xdotool search --name '^Quorvel RT Perfomance$' 2>/dev/null | head -n 1) || true
  [ -n "$notice" ] && xdotool windowactivate --sync "$notice" key Return 2>/dev/null || true
  for child in $(pgrep -P "$sim_pid" 2>/dev/null); do
    seen=$(tr '\0' '\n' < "/proc/$child/cmdline" 2>/dev/null | sed -n '/^-shm$/{n;p}') || true
    [ -n "$seen" ] && case " $bases " in *" $seen "*) ;; *) bases="$bases $seen"; base=$seen ;; esac
  done
  sleep 0.2
done
wait "$sim_pid" || fail "shade-sim ended with $?"
sim_pid=

[ "$(grep -c '^file present .*/frame.pfm' "$home/host.log")" = 2 ] || fail "the scenes were not rendered"
grep -q '^image saved .*/QuorvelShade3D/adapter-.*/0\.bmp$' "$home/host.log" || fail "the texture was not written"
python3 - "$home/empty.pfm" "$home/cube.pfm" <<'PY' || fail "the cube is not seen at the centre"
import math, struct, sys
def centre(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    width, height = map(int, parts[1].split())
    scale = float(parts[2])
    pixels = parts[3]
    fmt = '<' if scale < 0 else '>'
    x, y = width // 2, height // 2
    at = ((height - 1 - y) * width + x) * 12
    return struct.unpack(fmt + 'fff', pixels[at:at + 12])
empty, cube = centre(sys.argv[1]), centre(sys.argv[2])
print('empty', empty, 'cube', cube)
assert all(math.isfinite(v) for v in cube) and max(cube) > 0, 'not finite or black'
assert any(abs(a - b) > 1e-3 for a, b in zip(cube, empty)), 'like the empty scene'
PY

python3 - "$home/saved.json" "$home/resaved.json" <<'PY' || fail "the stored stream did not come back whole"
import json, sys
key = '61A03B95-5F2A-4FEF-AF8F-C3980B62C87E'
saved = json.load(open(sys.argv[1])).get('streams', {}).get(key, '')
again = json.load(open(sys.argv[2])).get('streams', {}).get(key, '')
assert saved.startswith('02000000') and len(saved) > 40, 'no record of version 2 was stored'
assert saved == again, 'the reopened scene holds other bytes'
PY

# The reopened scene's render sent the stored stream's data; the application reads it on its user-interface
# thread before it answers the closing fetch, so a failed read is in its log by the time it has quit.
grep -q 'the host project could not be read' "$home/QuorvelRT/tmp/quorvelrt.log" &&
  fail "the application could not read the data sent after the reopen"
[ -n "$bases" ] || fail "no application's base name was seen"
for seen in $bases; do
  left=$(ls /dev/shm | grep -F -- "$seen" || true)
  [ -z "$left" ] || fail "left in /dev/shm: $left"
done
echo "shade3d end to end: passed"
