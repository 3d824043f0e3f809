#!/usr/bin/env bash
# End-to-end run of Delete pressed while a modal dialog is up, in the real program under a window manager,
# with HOME in a temporary folder. The project is one glowing wall that fills the render view; a click there
# picks the wall's instance, material and topmost transform. Then a dialog comes up over the main window:
# Edit > Preferences, from the menu bar; the Units dialog of a model added with the graph view's
# Add > Objects > From file..., from the canvas's context menu. With the pointer over the picture beside the
# dialog, Delete goes to the dialog, which is then left with Escape; the project saved afterwards still
# holds the wall (and the added model, after the Units dialog). First, a node that the pick selected in the
# graph view (painted in the selected grey, found by screen_regions) is renamed through its context menu's
# Rename: with the pointer over the picture, the letters typed at the end of its name, M and m among them,
# are all in the name saved.
# Usage: run_under_xvfb.sh --window-manager -- modal_keys_e2e.sh quorvelrt make_sample_project scene.json \
#          dump_project screen_regions
set -euo pipefail

program=$1 maker=$2 scene=$3 dump=$4 regions=$5
source "$(dirname "$0")/drive_program.sh"
source "$(dirname "$0")/../import/e2e_models.sh"
program_pid=
use_test_home modal-keys program_pid
export QUORVELRT_TEST_FRAME=$home/frame.pfm
# the file chooser keeps its settings in memory: without a session bus it warns at every one it stores
export GSETTINGS_BACKEND=memory
fail() { echo "modal keys e2e: $*" >&2; print_windows; [ -f "$log" ] && cat "$log" >&2; exit 1; }

project=$home/wall.qvt
"$maker" --threads 2 "$scene" "$project" >/dev/null
"$dump" "$project" >"$home/before.txt"
find_instance
[ -n "$instance" ] && [ -n "$material" ] || fail "the project holds no instance with a material: $(cat "$home/before.txt")"
write_cube_obj "$home/cube.obj"

find_main_window() { find_window '^Quorvel RT - '; }
saved() { [ "$(stat -c %Y "$project" 2>/dev/null)" != 0 ]; }
# The project saved with the main window's Ctrl+S, in after.txt; the file is dated 1970 first. The key is
# pressed again while nothing was saved: the import that follows the Units dialog holds the keyboard with
# its progress dialog for a moment.
save_once() {
  xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+s
  wait_for 30 saved
}
save() {
  touch -d @0 "$project"
  wait_seconds 60 save_once || fail "$what: Ctrl+S saved nothing"
  "$dump" "$project" >"$home/after.txt" || fail "$what: the saved project cannot be read"
}
# A click in the picture picks the wall; each a little right of the one before, which would make a double
# click in the same place.
picks=0
pick() {
  xdotool windowactivate --sync "$main" mousemove $((rx - 40 + 10 * picks)) "$ry" click 1
  picks=$((picks + 1))
}
# A shown window named $1 (a pattern), in $dialog.
find_dialog() { dialog=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true; [ -n "$dialog" ]; }
# With the dialog active and the pointer over a corner of the picture (256 pixels square at the canvas's
# middle, or the canvas where that is smaller) that the dialog leaves free, Delete, then Escape, which
# leaves the dialog.
delete_beside() {
  local X Y WIDTH HEIGHT SCREEN WINDOW x y reach=108
  ((rw / 2 - 20 < reach)) && reach=$((rw / 2 - 20))
  ((rh / 2 - 20 < reach)) && reach=$((rh / 2 - 20))
  xdotool windowactivate --sync "$dialog"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  for corner in "$((rx + reach)) $((ry - reach))" "$((rx - reach)) $((ry - reach))" "$((rx + reach)) $((ry + reach))" \
                "$((rx - reach)) $((ry + reach))"; do
    read -r x y <<<"$corner"
    ((x < X - 30 || x > X + WIDTH + 30 || y < Y - 60 || y > Y + HEIGHT + 30)) && break
    x=
  done
  [ -n "$x" ] || fail "$what: the dialog covers every corner of the picture"
  xdotool mousemove "$x" "$y"
  [ "$(xdotool getwindowfocus)" = "$dialog" ] || fail "$what: the dialog does not hold the keyboard"
  xdotool key Delete
  sleep 0.5
  xdotool key Escape
  wait_for 100 bash -c "! xdotool search --onlyvisible --name '$1' >/dev/null 2>&1" || fail "$what: Escape left the dialog up"
}

"$program" "$project" >"$home/out.txt" 2>&1 &
program_pid=$!
wait_for 600 answer_notice "$log" || { print_stacks "$program_pid"; fail "no \"Resuming renderers...done\""; }
window=
wait_for 100 find_main_window || fail "no main window"
main=$window
xdotool windowactivate --sync "$main"
wait_for 600 test -f "$QUORVELRT_TEST_FRAME" || fail "the program wrote no picture of its render"
rx= ry= rx0= ry0= rw= rh= cx= cy= cw= ch=
wait_for 300 find_render_canvas || fail "no render canvas among the main window's windows"
wait_for 100 find_graph_canvas || fail "no graph canvas among the main window's windows"

failures=()
# The context menu of a selected node ends with Rename, Duplicate Node and, after a separator, the three
# zoom entries: Up from the menu's foot five times reaches Rename. The dialog's field holds the name, all of
# it selected; End puts the caret after it.
what="typing into the graph view's Rename dialog"
pick
selected_node() { "$regions" "$cx" "$cy" "$cw" "$ch" 120 300 | head -n 1; }
wait_for 100 unchanged_for_a_second selected_node || fail "$what: the graph view shows no selected node"
read -r nx ny _ <<<"$still"
xdotool mousemove "$nx" "$ny" click 3
sleep 0.5
xdotool key Up Up Up Up Up Return
wait_for 100 find_dialog '^Rename\.\.\.$' || fail "$what: no Rename dialog"
xdotool windowactivate --sync "$dialog" key End
typed=xmmxMmy
# the pointer over the picture beside the dialog, as for Delete
eval "$(xdotool getwindowgeometry --shell "$dialog")"
for corner in "$((rx + 108)) $((ry - 108))" "$((rx - 108)) $((ry - 108))"; do
  read -r x y <<<"$corner"
  ((x < X - 30 || x > X + WIDTH + 30 || y < Y - 60 || y > Y + HEIGHT + 30)) && break
done
xdotool mousemove "$x" "$y"
xdotool type --delay 60 "$typed"
sleep 0.3
xdotool key Return
wait_for 100 bash -c "! xdotool search --onlyvisible --name '^Rename\.\.\.\$' >/dev/null 2>&1" || fail "$what: Return left the dialog up"
save
renamed=$(added) old=$(removed)
[ -n "$old" ] && [ "$renamed" = "$old$typed" ] || failures+=("$what: the node \"$old\" was renamed \"$renamed\", not \"$old$typed\"")
cp "$home/after.txt" "$home/before.txt" # what the Deletes take away is read from the project as it stands now

# Edit > Preferences: F10 opens the File menu, Right the Edit menu, whose sixth entry it is (Undo, Redo,
# Hide, Unhide All, Parent, Preferences).
what="Delete in Edit > Preferences"
pick
xdotool key --clearmodifiers F10 Right
sleep 0.3
xdotool key Down Down Down Down Down Down Return
wait_for 100 find_dialog '^Preferences$' || fail "$what: no Preferences dialog"
delete_beside '^Preferences$'
save
[ -z "$(removed)" ] || failures+=("$what deleted \"$(removed)\" behind the dialog")

# The graph canvas's context menu, opened on its empty top left corner: Add, its fourth entry Objects
# (Container, Input, Output, Objects), its first entry From file...; the chooser takes the model's path.
what="Delete in the Units dialog of Add > Objects > From file..."
pick
xdotool mousemove $((cx + 8)) $((cy + 8)) click 3
sleep 0.5
xdotool key Down Right Down Down Down Right Return
find_chooser() { find_dialog '^Add from file\.\.\.$'; }
wait_for 100 find_chooser || fail "$what: no file chooser"
xdotool windowactivate --sync "$dialog" key ctrl+l
sleep 0.3
xdotool type --delay 10 "$home/cube.obj"
sleep 0.3
xdotool key Return
wait_for 300 find_dialog '^Units$' || fail "$what: no Units dialog"
delete_beside '^Units$'
# (the import goes on once the dialog is left: saved again until the model is in)
saved_with_model() { save; [ -n "$(added)" ]; }
wait_seconds 60 saved_with_model || failures+=("$what: the model was not added")
[ -z "$(removed)" ] || failures+=("$what deleted \"$(removed)\" behind the dialog")

if [ ${#failures[@]} -gt 0 ]; then
  printf '  %s\n' "${failures[@]}" >&2
  fail "${#failures[@]} keys did not go to the modal dialog alone"
fi
window=$main
close_without_saving
echo "modal keys e2e: passed (Delete in the Preferences and the Units dialog deleted nothing behind them, the Rename dialog kept every letter)"
