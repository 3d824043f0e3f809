#!/usr/bin/env bash
# Shows a host plug-in feeding the program. The host's fake (rhino-sim, the fake SketchUp in Ruby, modo-sim
# or shade-sim) loads the real plug-in unchanged, opens a small scene (a red box on a grey floor, seen from
# the host's camera) and runs the plug-in's render command; the plug-in starts the program linked to the
# host and sends it the scene. Close the program's window when you have seen enough: the host then unloads
# the plug-in and ends, printing what it logged.
#   bash plugins/show_in_fake_host.sh rhino|sketchup|modo|shade3d [build folder]
# The plug-in finds the program through a version file in a private common folder (QUORVELRT_COMMON_DIR
# for this run only), so nothing of your own set-up changes.
set -euo pipefail

host=${1:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${2:-$source_dir/build}" && pwd)
bin=$build/bin
case $host in
  rhino | sketchup | modo | shade3d) ;;
  *) echo "usage: $0 rhino|sketchup|modo|shade3d [build folder]" >&2; exit 2 ;;
esac
[ -x "$bin/quorvelrt" ] || { echo "$0: no program at $bin/quorvelrt (build it first)" >&2; exit 1; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$host-XXXXXX")
host_pid=
finish() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  rm -rf "$folder"
}
trap finish EXIT

mkdir -p "$folder/common/Ostrand/QuorvelRT/Versions"
printf '1.2.4\n%s\n' "$bin" >"$folder/common/Ostrand/QuorvelRT/Versions/quorvelrt-linux64.ver"
export QUORVELRT_COMMON_DIR=$folder/common
# the host waits on this file while you watch; it appears once the program has ended
closed=$folder/closed

# The box is 1 m wide, on a floor of 4 m, in each host's own units and axes; each scene's camera looks at it.
case $host in
  rhino)
    command=("$bin/rhino-sim" "$bin/QuorvelRhino.so")
    cat >"$folder/scene.json" <<'JSON'
{"units": "millimeters",
 "layers": [{"name": "Default", "color": [200, 200, 200]}, {"name": "Box", "color": [200, 60, 40]}],
 "objects": [
  {"kind": "mesh", "layer": 0, "meshes": [{
    "vertices": [[-2000,-2000,0],[2000,-2000,0],[2000,2000,0],[-2000,2000,0]], "faces": [[0,1,2,3]]}]},
  {"kind": "mesh", "layer": 1, "meshes": [{
    "vertices": [[-500,-500,0],[500,-500,0],[500,500,0],[-500,500,0],
                 [-500,-500,1000],[500,-500,1000],[500,500,1000],[-500,500,1000]],
    "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}],
 "views": [{"name": "Perspective", "active": true, "location": [2800, -3200, 2200],
   "direction": [-0.56, 0.64, -0.4], "up": [0, 0, 1], "frustum": [-0.4, 0.4, -0.3, 0.3, 1, 100000],
   "id": "11111111-2222-4333-8444-555555555555"}]}
JSON
    script=("open $folder/scene.json" render "wait-file $closed 86400" unload) ;;
  sketchup)
    command=(ruby "$source_dir/plugins/sketchup/fake/driver.rb" "$bin/sketchup/QuorvelSketchUp2013.so")
    # inches: the box is 40 inches wide
    cat >"$folder/scene.json" <<'JSON'
{"materials": [{"name": "grey", "color": [200, 200, 200]}, {"name": "red", "color": [200, 60, 40]}],
 "entities": [
  {"type": "face", "name": "floor", "material": "grey", "points": [[-80,-80,0],[80,-80,0],[80,80,0],[-80,80,0]]},
  {"type": "group", "name": "box", "material": "red", "entities": [
    {"type": "face", "points": [[-20,-20,0],[-20,20,0],[20,20,0],[20,-20,0]]},
    {"type": "face", "points": [[-20,-20,40],[20,-20,40],[20,20,40],[-20,20,40]]},
    {"type": "face", "points": [[-20,-20,0],[20,-20,0],[20,-20,40],[-20,-20,40]]},
    {"type": "face", "points": [[20,-20,0],[20,20,0],[20,20,40],[20,-20,40]]},
    {"type": "face", "points": [[20,20,0],[-20,20,0],[-20,20,40],[20,20,40]]},
    {"type": "face", "points": [[-20,20,0],[-20,-20,0],[-20,-20,40],[-20,20,40]]}]}],
 "camera": {"eye": [110, -125, 90], "direction": [-0.56, 0.64, -0.4], "up": [0, 0, 1], "fov": 40}}
JSON
    script=("open $folder/scene.json" render "wait-file $closed 86400" quit) ;;
  modo)
    command=("$bin/modo-sim" "$bin/QuorvelModo.so")
    # metres, y up; the camera stands on +z and looks down -z
    cat >"$folder/scene.lxo" <<'JSON'
{"items": [
  {"type": "mesh", "name": "Floor", "mesh": {"surfaces": [{"tag": "Floor",
    "points": [[-2,0,-2],[2,0,-2],[2,0,2],[-2,0,2]], "polygons": [[0,3,2,1]]}]}},
  {"type": "mesh", "name": "Box", "mesh": {"surfaces": [{"tag": "Box",
    "points": [[-0.5,0,-0.5],[0.5,0,-0.5],[0.5,1,-0.5],[-0.5,1,-0.5],
               [-0.5,0,0.5],[0.5,0,0.5],[0.5,1,0.5],[-0.5,1,0.5]],
    "polygons": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}},
  {"type": "camera", "name": "Camera", "channels": {"focalLen": 0.035, "apertureX": 0.036},
   "matrix": [1,0,0,0, 0,0.95,-0.32,0, 0,0.32,0.95,0, 0,2,4.5,1]},
  {"type": "polyRender", "name": "Render", "layers": ["Floor mask", "Box mask"]},
  {"type": "mask", "name": "Floor mask", "channels": {"ptag": "Floor"}, "layers": ["Floor material"]},
  {"type": "advancedMaterial", "name": "Floor material", "channels": {"diffCol.R": 0.8, "diffCol.G": 0.8, "diffCol.B": 0.8, "diffAmt": 1}},
  {"type": "mask", "name": "Box mask", "channels": {"ptag": "Box"}, "layers": ["Box material"]},
  {"type": "advancedMaterial", "name": "Box material", "channels": {"diffCol.R": 0.8, "diffCol.G": 0.25, "diffCol.B": 0.15, "diffAmt": 1}}
]}
JSON
    script=(init "open $folder/scene.lxo" "do 0" "wait-file $closed 86400" exit) ;;
  shade3d)
    command=("$bin/shade-sim" "$bin/QuorvelShade3D-x64.so")
    # millimetres, y up; without a camera of the scene the program frames what it was sent
    cat >"$folder/scene.json" <<'JSON'
{"surfaces": {"grey": {"diffuse": [0.8, 0.8, 0.8]}, "red": {"diffuse": [0.8, 0.25, 0.15]}},
 "root": {"children": [
  {"name": "floor", "surface": "grey",
   "vertices": [[-2000,0,-2000],[2000,0,-2000],[2000,0,2000],[-2000,0,2000]], "faces": [[0,3,2,1]]},
  {"name": "box", "surface": "red",
   "vertices": [[-500,0,-500],[500,0,-500],[500,1000,-500],[-500,1000,-500],
                [-500,0,500],[500,0,500],[500,1000,500],[-500,1000,500]],
   "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}}
JSON
    script=("open $folder/scene.json" "button 0" "wait-file $closed 86400" unload) ;;
esac
printf '%s\n' "${script[@]}" >"$folder/script"

"${command[@]}" "$folder/script" "$folder/host.log" >"$folder/host.out" 2>&1 &
host_pid=$!
echo "$host: the host runs the plug-in's render command; close Quorvel RT's window to end"
# The program is the host's child once the plug-in has started it; when it has come and gone, the host
# may go on. A host that ends first ends this too.
# (An ended program stays a zombie until the plug-in reaps it, which it does only at its next command.)
running() { local state; state=$(sed -n 's/^[0-9]* (.*) \(.\) .*/\1/p' "/proc/$1/stat" 2>/dev/null); [ -n "$state" ] && [ "$state" != Z ]; }
program=
while kill -0 "$host_pid" 2>/dev/null; do
  if [ -z "$program" ]; then
    for child in $(pgrep -P "$host_pid" 2>/dev/null); do
      [ "$(cat "/proc/$child/comm" 2>/dev/null)" = quorvelrt ] && program=$child
    done
  elif ! running "$program"; then
    touch "$closed"
  fi
  sleep 0.2
done
status=0
wait "$host_pid" || status=$?
host_pid=
echo "-- what the host logged:"
cat "$folder/host.log" 2>/dev/null || cat "$folder/host.out"
exit "$status"
