#!/usr/bin/env bash
# End to end of the model import under a window manager, with HOME and TMPDIR in a temporary folder: the
# real program, started in import mode (-i), opens a missing model (the failure box is
# shown and answered; the default scene renders its sky) and then an OBJ file (the units dialog is
# answered), and the picture of the second has the model at its centre: finite, not black, and unlike the
# first; the same for the .3dm boxes with render meshes as the modeller saved them (opennurbs/fixtures, of
# archive versions 50 and 80) and for a cube in the SketchUp stand-in's JSON model. The dialogs are answered
# where they stand, without raising them: the units dialog with a click on OK, the boxes with Return to
# the window that has the focus. The model library's log lands in the user's folder beside the program's,
# and a .3dm file cut short is refused in a box titled "Message".
# Usage: run_under_xvfb.sh --window-manager -- import_e2e.sh quorvelrt pfm_probe box_v50.3dm box_v80.3dm
set -euo pipefail

program=$1 probe=$2 box_3dm=$3 box_v80_3dm=$4
source "$(dirname "$0")/../application/drive_program.sh"
source "$(dirname "$0")/e2e_models.sh"
program_pid=
use_test_home import program_pid
fail() { echo "import end to end: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

# a red-free grey cube of 2 units around the origin
write_cube_obj "$home/model.obj"

# Answers whichever of the windows named $@ is up, as it stands: the units dialog with a click on its OK,
# the others with Return to the focused window; true once the frame has been written. The usage notice of
# a first start comes before the import and is raised.
answer_and_wait() {
  local name box
  box=$(xdotool search --name '^Quorvel RT Perfomance$' 2>/dev/null | head -n 1) || true
  [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return 2>/dev/null
  for name in "$@"; do
    box=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1) || true
    [ -n "$box" ] || continue
    if [ "$name" = '^Units$' ]; then
      click_units_ok "$box"
    else
      xdotool key Return 2>/dev/null
    fi
  done
  [ -s "$QUORVELRT_TEST_FRAME" ] && "$probe" "$QUORVELRT_TEST_FRAME" >"$home/probe.txt" 2>/dev/null
}

touch "$home/started"
render() { # model file, frame, the dialogs to answer; leaves the probe's line in $home/probe.txt
  export QUORVELRT_TEST_FRAME=$2
  local model=$1; shift 2
  "$program" -i "$model" >"$home/out.txt" 2>&1 &
  program_pid=$!
  wait_for 1800 answer_and_wait "$@" || { print_stacks "$program_pid"; fail "no picture of $model"; }
  local window=
  wait_for 100 find_window '^Quorvel RT - ' || fail "no main window"
  kill -9 "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

render "$home/missing.obj" "$home/empty.pfm" '^Import Failed$'
read -r _ _ er eg eb <"$home/probe.txt"
render "$home/model.obj" "$home/model.pfm" '^Units$'
# The picture of a model ($1, the probe's line) has it at the centre: finite, lit and unlike the sky.
check_model_picture() {
  local what=$1 width height r g b
  read -r width height r g b <"$home/probe.txt"
  [ "$width" = 1024 ] && [ "$height" = 682 ] || fail "$what: a picture of ${width} x ${height}"
  awk -v r="$r" -v g="$g" -v b="$b" -v er="$er" -v eg="$eg" -v eb="$eb" 'BEGIN {
    finite = (r == r + 0 && r != "nan" && r != "inf" && g != "nan" && b != "nan")
    lit = r + g + b > 1e-4
    d = (r - er) ^ 2 + (g - eg) ^ 2 + (b - eb) ^ 2
    n = er ^ 2 + eg ^ 2 + eb ^ 2
    # a white model lit by the sky can be about as bright as the sky itself, but not of its hue: the
    # chromaticities (r and g over the sum) are compared as well
    s = r + g + b; es = er + eg + eb
    c = lit && es > 0 ? (r / s - er / es) ^ 2 + (g / s - eg / es) ^ 2 : 0
    exit !(finite && lit && (d > 0.01 * n || c > 0.02 ^ 2))
  }' || fail "$what: the model's centre ($r $g $b) is not unlike the sky's ($er $eg $eb)"
  echo "import end to end: $what passed (model $r $g $b, sky $er $eg $eb)"
}
check_model_picture OBJ

# the model library's log is the user's, beside the program's, not in the program's folder
[ -s "$home/QuorvelRT/tmp/assimp_log.txt" ] || fail "no model library log in the user's folder"
[ ! "$(dirname "$program")/assimp_log.txt" -nt "$home/started" ] || fail "the model library's log was written in the program's folder"

cp "$box_3dm" "$home/box.3dm" || fail "no .3dm box"
render "$home/box.3dm" "$home/box.pfm" '^Units$'
check_model_picture 3dm
cp "$box_v80_3dm" "$home/box80.3dm" || fail "no .3dm box of version 80"
render "$home/box80.3dm" "$home/box80.pfm" '^Units$'
check_model_picture "3dm of version 80"

# a .3dm file cut short: "Can't open file: ..." in a box whose title reads "Message"
head -c 4000 "$box_3dm" >"$home/cut.3dm"
"$program" -i "$home/cut.3dm" >"$home/out.txt" 2>&1 &
program_pid=$!
message_box_up() {
  answer_and_wait
  xdotool search --onlyvisible --name '^Message ?$' >/dev/null 2>&1
}
wait_for 1800 message_box_up || fail "the refusal of a cut .3dm file showed no box titled Message"
xdotool key Return
kill -9 "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=
echo "import end to end: the refusal's box is titled"

# the same cube for the SketchUp stand-in: six faces, z up, in inches
cat >"$home/cube.skp" <<'SKP'
{"format": "skp-standin", "units": 0, "camera": {"perspective": false},
 "materials": [{"name": "Grey", "color": [180, 180, 180, 255]}],
 "entities": {"faces": [
   {"vertices": [[-1,-1,-1],[-1,1,-1],[1,1,-1],[1,-1,-1]], "front": 0},
   {"vertices": [[-1,-1,1],[1,-1,1],[1,1,1],[-1,1,1]], "front": 0},
   {"vertices": [[-1,-1,-1],[1,-1,-1],[1,-1,1],[-1,-1,1]], "front": 0},
   {"vertices": [[1,-1,-1],[1,1,-1],[1,1,1],[1,-1,1]], "front": 0},
   {"vertices": [[1,1,-1],[-1,1,-1],[-1,1,1],[1,1,1]], "front": 0},
   {"vertices": [[-1,1,-1],[-1,-1,-1],[-1,-1,1],[-1,1,1]], "front": 0}]}}
SKP
render "$home/cube.skp" "$home/cube-skp.pfm" '^Units$'
check_model_picture skp
