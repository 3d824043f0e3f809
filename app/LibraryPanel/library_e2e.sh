#!/usr/bin/env bash
# End-to-end run of the real program's library panel and outliner under a window manager, with HOME in a
# temporary folder and the standard library written at build time. A project of a few plain nodes is
# opened; the first item of "Materials" (the container "Checkered Material") is dragged from the library
# grid into the graph view, Ctrl+Z takes it out again, and a second drag brings it back. The outliner lists
# the container first under "Project"; it is renamed there in place, and the saved project holds the new
# name with the container's nodes below it. The library's New User Library tool makes "UserLibrary"; with it
# selected, the container is dragged from the graph view onto the library grid and a library file holding
# it appears in that folder. A second start in the same home updates no library.
# Usage: run_under_xvfb.sh --window-manager -- library_e2e.sh quorvelrt make_sample_project scene.json dump_project \
#          screen_regions pane_captions
set -euo pipefail

program=$1 maker=$2 scene=$3 dump=$4 regions=$5 captions=$6
source "$(dirname "$0")/../application/drive_program.sh"
program_pid=
use_test_home library program_pid
fail() { echo "library e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

[ -d "$(dirname "$program")/StandardLibrary/Materials" ] || fail "no standard library beside $program"
"$maker" --threads 2 "$scene" "$home/project.qvt" >/dev/null # renders on two threads beside other tests

find_main_window() { find_window '^Quorvel RT - '; }
start() {
  "$program" "$home/project.qvt" >"$home/out.txt" 2>&1 &
  program_pid=$!
  wait_for 600 answer_notice "$log" || { print_stacks "$program_pid"; fail "no \"Resuming renderers...done\""; }
  window=
  wait_for 100 find_main_window || fail "no main window"
  xdotool windowactivate --sync "$window"
  cx= cy= cw= ch=
  wait_for 100 find_graph_canvas || fail "no graph canvas among the main window's windows"
  wx= wy=
  find_client_corner || fail "the main window's own area is not on the screen"
  lx= ly=
  library_caption() {
    read -r lx ly _ < <("$captions" | awk -v x="$cx" '$1 <= x + 2 && $1 >= x - 2' | sort -n -k2 | sed -n 2p) || true
    [ -n "$ly" ]
  }
  wait_for 100 library_caption || fail "no library caption below the attribute editor's: $("$captions" | tr '\n' ';')"
}
stop() { close_without_saving; } # No, should it ask about changes after a save
# The default layout docks the attribute editor, whose left pane is the outliner, at the top of the left
# column, at fixed offsets from the top left corner of the main window's own area below the menus and the
# tool bar, and the library panel below it, at fixed offsets from its caption (its left and top, as
# pane_captions reads them: the second caption from the top at the column's left side).
grid_x() { echo $((lx + 251)); }
grid_y() { echo $((ly + 130)); }
drag() { # from $1,$2 to $3,$4 with the left button, in small steps
  local fx=$1 fy=$2 tx=$3 ty=$4
  # one xdotool run for the whole gesture: the server takes each client's requests in its own turn, so
  # separate runs can reach a busy server out of order (a press behind the first steps of its own drag)
  local gesture=(mousemove "$fx" "$fy" sleep 0.3 mousedown 1 sleep 0.3) step
  for step in $(seq 1 15); do
    gesture+=(mousemove $((fx + (tx - fx) * step / 15)) $((fy + (ty - fy) * step / 15)) sleep 0.1)
  done
  sleep 1
  xdotool "${gesture[@]}" sleep 0.5 mouseup 1
}
# from the grid's first cell to the graph canvas, where the dropped item then stands: in the middle of its
# width, a sixth of its height from the top, above the project's graph (a wide tree fitted to the canvas),
# where no edge passes
drop_x() { echo $((cx + cw / 2)); }
drop_y() { echo $((cy + ch / 6)); }
drag_first_item() { drag "$(grid_x)" "$(grid_y)" "$(drop_x)" "$(drop_y)"; }
save() { # $1: what is being saved, for the message; done once the file was written anew
  local before
  before=$(stat -c %y "$home/project.qvt")
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
  # the new file is renamed into place whole, once the old one became the .bak: there, it is written
  saved() { [ -f "$home/project.qvt" ] && [ "$(stat -c %y "$home/project.qvt" 2>/dev/null)" != "$before" ]; }
  wait_for 300 saved || fail "Ctrl+S wrote nothing $1"
}
# (the listing is read whole first: a grep that stops at its line would end the reader on a broken pipe,
# which pipefail takes for a failure)
holds() { "$dump" "$home/project.qvt" >"$home/listing.txt" && grep -q "^node $1 " "$home/listing.txt"; }

start
grep -q '^Updating StandardLibrary...done$' "$log" || fail "the first start did not bring the standard library up to date"
# in, out again, and in once more
drag_first_item
save "after the first drag"
holds "Checkered Material" || fail "the dragged item is not in the saved project: $("$dump" "$home/project.qvt" | head -n 5)"
holds "Checkered Material/Checkered" || fail "the container came without its material"
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+z
save "after Ctrl+Z"
! holds "Checkered Material" || fail "Ctrl+Z left the dropped container in the project"
drag_first_item
save "after the second drag"
holds "Checkered Material" || fail "the second drag brought nothing"

# the outliner: the container is the first row below "Project" (containers come first) and selected since
# the drop, in the theme's selection blue; a click on the selected row opens its editor, a white field over
# the row, and Return closes it on the new name
rx=$((wx + 100)) ry=$((wy + 135))
row_shows() { # a region of the colour $1 over the row's point
  "$regions" 0 $((ry - 12)) $((rx + 100)) 24 "$1" 100 |
    awk -v x="$rx" -v y="$ry" '$4 <= x && x < $4 + $6 && $5 <= y && y < $5 + $7 { found = 1 } END { exit !found }'
}
editing() { row_shows 255; }
selected() { row_shows 53,132,228 && ! editing; }
wait_for 100 selected || fail "the outliner does not show the container's row at $rx,$ry selected"
xdotool mousemove "$rx" "$ry" click 1
wait_for 100 editing || fail "a click on the selected row at $rx,$ry opened no editor"
xdotool key --clearmodifiers ctrl+a
xdotool type "Renamed Box"
xdotool key Return
wait_for 100 selected || fail "Return left the outliner's editor open"
save "after the rename"
holds "Renamed Box" || fail "the rename in the outliner is not in the saved project: $("$dump" "$home/project.qvt" | head -n 5)"
holds "Renamed Box/Checkered" || fail "the renamed container lost its nodes"
! holds "Checkered Material" || fail "the old name stayed"

# a new user library, selected in the library tree below the standard library's folders, takes the
# container dragged out of the graph view
xdotool mousemove $((lx + 15)) $((ly + 29)) click 1 # New User Library, the tool bar's first tool
user_library=$home/QuorvelRT/UserLibraries/UserLibrary
wait_for 50 test -d "$user_library" || fail "New User Library made no folder"
sleep 1
xdotool mousemove $((lx + 76)) $((ly + 166)) click 1
sleep 1
drag "$(drop_x)" "$(drop_y)" "$(grid_x)" "$(grid_y)"
saved_item() { compgen -G "$user_library/*.qvn" >/dev/null; }
wait_for 100 saved_item || fail "the container dropped on the new user library wrote no file: $(ls -A "$user_library")"
[ "$(od -An -tx4 -N4 "$user_library"/*.qvn | tr -d ' ')" = a0f0aeff ] || fail "the dropped item's file is no library file"
stop

# the second start finds the libraries up to date
start
! grep -q '^Updating StandardLibrary' "$log" || fail "the second start updated the standard library again"
! grep -q '^Updating User Libraries' "$log" || fail "the second start updated the user libraries again"
stop
[ ! -f "$crash_report" ] || fail "the program crashed: $(head -n 20 "$crash_report")"
echo "library e2e: passed"
