#!/usr/bin/env bash
# End to end: modo-sim loads the real plug-in, which starts the real quorvelrt, found through a version file in
# a private common folder. A scene whose textured cube is hidden renders first; then the cube is shown and the
# scene rendered again: its centre pixel, seen through the scene's camera, is finite, not black and unlike the
# first frame's. Saving stores the application's data beside the scene; the reopened scene holds the same bytes,
# saves them again unchanged and renders with them, the application reading them as its project; exit quits the
# application and leaves nothing of the link in /dev/shm.
# Usage: run_under_xvfb.sh --window-manager -- modo_e2e.sh modo-sim QuorvelModo.so quorvelrt
set -euo pipefail

sim=$1 plugin=$2 program=$3
source "$(dirname "$0")/../../app/application/drive_program.sh"
sim_pid=
use_test_home modo sim_pid
use_common_folder "$program"
export QUORVELRT_TEST_FRAME=$home/frame.pfm
fail() {
  echo "modo end to end: $*" >&2
  [ -f "$home/host.log" ] && { echo "-- host:" >&2; cat "$home/host.log" >&2; }
  [ -f "$home/QuorvelRT/tmp/quorvelrt.log" ] && { echo "-- program log:" >&2; cat "$home/QuorvelRT/tmp/quorvelrt.log" >&2; }
  exit 1
}

# An 8 x 8 orange texture.
python3 - "$home/wood.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
rows = b''.join(b'\0' + bytes([230, 140, 40]) * 8 for _ in range(8))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 8, 8, 8, 2, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
open(sys.argv[1], 'wb').write(png)
PY

# A cube of 1 m around the origin (hidden at first), an instance of it to the side, the camera 4 m away on +z
# looking down -z: the cube's centre is the image's.
cat > "$home/cube.lxo" <<JSON
{"items": [
  {"type": "mesh", "name": "Cube", "channels": {"hVisible": 1}, "mesh": {"surfaces": [{"tag": "Wood",
    "points": [[-0.5,-0.5,-0.5],[0.5,-0.5,-0.5],[0.5,0.5,-0.5],[-0.5,0.5,-0.5],
               [-0.5,-0.5,0.5],[0.5,-0.5,0.5],[0.5,0.5,0.5],[-0.5,0.5,0.5]],
    "uvs": [[0,0],[1,0],[1,1],[0,1],[0,0],[1,0],[1,1],[0,1]],
    "polygons": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}},
  {"type": "meshInst", "name": "Copy", "source": "Cube", "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 3,0,0,1]},
  {"type": "camera", "name": "Camera", "channels": {"focalLen": 0.05, "apertureX": 0.036},
   "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,4,1]},
  {"type": "polyRender", "name": "Render", "layers": ["Wood mask"]},
  {"type": "mask", "name": "Wood mask", "channels": {"ptag": "Wood"}, "layers": ["Material", "Wood map"]},
  {"type": "advancedMaterial", "name": "Material",
   "channels": {"diffCol.R": 0.9, "diffCol.G": 0.6, "diffCol.B": 0.3, "diffAmt": 1, "rough": 0.5}},
  {"type": "imageMap", "name": "Wood map", "channels": {"effect": "diffColor"}, "links": ["Wood clip", "Wood place"]},
  {"type": "videoStill", "name": "Wood clip", "channels": {"filename": "$home/wood.png"}},
  {"type": "txtrLocator", "name": "Wood place", "channels": {"wrapU": 1, "wrapV": 1}}
]}
JSON
cat > "$home/script" <<SCRIPT
init
open $home/cube.lxo
do 0
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/empty.pfm
channel Cube hVisible 0
do 0
wait-file $home/frame.pfm 200
move-file $home/frame.pfm $home/cube.pfm
save
close
open $home/cube.lxo
save-as $home/resaved.lxo
do 0
exit
SCRIPT

"$sim" "$plugin" "$home/script" "$home/host.log" > "$home/sim.out" 2>&1 &
sim_pid=$!
# The usage notice of a first start is answered whenever it is up; the base name is read from the
# application's command line while it runs.
limit=$((SECONDS + 420))
while kill -0 "$sim_pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$limit" ] || fail "modo-sim did not finish in time"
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
wait "$sim_pid" || fail "modo-sim ended with $?"
sim_pid=

grep -q '^file present .*/frame.pfm' "$home/host.log" || fail "no frame was rendered"
[ "$(grep -c '^file present' "$home/host.log")" = 2 ] || fail "the cube was not rendered"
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

[ -s "$home/cube.lxo.qvd" ] || fail "saving stored no data beside the scene"
cmp -s "$home/cube.lxo.qvd" "$home/resaved.lxo.qvd" || fail "the reopened scene holds other bytes"
python3 - "$home/cube.lxo.qvd" <<'PY' || fail "the side-car file is not one length and its data"
import struct, sys
data = open(sys.argv[1], 'rb').read()
length, = struct.unpack('<Q', data[:8])
assert length == len(data) - 8 and length > 16, (length, len(data))
PY

# The reopened scene's render sent the stored data; the application reads it on its user-interface thread
# before it answers the closing fetch, so a failed read is in its log by the time it has quit.
grep -q 'the host project could not be read' "$home/QuorvelRT/tmp/quorvelrt.log" &&
  fail "the application could not read the data sent after the reopen"
[ -n "$base" ] || fail "the application's base name was never seen"
left=$(ls /dev/shm | grep -F -- "$base" || true)
[ -z "$left" ] || fail "left in /dev/shm: $left"
echo "modo end to end: passed"
