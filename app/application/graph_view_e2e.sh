#!/usr/bin/env bash
# End-to-end run of the real program's graph view under a window manager, with HOME in a temporary folder.
# The sample project is opened; the graph canvas is the X window OpenGL draws into, zoomed in with the
# wheel, and its nodes are the regions of the body grey (70) on it. A click on a node paints it in the selected grey (120); a drag moves
# it, Ctrl+Z puts it back; a second node is dragged. The view is then fitted, zoomed in on node47 (a
# surface instance of the sample) and panned until the canvas centre lies right of the grid; a Scene is
# added there through the view's "Add..." tool, undone and redone, and node47 is connected to its first
# input by a drag between their points; the project is saved with Ctrl+S. The saved file, read back, holds that one node moved to the right, every other node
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
# six notches of the wheel zoom in on the middle of the fitted graph, where the nodes are large enough
# to take with the mouse
xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.1; done
# the wheel's notches may still be on their way (on a loaded machine for a while): the canvas is read once it
# shows the same three times over a second, and acted on as that read shows it
wait_for 100 unchanged_for_a_second regions_of 70 || fail "the canvas at ${cw}x${ch}+${cx}+${cy} shows no node body, or no still one"
no_regions 120 || fail "a node is selected before any click"

# the first node: clicked it is selected, dragged it moves, Ctrl+Z puts it back
# of the bodies on the input, a node wholly on the canvas and not overlapping another (one body high), its
# middle on its body
single_bodies() {
  awk -v l="$cx" -v t="$cy" -v r=$((cx + cw)) -v b=$((cy + ch)) '$4 > l && $5 > t && $4 + $6 < r && $5 + $7 < b && $7 <= 20'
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
read -r fitx fity <<<"${tools[3]:-}"
read -r addx addy <<<"${tools[4]:-}"
[ -n "$addx" ] || fail "not five tools on the view's tool bar: ${tools[*]}"
# The regions of one grey ($1) on the canvas down to $2 pixels, as regions_of gives them. A body's right
# end is where its node ends; its left end lies past the icon. A node is 1 unit high and as wide as the
# larger of its inputs + 1 and 0.45 per letter of its name + 2: node47 is 4.7 units wide, a new Scene 4.25.
bodies() { "$regions" "$cx" "$cy" "$cw" "$ch" "$1" "${2:-20}"; }

# Where node47, a surface instance, is: the sample's nodes stand in 8 columns 8 units apart and 12 rows 3
# units apart, upwards on the screen, node47 last in the seventh row from the top (56, 15). Zoomed to fit,
# every node is on the canvas, small enough for its caption to cut its body into pieces; the pieces'
# middles give the rows. Both are measured on the one read that showed the twelve rows.
rows() { awk '{ print $5 + int($7 / 2) }' | sort -n | awk 'NR > 1 && $1 - last > 8 { print int(s / n); s = n = 0 } { s += $1; n++; last = $1 } END { if (n) print int(s / n) }'; }
fitted() { pieces=$(bodies 70 5); [ "$(rows <<<"$pieces" | wc -l)" = 12 ]; }
xdotool mousemove "$fitx" "$fity" click 1
wait_for 100 fitted || fail "zoom extents shows not 12 rows of nodes: $(rows <<<"$pieces" | tr '\n' ' ')"
unit=$(rows <<<"$pieces" | awk 'NR == 1 { first = $1 } { last = $1 } END { printf "%.3f", (last - first) / 33 }')
# the right end of node47, the furthest of its row, and the row's middle
py=$(rows <<<"$pieces" | sed -n 7p)
px=$(awk -v y="$py" '($5 + $7 / 2 - y)^2 < 64 && $4 + $6 > right { right = $4 + $6 } END { print right + 0 }' <<<"$pieces")

# thirteen notches of the wheel about it (the point under the pointer stays), then a pan with the right button
# that takes it left and down of the canvas centre, where the new node will be added: right of the grid
notches=13
xdotool mousemove "$px" "$py"
for _ in $(seq 1 "$notches"); do xdotool click 4; sleep 0.1; done
unit=$(awk -v u="$unit" -v n="$notches" 'BEGIN { printf "%.3f", u * 1.15 ^ n }')
big() { [ "$(bodies 70 300 | awk '{ print $7; exit }')" -ge "$(awk -v u="$unit" 'BEGIN { printf "%d", 0.8 * u }')" ]; }
wait_for 100 big || fail "the wheel did not zoom in: $(bodies 70 | head -n 1)"
wait_for 100 unchanged_for_a_second regions_of 70 || fail "the canvas does not settle after the zoom"
# of the bodies on the input, the one whose right end and middle are nearest to x y: its right end, top
# and bottom
nearest() {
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
# where node47's right end and middle should go: 8 units left of the canvas centre, 2 below
wantx=$(awk -v c=$((cx + cw / 2)) -v u="$unit" 'BEGIN { printf "%d", c - 8 * u + 2.35 * u }')
wanty=$(awk -v c=$((cy + ch / 2)) -v u="$unit" 'BEGIN { printf "%d", c + 2 * u }')
for attempt in 1 2 3 4; do
  read -r right top bottom < <(nearest "$px" "$py" <<<"$still") || true
  [ -n "$right" ] || fail "node47 is not on the canvas"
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

# From node47's one output, in the middle of its bottom edge, to the Scene's first of three inputs, a
# quarter of its width from its left end on its top edge. The points are drawn on the bodies' edges, and a
# press there takes the point, not the body under it. The Scene's pieces of the selected grey (its caption
# and icon cut them) make up its box.
wait_for 100 unchanged_for_a_second regions_of 70 || fail "the canvas does not settle after Ctrl+Y"
read -r right top bottom < <(nearest "$px" "$py" <<<"$still") || true
[ -n "$right" ] || fail "node47 is not on the canvas after the pan"
wait_for 100 unchanged_for_a_second bodies 120 10 || fail "the added node is not drawn still"
read -r sright stop < <(awk '{ r = $4 + $6; if (r > right) right = r; if (top == "" || $5 < top) top = $5 } END { print right, top }' <<<"$still") || true
fromx=$(awk -v r="$right" -v u="$unit" 'BEGIN { printf "%d", r - 2.35 * u }')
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
# the new node: one more than before, under a name of its own, right of the grid between the rows 15 and 18
names_before=$(awk '$1 == "node" { print $2 }' "$home/before.txt")
read -r _ added ax ay < <(awk -v names="$names_before" 'BEGIN { n = split(names, a, "\n"); for (i = 1; i <= n; ++i) old[a[i]] = 1 }
  $1 == "node" && !($2 in old)' "$home/after.txt") || true
[ "$(grep -c '^node ' "$home/after.txt")" = $(($(grep -c '^node ' "$home/before.txt") + 1)) ] ||
  { diff "$home/before.txt" "$home/after.txt" >&2; fail "not one node more"; }
[ -n "$added" ] || fail "the added node is not in the saved project"
awk -v x="$ax" -v y="$ay" 'BEGIN { exit !(x > 59 && y > 15 && y < 18) }' || fail "$added was saved at $ax $ay, not where it was added"
# the new edge: node47's output to the new node's first input, besides the edges from before
new_edges=$(diff <(grep '^edge ' "$home/before.txt") <(grep '^edge ' "$home/after.txt") | grep '^[<>]' || true)
[ "$new_edges" = "> edge node47:0 $added:0" ] || fail "the edges changed other than by node47 -> $added: $new_edges"
# of the nodes from before, one moved to the right
changed=$(diff <(grep '^node ' "$home/before.txt") <(grep '^node ' "$home/after.txt" | grep -v "^node $added ") | grep -c '^>' || true)
[ "$changed" = 1 ] || { diff "$home/before.txt" "$home/after.txt" >&2; fail "$changed nodes moved, not one"; }
read -r _ name x0 _ < <(diff <(grep '^node ' "$home/before.txt") <(grep '^node ' "$home/after.txt") | grep '^<' | sed 's/^< //' || true) # (diff fails on files that differ)
read -r _ name1 x1 _ < <(diff <(grep '^node ' "$home/before.txt") <(grep '^node ' "$home/after.txt" | grep -v "^node $added ") | grep '^>' | sed 's/^> //' || true)
[ "$name" = "$name1" ] || fail "the moved node changed its name: $name / $name1"
awk -v a="$x0" -v b="$x1" 'BEGIN { exit !(b > a) }' || fail "$name moved from x $x0 to $x1, not to the right"
[ ! -f "$home/tmp/debuginfo.mdmp" ] || fail "the program crashed: $(head -n 20 "$home/tmp/debuginfo.mdmp")"
echo "graph view e2e: passed ($name moved from x $x0 to $x1, $added added at $ax $ay and fed by node47)"
