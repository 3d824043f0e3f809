#!/usr/bin/env bash
# End to end of the model import under a window manager, with HOME and TMPDIR in a temporary folder: the
# real program, started in import mode (-i), opens a model and the picture it renders is probed. One case a
# run, so that each has the time of a test of its own:
#   sky SKY            a missing model: the failure box is shown and answered, the default scene renders
#                      its sky, and the probe's line of that picture is left in the file SKY
#   obj SKY            an OBJ cube (the units dialog is answered): the picture has the model at its centre,
#                      finite, not black and unlike the sky of SKY; the model library's log lands in the
#                      user's folder beside the program's
#   3dm SKY FILE NAME  the same for a .3dm box with render meshes as the modeller saved them (FILE,
#                      opennurbs/fixtures), reported as NAME
#   skp SKY            the same for a cube in the SketchUp stand-in's JSON model
#   cut FILE           FILE cut short is refused in a box titled "Message"
# The dialogs are answered where they stand, without raising them: the units dialog with a click on OK,
# the boxes with Return while the focus is on them; a dialog is answered once, and again only when it is
# still up ten seconds later (a loaded machine can take that long over an answer, and a second click or key
# after the dialog went would land on the main window).
# Usage: run_under_xvfb.sh --window-manager -- import_e2e.sh quorvelrt pfm_probe CASE ARGS...
set -euo pipefail

program=$1 probe=$2 case=$3
shift 3
source "$(dirname "$0")/../application/drive_program.sh"
source "$(dirname "$0")/e2e_models.sh"
program_pid=
use_test_home "import-$case" program_pid
fail() {
  echo "import end to end ($case): $*" >&2
  [ -f "$log" ] && cat "$log" >&2
  exit 1
}

answered= answered_at=0
# Answers the dialog $1, a window named $2, unless it was answered less than ten seconds ago.
answer_dialog() {
  [ "$1" = "$answered" ] && [ "$SECONDS" -lt $((answered_at + 10)) ] && return 0
  if [ "$2" = '^Units$' ]; then
    click_units_ok "$1" || return 0
  else
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] || return 0
    xdotool key Return 2>/dev/null || return 0
  fi
  answered=$1 answered_at=$SECONDS
}

# Answers whichever of the windows named $@ is up, and the usage notice of a first start; true once the
# frame has been written, with the probe's line in $home/probe.txt.
answer_and_wait() {
  local name box
  answer_usage_notice
  for name in "$@"; do
    box=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1) || true
    [ -n "$box" ] && answer_dialog "$box" "$name"
  done
  [ -s "$QUORVELRT_TEST_FRAME" ] && "$probe" "$QUORVELRT_TEST_FRAME" >"$home/probe.txt" 2>/dev/null
}

# A program that does not go on: what stands on the screen, then its threads' stacks.
fail_stuck() {
  print_windows
  print_stacks "$program_pid"
  fail "$@"
}

render() { # model file, the dialogs to answer; leaves the probe's line in $home/probe.txt
  export QUORVELRT_TEST_FRAME=$home/frame.pfm
  local model=$1 window=
  shift
  "$program" -i "$model" >"$home/out.txt" 2>&1 &
  program_pid=$!
  wait_seconds 450 answer_and_wait "$@" || fail_stuck "no picture of $model"
  wait_seconds 60 find_window '^Quorvel RT - ' || fail_stuck "no main window"
  kill -9 "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

# The picture of a model (the probe's line) has it at the centre: finite, lit and unlike the sky of the
# file $2; $1 names the model.
check_model_picture() {
  local what=$1 width height r g b er eg eb
  read -r width height r g b <"$home/probe.txt"
  read -r _ _ er eg eb <"$2" || fail "no sky in $2"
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

touch "$home/started"
case $case in
sky)
  render "$home/missing.obj" '^Import Failed$'
  read -r width height _ <"$home/probe.txt"
  [ "$width" = 1024 ] && [ "$height" = 682 ] || fail "a picture of ${width} x ${height}"
  cp "$home/probe.txt" "$1"
  echo "import end to end: the sky of a missing model is $(cut -d' ' -f3- "$1")"
  ;;
obj)
  # a red-free grey cube of 2 units around the origin
  write_cube_obj "$home/model.obj"
  render "$home/model.obj" '^Units$'
  check_model_picture OBJ "$1"
  # the model library's log is the user's, beside the program's, not in the program's folder
  [ -s "$home/QuorvelRT/tmp/assimp_log.txt" ] || fail "no model library log in the user's folder"
  [ ! "$(dirname "$program")/assimp_log.txt" -nt "$home/started" ] ||
    fail "the model library's log was written in the program's folder"
  ;;
3dm)
  cp "$2" "$home/box.3dm" || fail "no .3dm box $2"
  render "$home/box.3dm" '^Units$'
  check_model_picture "$3" "$1"
  ;;
skp)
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
  render "$home/cube.skp" '^Units$'
  check_model_picture skp "$1"
  ;;
cut)
  # a .3dm file cut short: "Can't open file: ..." in a box whose title reads "Message"
  head -c 4000 "$1" >"$home/cut.3dm"
  "$program" -i "$home/cut.3dm" >"$home/out.txt" 2>&1 &
  program_pid=$!
  message_box_up() {
    answer_usage_notice
    xdotool search --onlyvisible --name '^Message ?$' >/dev/null 2>&1
  }
  wait_seconds 450 message_box_up || fail_stuck "the refusal of a cut .3dm file showed no box titled Message"
  echo "import end to end: the refusal's box is titled"
  ;;
*)
  fail "no case $case"
  ;;
esac
