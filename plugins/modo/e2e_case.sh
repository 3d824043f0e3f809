# The Modo case of plugins/fake_host_e2e.sh, which sources it.
# A scene whose textured cube is hidden renders first; then the cube is shown and rendered through the
# scene's camera. Saving stores the application's data beside the scene; the reopened scene holds the same
# bytes, saves them again unchanged and renders with them; exit quits the application.
host_name=modo

# The documents and the host's script: a frame of the empty scene into empty.pfm, one of the object into
# object.pfm.
write_case() {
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
$(await_frame empty)
channel Cube hVisible 0
do 0
$(await_frame object)
save
close
open $home/cube.lxo
save-as $home/resaved.lxo
do 0
exit
SCRIPT
}

# What the host stored and kept.
check_case() {
[ -s "$home/cube.lxo.qvd" ] || fail "saving stored no data beside the scene"
cmp -s "$home/cube.lxo.qvd" "$home/resaved.lxo.qvd" || fail "the reopened scene holds other bytes"
python3 - "$home/cube.lxo.qvd" <<'PY' || fail "the side-car file is not one length and its data"
import struct, sys
data = open(sys.argv[1], 'rb').read()
length, = struct.unpack('<Q', data[:8])
assert length == len(data) - 8 and length > 16, (length, len(data))
PY
}
