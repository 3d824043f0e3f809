#!/usr/bin/env bash
# End to end of File > Import as a user does it, under a window manager, with HOME and TMPDIR in a temporary
# folder: the real program starts with its empty project, the File menu is opened from
# the keyboard and Import chosen, the toolkit's file chooser is given the path of a red OBJ cube, the units
# dialog answered with a click on its OK where it stands, and the picture of the new project has the red
# cube at its centre in front of the blue sky.
# Usage: run_under_xvfb.sh --window-manager -- import_dialog_e2e.sh quorvelrt pfm_probe
set -euo pipefail

program=$1 probe=$2
source "$(dirname "$0")/../application/drive_program.sh"
source "$(dirname "$0")/e2e_models.sh"
program_pid=
use_test_home import-dialog program_pid
fail() {
  echo "import through the dialog: $*" >&2
  echo "windows up: $(xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|')" >&2
  [ -f "$log" ] && cat "$log" >&2
  # last, as the test's output may be cut short
  [ -n "${stacks:-}" ] && print_stacks "$program_pid"
  exit 1
}

cat >"$home/red.mtl" <<'MTL'
newmtl red
Kd 0.8 0.05 0.05
MTL
write_cube_obj "$home/red cube.obj" red.mtl red

export QUORVELRT_TEST_FRAME=$home/frame.pfm
"$program" >"$home/out.txt" 2>&1 &
program_pid=$!
window=
wait_for 1800 answer_notice "$log" || { stacks=1; fail "the program did not start"; }
wait_for 100 find_window '^Quorvel RT - untitled$' || fail "no main window"

# F10 opens the File menu with nothing chosen; Import is its fifth entry (New, Open, Save, Save As..., Import).
open_import_dialog() {
  xdotool windowactivate --sync "$window" key F10 2>/dev/null || return 1
  sleep 0.5
  xdotool key Down Down Down Down Down Return
  local dialog
  for _ in $(seq 1 50); do
    dialog=$(xdotool search --name '^Import model$' 2>/dev/null | head -n 1) || true
    [ -n "$dialog" ] && return 0
    sleep 0.1
  done
  xdotool key Escape Escape
  return 1
}
wait_for 5 open_import_dialog || fail "File > Import showed no file chooser"
# The chooser's location field takes a typed path (a space in the name goes through unchanged); Ctrl+L
# selects what the field holds, so a path that did not arrive whole is typed again.
chooser_gone() { ! xdotool search --name '^Import model$' >/dev/null 2>&1; }
choose_model() {
  local chooser
  chooser=$(xdotool search --name '^Import model$' 2>/dev/null | head -n 1) || true
  [ -n "$chooser" ] || return 0
  xdotool windowactivate --sync "$chooser" key ctrl+l 2>/dev/null || return 1
  sleep 0.3
  xdotool type --delay 10 "$home/red cube.obj"
  sleep 0.3
  xdotool key Return
  wait_for 100 chooser_gone
}
wait_for 3 choose_model || fail "the file chooser did not take the model's path"

# Rendering its first passes under the sanitizers on a loaded machine takes minutes.
units_seen=no
answer_units() {
  local box
  box=$(xdotool search --onlyvisible --name '^Units$' 2>/dev/null | head -n 1) || true
  [ -n "$box" ] && units_seen=yes && click_units_ok "$box"
  [ -s "$QUORVELRT_TEST_FRAME" ] && "$probe" "$QUORVELRT_TEST_FRAME" >"$home/probe.txt" 2>/dev/null
}
wait_for 4000 answer_units || { stacks=1; fail "no picture of the imported cube (units dialog seen: $units_seen)"; }

read -r width height r g b <"$home/probe.txt"
[ "$width" = 1024 ] && [ "$height" = 682 ] || fail "a picture of ${width} x ${height}"
# the sky is bluer than red; the cube's lit faces are redder than blue by far
awk -v r="$r" -v g="$g" -v b="$b" 'BEGIN { exit !(r == r + 0 && r > 1e-4 && r > 2 * b && r > 2 * g) }' ||
  fail "the centre ($r $g $b) is not the red cube"
echo "import through the dialog passed (centre $r $g $b)"
