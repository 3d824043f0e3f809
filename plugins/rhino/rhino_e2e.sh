#!/usr/bin/env bash
# End to end: rhino-sim loads the real plug-in and starts the real quorvelrt, found through a version file in a
# private common folder. An empty document renders, then a box under a perspective view: its centre pixel is
# finite, not black and unlike the empty scene's. Saving stores the plug-in chunk; the reopened document holds
# the same bytes; unloading quits the application and leaves nothing of the link in /dev/shm.
# Usage: run_under_xvfb.sh --window-manager -- rhino_e2e.sh rhino-sim QuorvelRhino.so quorvelrt
set -euo pipefail

sim=$1 plugin=$2 program=$3
source "$(dirname "$0")/../../app/application/drive_program.sh"
sim_pid=
use_test_home rhino sim_pid
use_common_folder "$program"
export QUORVELRT_TEST_FRAME=$home/frame.pfm
fail() {
  echo "rhino end to end: $*" >&2
  [ -f "$home/host.log" ] && { echo "-- host:" >&2; cat "$home/host.log" >&2; }
  [ -f "$home/QuorvelRT/tmp/quorvelrt.log" ] && { echo "-- program log:" >&2; cat "$home/QuorvelRT/tmp/quorvelrt.log" >&2; }
  exit 1
}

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
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/empty.pfm
open $home/box.json
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/box.pfm
save $home/saved.json
close
open $home/saved.json
save $home/resaved.json
render
unload
SCRIPT


"$sim" "$plugin" "$home/script" "$home/host.log" > "$home/sim.out" 2>&1 &
sim_pid=$!
# The usage notice of a first start is answered whenever it is up; the base name is read from the
# application's command line while it runs.
limit=$((SECONDS + 420))
while kill -0 "$sim_pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$limit" ] || fail "rhino-sim did not finish in time"
  notice=$(xdotool search --name '^Quorvel RT Perfomance$' 2>/dev/null | head -n 1) || true
  [ -n "$notice" ] && xdotool windowactivate --sync "$notice" key Return 2>/dev/null || true
  if [ -z "$base" ]; then
    for child in $(pgrep -P "$sim_pid" 2>/dev/null); do
      base=$(tr '\0' '\n' < "/proc/$child/cmdline" 2>/dev/null | sed -n '/^-shm$/{n;p}') || true
      [ -n "$base" ] && break
    done
  fi
  sleep 0.2
done
wait "$sim_pid" || fail "rhino-sim ended with $?"
sim_pid=

grep -q '^file present .*/frame.pfm' "$home/host.log" || fail "no frame was rendered"
[ "$(grep -c '^file present' "$home/host.log")" = 2 ] || fail "the box was not rendered"
python3 - "$home/empty.pfm" "$home/box.pfm" <<'PY' || fail "the box is not seen at the centre"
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
empty, box = centre(sys.argv[1]), centre(sys.argv[2])
print('empty', empty, 'box', box)
assert all(math.isfinite(v) for v in box) and max(box) > 0, 'not finite or black'
assert any(abs(a - b) > 1e-3 for a, b in zip(box, empty)), 'like the empty scene'
PY

python3 - "$home/saved.json" "$home/resaved.json" <<'PY' || fail "the stored chunk did not come back whole"
import json, sys
saved = json.load(open(sys.argv[1])).get('plugin_data', '')
again = json.load(open(sys.argv[2])).get('plugin_data', '')
assert saved.startswith('10') and len(saved) > 40, 'no chunk of version 1.0 was stored'
assert saved == again, 'the reopened document holds other bytes'
PY

[ -n "$base" ] || fail "the application's base name was never seen"
left=$(ls /dev/shm | grep -F -- "$base" || true)
[ -z "$left" ] || fail "left in /dev/shm: $left"
echo "rhino end to end: passed"
