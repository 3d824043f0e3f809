#!/usr/bin/env bash
# End-to-end run of the real program's graph view under a window manager, with HOME in a temporary folder.
# The sample project is opened; the graph canvas is the X window OpenGL draws into, zoomed in with the
# wheel, and its nodes are the regions of the body grey (70) on it. A click on a node paints it in the selected grey (120); a drag moves
# it, Ctrl+Z puts it back; a second node is dragged. s3 (one of the sample's surface instances, the last of
# its row) is then found through the outliner, which brings it into the view, and the view panned until the
# canvas centre lies in the free space right of it; a Scene is added there through the view's "Add..." tool,
# undone and redone, and s3 is connected to its first input by a drag between their points; the project is
# saved with Ctrl+S. The saved file, read back, holds that one node moved to the right, every other node
# where it was, the new node where it was added and the one new edge.
# Usage: run_under_xvfb.sh --window-manager -- graph_view_e2e.sh quorvelrt make_sample_project scene.json \
#          dump_project screen_regions
set -euo pipefail

program=$1 maker=$2 scene=$3 dump=$4 regions=$5
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home graph program_pid
fail() { echo "graph view e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

"$maker" --threads 2 "$scene" "$home/sample.qvt" >/dev/null # renders on two threads beside other tests
"$dump" "$home/sample.qvt" >"$home/before.txt"
# The dump's node lines are "node <name> <x> <y>", and names may hold spaces: the name is all but the
# first field and the last two.
node_lines() { grep '^node ' "$1" | awk '{ name = $2; for (i = 3; i <= NF - 2; ++i) name = name " " $i; print name "|" $(NF - 1) "|" $NF }'; }
target=s3
IFS='|' read -r _ tx ty < <(node_lines "$home/before.txt" | grep "^$target|") || true
[ -n "$ty" ] || fail "the sample has no node $target"
# s3 is the last of its row: right of it is room for the node the test adds
node_lines "$home/before.txt" | awk -F'|' -v x="$tx" -v y="$ty" '$3 == y && $2 > x { exit 1 }' ||
  fail "$target is not the last node of its row"

find_main_window() { find_window '^Quorvel RT - '; }

find_canvas() { find_graph_canvas; }
# The regions of one grey on the canvas, largest first: "centre-x centre-y pixels ...".
regions_of() { "$regions" "$cx" "$cy" "$cw" "$ch" "$1" 300; }
has_regions() { [ -n "$(regions_of "$1")" ]; }
no_regions() { [ -z "$(regions_of "$1")" ]; }
drag() { # from x y by dx dy, in small steps as a hand does, well after any click (no double click)
  # one xdotool run for the whole gesture: the server takes each client's requests in its own turn, so
  # separate runs can reach a busy server out of order (a press behind the first steps of its own drag)
  local gesture=(mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep 0.3) step
  for step in $(seq 1 12); do
    gesture+=(mousemove $(($1 + $3 * step / 12)) $(($2 + $4 * step / 12)) sleep 0.1)
  done
  sleep 1
  xdotool "${gesture[@]}" sleep 0.3 mouseup 1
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
# ten notches of the wheel zoom in on the middle of the fitted graph, where the nodes are large enough
# to take with the mouse
xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
for _ in $(seq 1 10); do xdotool click 4; sleep 0.1; done
# the wheel's notches may still be on their way (on a loaded machine for a while): the canvas is read once it
# shows the same three times over a second, and acted on as that read shows it
wait_for 100 unchanged_for_a_second regions_of 70 || fail "the canvas at ${cw}x${ch}+${cx}+${cy} shows no node body, or no still one"
no_regions 120 || fail "a node is selected before any click"

# the first node: clicked it is selected, dragged it moves, Ctrl+Z puts it back
# of the bodies on the input, a node wholly on the canvas and not overlapping another (one body high), its
# middle on its body, with room on the canvas for the drag below
single_bodies() {
  awk -v l="$cx" -v t="$cy" -v r=$((cx + cw)) -v b=$((cy + ch)) '$4 > l && $5 > t && $4 + $6 + 60 < r && $5 + $7 + 25 < b && $7 <= 20'
}
read -r ax ay _ < <(single_bodies <<<"$still") || true
[ -n "$ax" ] || fail "no node on its own on the canvas: $(regions_of 70 | head -n 3)"
xdotool mousemove "$ax" "$ay" click 1
wait_for 50 has_regions 120 || fail "a click on the node at $ax,$ay selected nothing"
drag "$ax" "$ay" 60 25
# (within 15 pixels: the first small step of a drag may go to its start)
moved_to() { regions_of 120 | awk -v x=$(($1 + 60)) -v y=$(($2 + 25)) '($1-x)^2 + ($2-y)^2 < 225 { found=1 } END { exit !found }'; }
wait_for 100 moved_to "$ax" "$ay" ||
  fail "the node dragged from $ax,$ay by 60,25 is not under the pointer: $(regions_of 120 | head -n 3)"
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+z
back_at() { regions_of 120 | awk -v x="$1" -v y="$2" '($1-x)^2 + ($2-y)^2 < 225 { found=1 } END { exit !found }'; }
wait_for 100 back_at "$ax" "$ay" || fail "Ctrl+Z did not put the node back: $(regions_of 120 | head -n 3)"

# a second node, away from the first, dragged and saved
wait_for 100 unchanged_for_a_second regions_of 70 || fail "the canvas does not settle after Ctrl+Z"
read -r bx by _ < <(single_bodies <<<"$still" | awk -v x="$ax" -v y="$ay" '($1-x)^2 + ($2-y)^2 > 900' | head -n 1) || true
[ -n "$bx" ] || fail "no second node on the canvas"
xdotool mousemove "$bx" "$by" click 1
# the drag starts once the click took: a slow program may still be handling it
wait_for 100 back_at "$bx" "$by" || fail "a click on the second node at $bx,$by selected nothing"
drag "$bx" "$by" 60 25
wait_for 100 moved_to "$bx" "$by" || fail "the second node did not move"

# The view's tools are the bright icons on its tool bar, just above the canvas, from the left: lock, zoom
# in, zoom out, zoom extents, "Add...".
tool_icons() {
  for grey in 210 220 230 240 250; do "$regions" "$cx" $((cy - 40)) 250 40 "$grey" 1; done |
    awk '{ print $1, $2 }' | sort -n |
    awk 'NR > 1 && $1 - last > 8 { print int(sx / n), int(sy / n); sx = sy = n = 0 } { sx += $1; sy += $2; n++; last = $1 } END { if (n) print int(sx / n), int(sy / n) }'
}
mapfile -t tools < <(tool_icons)
read -r addx addy <<<"${tools[4]:-}"
[ -n "$addx" ] || fail "not five tools on the view's tool bar: ${tools[*]}"
# The regions of one grey ($1) on the canvas down to $2 pixels, as regions_of gives them. A body's right
# end is where its node ends; its left end lies past the icon. A node is 1 unit high and as wide as the
# larger of its inputs + 1 and 0.45 per letter of its name + 2: s3, with its geometry, transform and
# material inputs, is 4 units wide, a new Scene 4.25.
bodies() { "$regions" "$cx" "$cy" "$cw" "$ch" "$1" "${2:-20}"; }
half=2

# s3 is found by its name: typed into the outliner's name filter (the attribute editor's left pane, docked
# at the top of the left column, at a fixed offset from the top left corner of the main window's own area,
# below the menus and the tool bar), s3 is the first row below "Project", and a click on it selects it and
# brings it to the middle of the graph view, as large as the view's focus makes one node. Its box, the one
# selected, is then measured.
# The filter's rows are clicked once they show the same over a second (the rows only: the field's caret blinks).
wx= wy=
find_client_corner || fail "the main window's own area is not on the screen"
outliner_rows() { import -window root -crop 330x250+$((wx + 1))+$((wy + 118)) rgb:- 2>/dev/null | md5sum; }
xdotool mousemove $((wx + 168)) $((wy + 93)) click 1
sleep 0.5 # (a hand's pause between the click and the typing)
xdotool type --delay 50 "$target"
wait_for 100 same_for_a_second outliner_rows || fail "the outliner does not settle after the filter's text"
xdotool mousemove $((wx + 100)) $((wy + 135)) click 1
# the selected body in the middle of the canvas: its right end, top and bottom
focused() {
  bodies 120 300 | awk -v x=$((cx + cw / 2)) -v y=$((cy + ch / 2)) 'NR == 1 && ($1-x)^2 + ($2-y)^2 < 2500 { print $4 + $6, $5, $5 + $7, $6 }'
}
wait_for 100 unchanged_for_a_second focused || fail "a click on $target in the outliner did not bring it to the graph view's middle"
read -r px top bottom width <<<"$still"
py=$(((top + bottom) / 2))
unit=$(awk -v w="$width" -v h="$half" 'BEGIN { printf "%.3f", w / (2 * h) }')

# a pan with the right button takes it left of the canvas centre, where the new node will be added: in its
# row, right of it, where the sample has no node
nearest() { # of the bodies on the input, the one whose right end and middle are nearest to x y: its right end, top and bottom
  awk -v x="$1" -v y="$2" '{ d = ($4 + $6 - x)^2 + ($5 + $7 / 2 - y)^2; if (best == "" || d < best) { best = d; line = $4 + $6 " " $5 " " $5 + $7 } } END { print line }'
}
pan() { # by dx dy, in small steps from where the canvas has room for it
  local fromx=$((cx + cw / 2 - $1 / 2)) fromy=$((cy + ch / 2 - $2 / 2))
  local gesture=(mousemove "$fromx" "$fromy" mousedown 3 sleep 0.3) step
  for step in $(seq 1 12); do
    gesture+=(mousemove $((fromx + $1 * step / 12)) $((fromy + $2 * step / 12)) sleep 0.1)
  done
  xdotool "${gesture[@]}" sleep 0.3 mouseup 3
}
canvas_changed() { [ "$(bodies 70)" != "$1" ]; }
# where s3's right end and middle should go: 8 units left of the canvas centre
wantx=$(awk -v c=$((cx + cw / 2)) -v u="$unit" -v h="$half" 'BEGIN { printf "%d", c - 8 * u + h * u }')
wanty=$((cy + ch / 2))
for attempt in 1 2 3 4; do
  wait_for 100 unchanged_for_a_second bodies 120 300 || fail "$target is not on the canvas, or not drawn still"
  read -r right top bottom < <(nearest "$px" "$py" <<<"$still") || true
  [ -n "$right" ] || fail "$target is not on the canvas"
  px=$right py=$(((top + bottom) / 2))
  dx=$((wantx - px)) dy=$((wanty - py))
  [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ] && break
  shown=$(bodies 70)
  pan "$dx" "$dy"
  # measured again once the canvas shows the move (a pan that did not take is tried again)
  wait_for 50 canvas_changed "$shown" || true
  wait_for 100 unchanged_for_a_second regions_of 70 || fail "the canvas does not settle after a pan"
  px=$((px + dx)) py=$((py + dy))
done

# "Add..." opens a menu, the large white window; Objects is the first sub-menu after Container, Input and
# Output, and Scene its third entry after "From file..." and Instancer. The new node is added in the middle
# of the view and selected.
menu_shown() { [ -n "$("$regions" 0 0 1280 1024 255 20000)" ]; }
added_at_centre() { bodies 120 100 | awk -v x=$((cx + cw / 2)) -v y=$((cy + ch / 2)) -v u="$unit" '($1-x)^2 + ($2-y)^2 < (2 * u)^2 { found=1 } END { exit !found }'; }
added=
for attempt in 1 2 3; do
  xdotool mousemove "$addx" "$addy" click 1
  if wait_for 100 menu_shown; then
    for key in Down Down Down Down Right Down Down Return; do xdotool key "$key"; sleep 0.2; done
    if wait_for 100 added_at_centre; then added=1; break; fi
  fi
  xdotool key Escape
done
[ -n "$added" ] || fail "no node was added at the canvas centre through \"Add...\""
# the Add is one undo step of its own: Ctrl+Z takes the node away at once, Ctrl+Y brings it back
not_at_centre() { ! added_at_centre; }
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+z
wait_for 100 not_at_centre || fail "Ctrl+Z right after \"Add...\" left the new node"
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+y
wait_for 100 added_at_centre || fail "Ctrl+Y did not bring the added node back"

# From s3's one output, in the middle of its bottom edge, to the Scene's first of three inputs, a quarter
# of its width from its left end on its top edge. The points are drawn on the bodies' edges, and a press
# there takes the point, not the body under it. The Scene's pieces of the selected grey (its caption and
# icon cut them) make up its box.
wait_for 100 unchanged_for_a_second bodies 70 300 || fail "the canvas does not settle after Ctrl+Y"
read -r right top bottom < <(nearest "$px" "$py" <<<"$still") || true
[ -n "$right" ] || fail "$target is not on the canvas after the pan"
wait_for 100 unchanged_for_a_second bodies 120 10 || fail "the added node is not drawn still"
read -r sright stop < <(awk '{ r = $4 + $6; if (r > right) right = r; if (top == "" || $5 < top) top = $5 } END { print right, top }' <<<"$still") || true
fromx=$(awk -v r="$right" -v u="$unit" -v h="$half" 'BEGIN { printf "%d", r - h * u }')
fromy=$bottom
tox=$(awk -v r="$sright" -v u="$unit" 'BEGIN { printf "%d", r - 0.75 * 4.25 * u }')
toy=$stop
drag "$fromx" "$fromy" $((tox - fromx)) $((toy - fromy))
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
[ "$(grep -c '^node ' "$home/after.txt")" = $(($(grep -c '^node ' "$home/before.txt") + 1)) ] ||
  { diff "$home/before.txt" "$home/after.txt" >&2; fail "not one node more"; }
# Of the node lines, one went (the moved node where it was) and two came (it where it went, and the new
# node). The new node is the one in s3's row right of it, where it was added: it may share its name with a
# node of the sample (a Scene), so its place tells it.
changes=$(diff <(node_lines "$home/before.txt" | sort) <(node_lines "$home/after.txt" | sort) || true)
gone=$(printf '%s\n' "$changes" | sed -n 's/^< //p')
came=$(printf '%s\n' "$changes" | sed -n 's/^> //p')
[ "$(printf '%s\n' "$gone" | grep -c .)" = 1 ] && [ "$(printf '%s\n' "$came" | grep -c .)" = 2 ] ||
  { diff "$home/before.txt" "$home/after.txt" >&2; fail "not one node moved and one added"; }
added_line=$(printf '%s\n' "$came" | awk -F'|' -v x="$tx" -v y="$ty" '$2 > x + 4 && ($3 - y)^2 < 2.25' | head -n 1)
[ -n "$added_line" ] || fail "no new node was saved right of $target: $came"
IFS='|' read -r added ax ay <<<"$added_line"
IFS='|' read -r name1 x1 _ < <(printf '%s\n' "$came" | grep -vxF "$added_line")
IFS='|' read -r name x0 _ <<<"$gone"
# the new edge: s3's output to the new node's first input, besides the edges from before
new_edges=$(diff <(grep '^edge ' "$home/before.txt") <(grep '^edge ' "$home/after.txt") | grep '^[<>]' || true)
[ "$new_edges" = "> edge $target:0 $added:0" ] || fail "the edges changed other than by $target -> $added: $new_edges"
[ "$name" = "$name1" ] || fail "the moved node changed its name: $name / $name1"
awk -v a="$x0" -v b="$x1" 'BEGIN { exit !(b > a) }' || fail "$name moved from x $x0 to $x1, not to the right"
[ ! -f "$crash_report" ] || fail "the program crashed: $(head -n 20 "$crash_report")"
echo "graph view e2e: passed ($name moved from x $x0 to $x1, $added added at $ax $ay and fed by $target)"
