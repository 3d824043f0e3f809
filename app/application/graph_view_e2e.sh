#!/usr/bin/env bash
# End-to-end run of the real program's graph view under a window manager, with HOME in a temporary folder.
# The sample project is opened; the graph canvas is the X window OpenGL draws into, zoomed in with the
# wheel, and its nodes are the regions of the body grey (70) on it. A click on a node paints it in the selected grey (120); a drag moves
# it, Ctrl+Z puts it back; a second node is dragged and the project saved with Ctrl+S. The saved file,
# read back, holds that one node moved to the right, every other node where it was and every edge.
# Usage: run_under_xvfb.sh --window-manager -- graph_view_e2e.sh quorvelrt make_sample_project scene.json \
#          dump_project screen_regions
set -euo pipefail

program=$1 maker=$2 scene=$3 dump=$4 regions=$5
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home graph program_pid
fail() { echo "graph view e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

"$maker" "$scene" "$home/sample.qvt" >/dev/null
"$dump" "$home/sample.qvt" >"$home/before.txt"

find_main_window() { find_window '^Quorvel RT - '; }

find_canvas() { find_graph_canvas; }
# The regions of one grey on the canvas, largest first: "centre-x centre-y pixels ...".
regions_of() { "$regions" "$cx" "$cy" "$cw" "$ch" "$1" 300; }
has_regions() { [ -n "$(regions_of "$1")" ]; }
no_regions() { [ -z "$(regions_of "$1")" ]; }
drag() { # from x y by dx dy, in small steps as a hand does, well after any click (no double click)
  sleep 1
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  for step in $(seq 1 12); do
    xdotool mousemove $(($1 + $3 * step / 12)) $(($2 + $4 * step / 12))
    sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
}

"$program" "$home/sample.qvt" >"$home/out.txt" 2>&1 &
pid=$!
program_pid=$pid
wait_for 600 answer_notice "$log" || { print_stacks "$pid"; fail "no \"Resuming renderers...done\""; }
window=
wait_for 100 find_main_window || fail "no main window"
xdotool windowactivate --sync "$window"
cx= cy= cw= ch=
wait_for 100 find_canvas || fail "no graph canvas among the main window's windows"
# six notches of the wheel zoom in on the middle of the fitted graph, where the nodes are large enough
# to take with the mouse
xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.1; done
wait_for 100 has_regions 70 || fail "the canvas at ${cw}x${ch}+${cx}+${cy} shows no node body"
no_regions 120 || fail "a node is selected before any click"

# the first node: clicked it is selected, dragged it moves, Ctrl+Z puts it back
read -r ax ay _ < <(regions_of 70)
xdotool mousemove "$ax" "$ay" click 1
wait_for 50 has_regions 120 || fail "a click on the node at $ax,$ay selected nothing"
drag "$ax" "$ay" 60 25
moved_to() { regions_of 120 | awk -v x=$(($1 + 60)) -v y=$(($2 + 25)) '($1-x)^2 + ($2-y)^2 < 100 { found=1 } END { exit !found }'; }
wait_for 100 moved_to "$ax" "$ay" || fail "the dragged node is not under the pointer: $(regions_of 120 | head -n 3)"
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+z
back_at() { regions_of 120 | awk -v x="$1" -v y="$2" '($1-x)^2 + ($2-y)^2 < 100 { found=1 } END { exit !found }'; }
wait_for 100 back_at "$ax" "$ay" || fail "Ctrl+Z did not put the node back: $(regions_of 120 | head -n 3)"

# a second node, away from the first, dragged and saved
read -r bx by _ < <(regions_of 70 | awk -v x="$ax" -v y="$ay" '($1-x)^2 + ($2-y)^2 > 900' | head -n 1)
[ -n "$bx" ] || fail "no second node on the canvas"
xdotool mousemove "$bx" "$by" click 1
# the drag starts once the click took: a slow program may still be handling it
wait_for 100 back_at "$bx" "$by" || fail "a click on the second node at $bx,$by selected nothing"
drag "$bx" "$by" 60 25
wait_for 100 moved_to "$bx" "$by" || fail "the second node did not move"
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
wait_for 300 test -f "$home/sample.qvt.bak" || fail "Ctrl+S wrote no .bak"

# closed, answering No if the program asks about changes after the save
find_question() { question=$(xdotool search --name '^Quorvel RT$' 2>/dev/null | head -n 1) || true; [ -n "$question" ]; }
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
question=
if wait_for 30 find_question; then
  xdotool windowactivate --sync "$question" key --clearmodifiers alt+n
fi
wait_for 300 bash -c "! kill -0 $pid 2>/dev/null" || { kill -9 "$pid"; fail "the program did not end"; }
wait "$pid" || fail "the program ended with $?"
program_pid=
! toolkit_warnings "$home/out.txt" || fail "toolkit warnings"

# the saved project: the same edges, one node moved to the right, the others where they were
"$dump" "$home/sample.qvt" >"$home/after.txt" || fail "the saved project cannot be read"
diff <(grep '^edge ' "$home/before.txt") <(grep '^edge ' "$home/after.txt") >&2 || fail "the edges changed"
[ "$(grep -c '^node ' "$home/after.txt")" = "$(grep -c '^node ' "$home/before.txt")" ] || fail "the nodes changed"
changed=$(diff <(grep '^node ' "$home/before.txt") <(grep '^node ' "$home/after.txt") | grep -c '^>' || true)
[ "$changed" = 1 ] || { diff "$home/before.txt" "$home/after.txt" >&2; fail "$changed nodes moved, not one"; }
read -r _ name x0 _ < <(diff <(grep '^node ' "$home/before.txt") <(grep '^node ' "$home/after.txt") | grep '^<' | sed 's/^< //')
read -r _ name1 x1 _ < <(diff <(grep '^node ' "$home/before.txt") <(grep '^node ' "$home/after.txt") | grep '^>' | sed 's/^> //')
[ "$name" = "$name1" ] || fail "the moved node changed its name: $name / $name1"
awk -v a="$x0" -v b="$x1" 'BEGIN { exit !(b > a) }' || fail "$name moved from x $x0 to $x1, not to the right"
[ ! -f "$home/tmp/debuginfo.mdmp" ] || fail "the program crashed: $(head -n 20 "$home/tmp/debuginfo.mdmp")"
echo "graph view e2e: passed ($name moved from x $x0 to $x1)"
