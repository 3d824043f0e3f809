#!/usr/bin/env bash
# End-to-end run of the real program under a window manager, with HOME in a temporary folder, started on a
# project file cut short: the box "Can't open file!" that start-up shows, when no window of the program is
# active yet, stands centred over the main window, not in a corner of the screen; once it is answered the
# program goes on with an empty project.
# Usage: run_under_xvfb.sh --window-manager -- start_up_box_e2e.sh quorvelrt make_sample_project scene.json
set -euo pipefail

program=$1 maker=$2 scene=$3
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home box program_pid
fail() { echo "start-up box e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

"$maker" --threads 2 "$scene" "$home/whole.qvt" >/dev/null
size=$(stat -c %s "$home/whole.qvt")
head -c $((size / 2)) "$home/whole.qvt" >"$home/cut.qvt"

# Sets box to the file box ("Message", the caption of file problems), answering the usage notice of a
# first start on the way.
find_box() {
  answer_usage_notice
  box=$(xdotool search --name '^Message ?$' 2>/dev/null | head -n 1) || true
  [ -n "$box" ]
}
find_main_window() { find_window '^Quorvel RT - '; }
# "<centre x> <centre y>" of a window's inside on the screen
centre() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w) print int(x + w / 2), int(y + h / 2); else exit 1 }'
}

"$program" "$home/cut.qvt" >"$home/out.txt" 2>&1 &
program_pid=$!
box=
wait_for 600 find_box || { print_stacks "$program_pid"; fail "no box for the file cut short"; }
window=
wait_for 100 find_main_window || fail "no main window"
# the window manager has placed the box when it maps it; both are read once, here
read -r bx by < <(centre "$box") || fail "the box went away"
read -r mx my < <(centre "$window") || fail "the main window went away"
echo "the box's middle is at $bx,$by, the main window's at $mx,$my"
# (the box's frame lies a title bar above where it was asked to stand)
[ $((bx - mx)) -le 40 ] && [ $((mx - bx)) -le 40 ] && [ $((by - my)) -le 40 ] && [ $((my - by)) -le 40 ] ||
  fail "the box at $bx,$by does not stand over the middle of the main window at $mx,$my"

xdotool windowactivate --sync "$box" key Return
wait_for 300 grep -q '^Resuming renderers...done$' "$log" || fail "start-up did not go on after the box"
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
title_is "Quorvel RT - untitled" || fail "the title reads \"$(xdotool getwindowname "$window")\", not untitled"
close_without_saving
echo "start-up box e2e: passed"
