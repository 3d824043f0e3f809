#!/usr/bin/env bash
# End-to-end run of the keys that act everywhere (Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Z, Ctrl+Y, Ctrl+H,
# Ctrl+Shift+H, P, G, I, T, Up, Down) in a floating panel of each kind, in the real program under a window
# manager, with HOME in a temporary folder. Each panel is opened from the Window menu, floating, and one
# of its windows given the keyboard with a click; the panel's frame is then activated again for every key,
# which gives the keyboard back to that window. The project is one glowing wall that fills the render view,
# its instance under a chain of three transforms. A click in the main render view picks the wall's
# instance, material and topmost transform; a key sent to the panel then changes what the project holds,
# or what a Delete pressed in the render view afterwards takes away; the project saved from the main window
# shows it. The main window's own keys take each step back before the next, and every step is tried in
# every panel: the failures are listed together at the end.
# Usage: run_under_xvfb.sh --window-manager -- floating_keys_e2e.sh quorvelrt make_sample_project \
#          scene.json dump_project
set -euo pipefail

program=$1 maker=$2 scene=$3 dump=$4
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home floating-keys program_pid
export QUORVELRT_TEST_FRAME=$home/frame.pfm
# the file chooser keeps its settings in memory: without a session bus it warns at every one it stores
export GSETTINGS_BACKEND=memory
fail() { echo "floating keys e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }
failures=()
missed() { failures+=("$kind: $*"); echo "floating keys e2e: $kind: $*" >&2; }

project=$home/wall.qvt
"$maker" --threads 2 --transforms 2 "$scene" "$project" >/dev/null
"$dump" "$project" >"$home/before.txt"
find_instance
middle=$(feeding "$lower" parent)
topmost=$(feeding "$middle" parent)
[ -n "$instance" ] && [ -n "$mesh" ] && [ -n "$material" ] && [ -n "$lower" ] && [ -n "$middle" ] &&
  [ -n "$topmost" ] || fail "the project is not one instance under three transforms: $(cat "$home/before.txt")"
grep -qx "flag $material:visible on" "$home/before.txt" || fail "the wall's material is not shown at the start"

# What a project holds for these steps: its nodes by name and its materials' visibility.
held() { sed -n 's/^node \(.*\) [^ ]* [^ ]*$/\1/p; /^flag .*:visible /p' "$1" | sort; }
# Names, sorted and joined by ";", as removed and added give them.
names() { printf '%s\n' "$@" | sort | paste -sd ';'; }
saved() { [ "$(stat -c %Y "$project" 2>/dev/null)" != 0 ]; }

find_main_window() { find_window '^Quorvel RT - '; }
title_is() { [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "Quorvel RT - $1" ]; }
# Keys pressed in the main window or the panel's frame ($panel), each activated first.
in_main() { xdotool windowactivate --sync "$main" key --clearmodifiers "$@"; }
in_panel() { xdotool windowactivate --sync "$panel" key --clearmodifiers "$@"; }
# The project saved with the main window's Ctrl+S, in after.txt. The file is dated 1970 first: the save
# gives it today's date.
save() {
  touch -d @0 "$project"
  in_main ctrl+s
  wait_for 300 saved || fail "$kind, $what: Ctrl+S in the main window saved nothing"
  "$dump" "$project" >"$home/after.txt" || fail "$kind, $what: the saved project cannot be read"
}
# A click in the main render view picks the wall (its instance, material and topmost transform): in the
# picture, which stands at the canvas's middle, 256 pixels square or less where the canvas is smaller, and
# where the floating panel and its title bar ($X $Y $W $H, read once it stood still) leave it free, on a
# display of any size. The picks go round the twelve free places nearest to a point above the middle,
# 10 pixels apart: two clicks in one place would make a double click.
picks=0
under_panel() { (($1 >= X - 10 && $1 <= X + W + 10 && $2 >= Y - 40 && $2 <= Y + H + 10)); }
pick() {
  window=$main
  find_render_canvas || fail "$kind, $what: no render canvas in the main window"
  local reach=$((128 - 18)) x y places
  ((rw / 2 - 18 < reach)) && reach=$((rw / 2 - 18))
  ((rh / 2 - 18 < reach)) && reach=$((rh / 2 - 18))
  places=$(for ((y = ry - reach; y <= ry + reach; y += 10)); do
    for ((x = rx - reach; x <= rx + reach; x += 10)); do
      under_panel "$x" "$y" || echo "$(((x - rx) ** 2 + (y - ry + 80) ** 2)) $x $y"
    done
  done | sort -n | sed -n 1,12p)
  [ "$(wc -l <<<"$places")" -ge 2 ] || fail "$kind, $what: the floating panel covers the main render view's picture"
  read -r _ x y < <(sed -n "$((picks % $(wc -l <<<"$places") + 1))p" <<<"$places")
  xdotool windowactivate --sync "$main" mousemove "$x" "$y" click 1
  picks=$((picks + 1))
}
# Takes the step back with the main window's Ctrl+Z until the project holds what it held at the start.
restore() {
  save
  local undos=0
  until [ "$(held "$home/after.txt")" = "$(held "$home/before.txt")" ]; do
    [ "$undos" -lt 3 ] || fail "$kind, $what: three undos in the main window do not give the project back"
    in_main ctrl+z
    undos=$((undos + 1))
    save
  done
}
parented() { # one transform added above the topmost one, nothing deleted
  local new
  new=$(added)
  [ -n "$new" ] && [ "${new#*;}" = "$new" ] && [ -z "$(removed)" ] &&
    grep -qx "kind $new transform" "$home/after.txt" && grep -qx "plug $topmost:parent <- $new" "$home/after.txt"
}
hidden() { grep -qx "flag $material:visible off" "$home/after.txt"; }
changes() { echo "deleted \"$(removed)\", added \"$(added)\", $(grep "^flag $material:visible" "$home/after.txt")"; }

# The keys in the panel ($panel, named $kind), one step each. P makes one transform above the topmost
# ($parent "parent"), or nothing, typed into a text field ($parent "typed"); Delete after the pick and I
# takes $instance_taken, after G $geometry_taken, after T $transform_taken, after Down $down_taken, after
# Down, Down and Up $up_taken, each walk begun with the key $start where there is one (Home, which puts a
# tree's cursor on its top row).
try_keys() {
  what="Ctrl+S"
  touch -d @0 "$project"
  in_panel ctrl+s
  wait_for 50 saved || missed "Ctrl+S saved nothing"

  what="P"
  pick
  in_panel p
  save
  if [ "$parent" = typed ]; then
    [ -z "$(added)" ] && [ -z "$(removed)" ] || missed "P, typed into a text field: $(changes), not nothing"
  else
    parented || missed "P: $(changes), not one parent transform above $topmost"
  fi
  restore

  what="Ctrl+Z"
  pick
  in_main p
  save
  parented || fail "$kind: P in the main window made no parent transform: $(changes)"
  in_panel ctrl+z
  save
  [ -z "$(added)" ] || { missed "Ctrl+Z did not take P back: $(changes)"; in_main ctrl+z; }
  what="Ctrl+Y"
  in_panel ctrl+y
  save
  parented || missed "Ctrl+Y did not make P again: $(changes)"
  restore

  what="Ctrl+H"
  pick
  in_panel ctrl+h
  save
  hidden || missed "Ctrl+H did not hide $material: $(changes)"
  restore

  what="Ctrl+Shift+H"
  pick
  in_main ctrl+h
  save
  hidden || fail "$kind: Ctrl+H in the main window did not hide $material"
  in_panel ctrl+shift+h
  save
  ! hidden || missed "Ctrl+Shift+H did not show $material again"
  restore

  local row keys expected
  for row in "I|i|$instance_taken" "G|g|$geometry_taken" "T|t|$transform_taken" "Down|$start Down|$down_taken" \
             "Up|$start Down Down Up|$up_taken"; do
    IFS='|' read -r what keys expected <<<"$row"
    pick
    # shellcheck disable=SC2086 # the keys one by one
    in_panel $keys
    in_main Delete
    save
    [ "$(removed)" = "$expected" ] && [ -z "$(added)" ] ||
      missed "$keys, then Delete: $(changes), not deleted \"$expected\" alone"
    restore
  done

  # Ctrl+N on the project just saved asks nothing; Ctrl+O opens it again through the file chooser.
  what="Ctrl+N"
  in_panel ctrl+n
  wait_for 50 title_is untitled || { missed "Ctrl+N left the title \"$(xdotool getwindowname "$main")\""; }
  what="Ctrl+O"
  in_panel ctrl+o
  if ! wait_for 50 find_chooser; then
    missed "Ctrl+O showed no file chooser"
    in_main ctrl+o
    wait_for 50 find_chooser || fail "$kind: Ctrl+O in the main window showed no file chooser"
  fi
  wait_for 3 choose_project || fail "$kind: the file chooser did not take the project's path"
  wait_for 100 title_is "$project" || fail "$kind: the project did not open again: \"$(xdotool getwindowname "$main")\""
  save
  [ "$(held "$home/after.txt")" = "$(held "$home/before.txt")" ] || fail "$kind: the project opened again is not whole"
}
# The chooser's location field takes a typed path; Ctrl+L selects what the field holds, so a path that did
# not arrive whole is typed again.
find_chooser() { chooser=$(xdotool search --onlyvisible --name '^Open project$' 2>/dev/null | head -n 1) || true; [ -n "$chooser" ]; }
choose_project() {
  find_chooser || return 0
  xdotool windowactivate --sync "$chooser" key ctrl+l 2>/dev/null || return 1
  sleep 0.3
  xdotool type --delay 10 "$project"
  sleep 0.3
  xdotool key Return
  wait_for 100 bash -c "! xdotool search --onlyvisible --name '^Open project\$' >/dev/null 2>&1"
}

"$program" "$project" >"$home/out.txt" 2>&1 &
program_pid=$!
wait_for 600 answer_notice "$log" || { print_stacks "$program_pid"; fail "no \"Resuming renderers...done\""; }
window=
wait_for 100 find_main_window || fail "no main window"
main=$window
xdotool windowactivate --sync "$main"
wait_for 600 test -f "$QUORVELRT_TEST_FRAME" || fail "the program wrote no picture of its render"
rx= ry=
wait_for 300 find_render_canvas || fail "no render canvas among the main window's windows"

# The panels: their Window menu item (counted from the top; none for the panel of the row before), the
# frame's title, the window given the keyboard (named; the mouse button and where from the frame's top-left
# corner, W and H its width and height) and what the keys do there (try_keys). The canvases walk the chain
# of transforms with Up and Down; a tree or grid walks its own rows, which are the project's nodes in the
# outliner's and the attribute editor's tree and select them: the walk begins at the top (Home selects
# "Project", Down then "Box filter"); a text field types the letters and keeps the arrows.
picked=$(names "$instance" "$material" "$topmost")
walked=$(names "$instance" "$material" "$middle")
acting="parent|$instance|$mesh|$topmost"
panels=(
  "1|Attribute Editor|tree|1|85|93|Home|$acting|Box filter|Box filter"
  "2|Graph View|canvas|2|W / 2|H - 50||$acting|$walked|$walked"
  "3|Render View (Renderer)|canvas|2|W / 2|H / 2 + 20||$acting|$walked|$walked"
  "4|Library|folder tree|1|88|74||$acting|$picked|$picked"
  "5|Outliner|tree|1|89|93|Home|$acting|Box filter|Box filter"
  "|Outliner|name filter|1|128|33||typed|$picked|$picked|$picked|$picked|$picked"
  "6|Browser|grid|1|70|138||$acting|$picked|$picked"
)
open_panel() { # from the Window menu, the fourth of the menu bar
  in_main F10 Right Right Right
  sleep 0.3
  # shellcheck disable=SC2046 # the Downs one by one
  xdotool key $(printf 'Down %.0s' $(seq "$1")) Return
}
frame_geometry() { xwininfo -id "$panel" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /Width/ { w = $NF } /Height/ { h = $NF } /Map State: IsViewable/ { shown = 1 } END { if (shown) print x, y, w, h }'; }
for row in "${panels[@]}"; do
  IFS='|' read -r item title part button at_x at_y start parent instance_taken geometry_taken transform_taken down_taken \
    up_taken <<<"$row"
  kind="$title's $part"
  if [ -n "$item" ]; then
    open_panel "$item"
    wait_for 100 find_window "^$(sed 's/[()]/\\&/g' <<<"$title")\$" || fail "Window menu item $item opened no floating \"$title\""
    panel=$window
    wait_for 100 unchanged_for_a_second frame_geometry || fail "the floating \"$title\" is not laid out"
    read -r X Y W H <<<"$still"
  fi
  xdotool windowactivate --sync "$panel" mousemove $((X + at_x)) $((Y + at_y)) click "$button"
  try_keys
done

if [ ${#failures[@]} -gt 0 ]; then
  printf '  %s\n' "${failures[@]}" >&2
  fail "${#failures[@]} keys did not act in a floating panel as in the main window"
fi
window=$main
close_without_saving
echo "floating keys e2e: passed (every key in the floating attribute editor, graph view, render view, library, outliner and browser)"
