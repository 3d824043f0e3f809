#!/usr/bin/env bash
# End-to-end run of the menus' keys without a modifier (P, G, I, T) in the real program under a window
# manager, with HOME in a temporary folder, sent to its window from the render view and from the graph view.
# The project is one glowing wall that fills the view, its instance under a chain of two transforms. A click
# in the render view picks the wall's instance, material and topmost transform; a key then changes that
# selection, and the view's own delete key deletes what it holds (Delete in the render view; Backspace in
# the graph view, which the render view does not take, so a key sent to the wrong view shows); or P parents
# it. The project saved after each step shows what the key did: I leaves the instance, G its mesh, T its
# topmost transform to be deleted, P adds a transform above that one, also with the instance alone
# selected. Ctrl+Z takes each step back before the next.
# Usage: run_under_xvfb.sh --window-manager -- menu_keys_e2e.sh quorvelrt make_sample_project scene.json \
#          dump_project
set -euo pipefail

program=$1 maker=$2 scene=$3 dump=$4
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home keys program_pid
export QUORVELRT_TEST_FRAME=$home/frame.pfm
fail() { echo "menu keys e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

project=$home/wall.qvt
"$maker" --threads 2 --transforms 1 "$scene" "$project" >/dev/null # the wall's own transform and one above it
"$dump" "$project" >"$home/before.txt"
# the nodes the keys pick, by their connections: the instance, its mesh, its transforms up to the topmost
find_instance
topmost=$(feeding "$lower" parent)
[ -n "$instance" ] && [ -n "$mesh" ] && [ -n "$lower" ] && [ -n "$topmost" ] ||
  fail "the project is not one instance under two transforms: $(cat "$home/before.txt")"

find_main_window() { find_window '^Quorvel RT - '; }
saved() { [ "$(stat -c %Y "$project" 2>/dev/null)" != 0 ]; }
# One step, named $1: Ctrl+Z takes the step before back, a click in the render view picks the wall, then
# the rest of the arguments (xdotool's) and Ctrl+S, all in one run, so that the server takes them in order;
# the saved project is dumped into after.txt. Each pick lies a little right of the one before: two clicks
# in one place would make a double click. The file is dated 1970 first: the save gives it today's date.
undo=() picks=0
step() {
  what=$1
  shift
  touch -d @0 "$project"
  xdotool "${undo[@]}" mousemove $((rx - 40 + 10 * picks)) "$ry" click 1 "$@" key --clearmodifiers ctrl+s
  undo=(key --clearmodifiers ctrl+z) picks=$((picks + 1))
  wait_for 300 saved || fail "$what: Ctrl+S saved nothing"
  "$dump" "$project" >"$home/after.txt" || fail "$what: the saved project cannot be read"
}
# The step deleted exactly the node $1 and added none.
deleted_only() {
  [ "$(removed)" = "$1" ] && [ -z "$(added)" ] ||
    fail "$what: deleted \"$(removed)\" and added \"$(added)\", not deleted $1 alone"
}
# The step added one transform above the topmost one and deleted nothing.
parented() {
  local new
  new=$(added)
  [ -n "$new" ] && [ "${new#*;}" = "$new" ] && [ -z "$(removed)" ] ||
    fail "$what: added \"$new\" and deleted \"$(removed)\", not one parent transform"
  grep -qx "kind $new transform" "$home/after.txt" || fail "$what: the added node $new is no transform"
  grep -qx "plug $topmost:parent <- $new" "$home/after.txt" || fail "$what: $new is not the parent of $topmost"
}

"$program" "$project" >"$home/out.txt" 2>&1 &
program_pid=$!
wait_for 600 answer_notice "$log" || { print_stacks "$program_pid"; fail "no \"Resuming renderers...done\""; }
window=
wait_for 100 find_main_window || fail "no main window"
xdotool windowactivate --sync "$window"
# picks are taken from what the renderer has drawn, by then into its canvas
wait_for 600 test -f "$QUORVELRT_TEST_FRAME" || fail "the program wrote no picture of its render"
rx= ry= cx= cy= cw= ch=
wait_for 300 find_render_canvas || fail "no render canvas among the main window's windows"
wait_for 100 find_graph_canvas || fail "no graph canvas among the main window's windows"
gx=$((cx + cw / 2)) gy=$((cy + ch / 2))
[ "$rx $ry" != "$gx $gy" ] || fail "the render and the graph canvas are one window at $rx $ry"

# from the render view, the wall picked there
step "render view, I" key i key Delete
deleted_only "$instance"
step "render view, T" key t key Delete
deleted_only "$topmost"
step "render view, G" key g key Delete
deleted_only "$mesh"
step "render view, P" key p
parented
step "render view, P on the instance alone" key i key p
parented

# from the graph view: a node picked there, which the key before brought to the middle of the graph
# canvas, or the wall picked in the render view and the graph canvas given the keyboard with a middle click
step "graph view, G on the instance picked there" key i mousemove "$gx" "$gy" click 1 key g key BackSpace
deleted_only "$mesh"
step "graph view, P on the transform picked there" key t mousemove "$gx" "$gy" click 1 key p
parented
step "graph view, P on the instance picked there" key i mousemove "$gx" "$gy" click 1 key p
parented
step "graph view, I" mousemove "$gx" "$gy" click 2 key i key BackSpace
deleted_only "$instance"
step "graph view, T" mousemove "$gx" "$gy" click 2 key t key BackSpace
deleted_only "$topmost"

close_without_saving
echo "menu keys e2e: passed (I, G, T and P from the render view and from the graph view)"
