#!/usr/bin/env bash
# End-to-end run of docking in the real program under a window manager, with HOME in a temporary folder:
# panes opened from the Window menu and carried by their captions into the main window's columns, and docked
# panes pinned out. The captions are read from the screen (pane_captions: each docked pane's caption band
# and its first button, maximise); the docking hint is the program's one unnamed window shown while a pane
# is held. After every drop each docked pane has its caption and the room of a usable pane below it, and a
# pane docks exactly where the hint showed, or, with no hint, floats on; after two and three panes in a
# column every caption's maximise button fills the window with its pane and gives the layout back.
# Usage: run_under_xvfb.sh --window-manager -- docking_e2e.sh quorvelrt make_sample_project scene.json \
#          pane_captions case
#   case "columns-<pane>": the pane (none, attribute-editor, library, graph-view, browser, render-view) is
#     maximised and restored first; then three panes of one kind are docked into the left column, over the
#     library 10 pixels inside the window's left side, three of another kind into the bottom row over the
#     graph view, and three of a third kind at the right side, beside the render view; each round takes
#     other kinds, so that over the six rounds each kind meets each column.
#   case "two-outliners": two outliners carried to 10 pixels inside the left side over the library, from a
#     fresh start; then after the browser was maximised and restored, one carried over the attribute editor
#     and one docked at the bottom's outer pixel.
#   case "room-small" (on a screen of 1024 x 768): an outliner carried to each place the help page names, an
#     attribute editor to the right side; each docks where every pane keeps what its kind declares usable.
#   case "room-three-outliners" (1600 x 1000): three outliners carried to the right side, all docking there.
#   case "maximised": with each pane of the default layout maximised in turn, an outliner opened and carried to
#     10 pixels inside the left side: the maximise ends before the hint shows, and the outliner docks where
#     the same carry without a maximise shows it, every caption with its buttons; then it is closed.
#   case "pin": each docked pane's pin floats it where it stood, and a maximised one's where it stood before
#     it was maximised; never at the display's corner, over the menus.
set -euo pipefail

program=$1 maker=$2 scene=$3 captions_tool=$4 case=$5
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home "docking-$case" program_pid
export GSETTINGS_BACKEND=memory
fail() {
  echo "docking e2e ($case): $*" >&2
  echo "captions on the screen:" >&2
  "$captions_tool" >&2 || true
  [ -f "$log" ] && tail -n 20 "$log" >&2
  exit 1
}
"$maker" --threads 2 "$scene" "$home/sample.qvt" >/dev/null # renders on two threads beside other tests

find_main_window() { find_window '^Quorvel RT - '; }
# The main window's place on the screen, menus included: X Y W H.
main_geometry() { xwininfo -id "$main" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /Width/ { w = $NF } /Height/ { h = $NF } END { print x, y, w, h }'; }
start_program() {
  "$program" "$home/sample.qvt" >"$home/out.txt" 2>&1 &
  program_pid=$!
  wait_for 600 answer_notice "$log" || fail "no \"Resuming renderers...done\""
  wait_for 100 find_main_window || fail "no main window"
  main=$window
  xdotool windowactivate --sync "$main"
  wait_for 100 unchanged_for_a_second main_geometry || fail "the main window is not laid out"
  read -r X Y W H <<<"$still"
  wait_for 150 default_captions || fail "the five panes of a new window do not show their captions"
}

# The captions as they stand: the same over 0.4 s, in $shown. A wait for the screen to change polls with
# one read at a time, and judges only the read that stood still after it.
captions() { "$captions_tool"; }
read_captions() {
  local first
  first=$(captions) || return 1
  sleep 0.4
  shown=$(captions) || return 1
  [ "$shown" = "$first" ]
}
# The default layout's captions, named by where they stand: the render view's has one button; the left
# column holds the attribute editor over the library; the bottom row the graph view left of the browser.
default_captions() {
  read_captions && [ "$(wc -l <<<"$shown")" = 5 ] || return 1
  render_view=$(awk '$7 == 1' <<<"$shown")
  local left
  left=$(awk '$7 != 1' <<<"$shown" | sort -n -k1,1 -k2,2 | awk 'NR == 1 { x = $1 } $1 == x')
  attribute_editor=$(sed -n 1p <<<"$left")
  library=$(sed -n 2p <<<"$left")
  graph_view=$(awk '$7 != 1' <<<"$shown" | sort -n -k2,2 -k1,1 | tail -n 2 | sed -n 1p)
  browser=$(awk '$7 != 1' <<<"$shown" | sort -n -k2,2 -k1,1 | tail -n 2 | sed -n 2p)
  [ -n "$render_view" ] && [ -n "$library" ] && [ "$graph_view" != "$browser" ] && [ "$(wc -l <<<"$left")" = 3 ]
}
field() { awk -v n="$2" '{ print $n }' <<<"$1"; }
# The captions as they stand once all $1 docked panes show theirs: a slow program repaints a column's panes
# one by one after a drop, and for a while the screen holds some of them, or none, as still as a finished one.
all_captions() { shown=$(captions) && count_is "$1" && read_captions && count_is "$1"; }
count_is() { [ "$(wc -l <<<"$shown")" = "$1" ]; }
# Waits for all_captions $1; fails, saying $2 and what shows, when they do not come.
wait_for_captions() {
  wait_seconds 120 all_captions "$1" && return 0
  wait_for 50 read_captions || fail "$2: the captions do not come to rest"
  fail "$2: $(wc -l <<<"$shown") captions show, not $1"
}

# Clicks the first button (maximise) of the caption line $1; $2 is what the click must leave, a caption
# filling the window's width ("maximised") or the captions $3 ("restored").
click_first_button() { xdotool mousemove "$(field "$1" 5)" "$(field "$1" 6)" click 1; }
is_maximised() { [ -n "$shown" ] && count_is 1 && [ "$(field "$shown" 3)" -ge $((W - 12)) ]; }
one_maximised() { shown=$(captions) && is_maximised && read_captions && is_maximised; }
shows() { shown=$(captions) && [ "$shown" = "$1" ] && read_captions && [ "$shown" = "$1" ]; }
maximise_and_restore() { # the caption line, and what to call it
  local before=$shown maximised
  click_first_button "$1"
  wait_seconds 60 one_maximised || fail "$2: its maximise button leaves the captions
$shown"
  maximised=$shown
  click_first_button "$maximised"
  wait_seconds 60 shows "$before" || fail "$2: maximised and restored, the captions are
$shown
where they were
$before"
}

# Each of the $1 docked panes shows its caption, at least 190 pixels wide, and at least 80 pixels of room
# below it down to the next caption over it or the window's bottom: a pane's tool bar and some of its content.
# With $2 "click", each caption's maximise button then maximises and restores its pane.
check_captions() {
  local expected=$1 line squeezed
  wait_for_captions "$expected" "$what"
  squeezed=$(awk -v bottom=$((Y + H)) '{ l[NR] = $1; t[NR] = $2; w[NR] = $3; h[NR] = $4 }
    END { for (i = 1; i <= NR; ++i) { below = bottom
            for (j = 1; j <= NR; ++j)
              if (t[j] > t[i] && l[j] < l[i] + w[i] && l[i] < l[j] + w[j] && t[j] < below) below = t[j]
            if (w[i] < 190 || below - (t[i] + h[i]) < 80) print l[i], t[i], w[i], h[i], "room", below - (t[i] + h[i]) } }' <<<"$shown")
  [ -z "$squeezed" ] || fail "$what: panes without the room of a usable pane under their caption: $squeezed"
  [ "${2:-}" = click ] || return 0
  local all=$shown
  while read -r line; do
    shown=$all
    maximise_and_restore "$line" "$what, the pane with the caption $line"
  done <<<"$all"
}

# The Window menu's item $1 (counted from the top), whose floating pane's title matches $2: the new pane's window
# in $floating, once it stands still.
open_pane() {
  local before title=$2
  before=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | sort) || true
  xdotool windowactivate --sync "$main" key --clearmodifiers F10 Right Right Right
  sleep 0.3
  # shellcheck disable=SC2046 # the Downs one by one
  xdotool key $(printf 'Down %.0s' $(seq "$1")) Return
  new_window() {
    floating=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | sort) | head -n 1)
    [ -n "$floating" ]
  }
  wait_for 100 new_window || fail "Window menu item $1 opened no floating \"$2\""
  panel=$floating
  wait_for 100 unchanged_for_a_second frame_geometry || fail "the floating \"$2\" is not laid out"
}
frame_geometry() { xwininfo -id "$panel" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /Width/ { w = $NF } /Height/ { h = $NF } /Map State: IsViewable/ { shown = 1 } END { if (shown) print x, y, w, h }'; }
# The docking hint: the program's unnamed window of some size shown while a pane is held, as X Y W H.
hint() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "quorvelrt": ("quorvelrt" "Quorvelrt").*/\1/p'); do
    xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width/ { w = $NF } /Height/ { h = $NF } /Map State: IsViewable/ { shown = 1 }
      END { if (shown && w > 50 && h > 50) print x, y, w, h }'
  done
}
# Carries $floating by its caption to the screen point $1 $2 in small steps and reads the hint there once
# it stands still, in held (the hint, or empty); the button stays pressed.
hold_at() {
  local x y w h i
  read -r x y w h <<<"$(frame_geometry)"
  local from_x=$((x + 40)) from_y=$((y + 8))
  xdotool mousemove "$from_x" "$from_y"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((from_x + ($1 - from_x) * i / 10 + 24)) $((from_y + ($2 - from_y) * i / 10))
    sleep 0.05
  done
  for i in 20 16 12 8 4 0; do
    xdotool mousemove $(($1 + i)) "$2"
    sleep 0.05
  done
  sleep 0.5
  wait_for 30 unchanged_for_a_second hint || true
  held=$(hint)
}
# Lets go of the pane held: sets docked (yes or no).
let_go() {
  xdotool mouseup 1
  gone() { [ -z "$(frame_geometry)" ]; }
  if wait_for 30 gone; then docked=yes; else docked=no; fi
}
# Carries $floating to $1 $2 and lets go there: sets held and docked.
carry() {
  hold_at "$1" "$2"
  let_go
}
# Closes $floating by its close box, once the window stands where its close box shows on the screen.
close_floating() {
  local x y w h
  read -r x y w h <<<"$(frame_geometry)"
  inside() { ((x >= 0 && y >= 0 && x + w <= X + W && y + h <= Y + H)); }
  if ! inside; then
    xdotool windowmove "$panel" "$X" "$((Y + 100))"
    moved() { read -r x y w h <<<"$(frame_geometry)" && inside; }
    wait_for 50 moved || fail "$what: the floating pane does not move"
    wait_for 50 unchanged_for_a_second frame_geometry || fail "$what: the floating pane does not come to rest"
    read -r x y w h <<<"$still"
  fi
  xdotool mousemove $((x + w - 10)) $((y + 9)) click 1
  gone() { [ -z "$(frame_geometry)" ]; }
  wait_for 50 gone || fail "$what: the floating pane does not close from its close box"
}

# One pane of the Window menu's item $1 ($2 its title) carried to $3 $4: it docks where the hint showed, a
# caption at the hint's corner inside its border as wide as the hint, or floats on where none showed.
# $docked_panes counts the docked panes.
dock_one() {
  open_pane "$1" "$2"
  carry "$3" "$4"
  if [ "$docked" = yes ]; then
    [ -n "$held" ] || fail "$what: the pane docked where no hint showed"
    docked_panes=$((docked_panes + 1))
    local hx hy hw hh
    read -r hx hy hw hh <<<"$held"
    wait_for_captions "$docked_panes" "$what"
    grep -q "^$((hx + 1)) $((hy + 1)) $((hw - 2)) " <<<"$shown" ||
      fail "$what: the pane docks elsewhere than its hint showed, $hw x $hh at $hx, $hy"
  else
    [ -z "$held" ] || fail "$what: a hint showed ($held) but the pane floats on"
    close_floating
  fi
}

# The program's windows shown on the screen, the main window's too.
shown_windows() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }
# Presses the pin (the second button) of the caption line $1: a floating window opens where the pane
# stood, the caption line $2, its own window's top left corner at the caption's left and a window manager's
# title bar below the caption's top, as wide, and stays there; its close box then closes it.
pin_out() {
  local before
  before=$(shown_windows)
  xdotool mousemove "$(field "$1" 9)" "$(field "$1" 6)" click 1
  new_frame() {
    local id
    for id in $(comm -13 <(echo "$before") <(shown_windows)); do
      panel=$id
      [ -n "$(frame_geometry)" ] && return 0
    done
    return 1
  }
  wait_for 100 new_frame || fail "$what: the pin opens no floating window"
  wait_for 100 unchanged_for_a_second frame_geometry || fail "$what: the floating window is not laid out"
  local x y w h left top width
  read -r x y w h <<<"$still"
  left=$(field "$2" 1) top=$(field "$2" 2) width=$(field "$2" 3)
  ((x >= left - 2 && x <= left + 2 && y >= top - 2 && y <= top + 40 && w >= width - 4 && w <= width + 8)) ||
    fail "$what: the floating window stands at $x, $y, $w x $h, where the pane stood at $left, $top, $width wide
(the main window's client at $X, $Y)"
  close_floating
}

# The screen's size: W H.
screen_size() { xwininfo -root | awk '/Width/ { w = $NF } /Height/ { h = $NF } END { print w, h }'; }
# Closes the docked pane whose hint was $1 by its close box, and waits for the default layout's captions.
close_docked() {
  local hx hy hw hh line
  read -r hx hy hw hh <<<"$1"
  line=$(grep "^$((hx + 1)) $((hy + 1)) " <<<"$shown")
  xdotool mousemove "$(field "$line" 10)" "$(field "$line" 6)" click 1
  wait_for 150 default_captions || fail "$what: closed, the pane leaves the captions
$shown"
}

kinds=("1|Attribute Editor" "2|Graph View" "3|Render View.*" "4|Library" "5|Outliner" "6|Browser")
case $case in
columns-*)
  start_program
  round=
  case ${case#columns-} in
  none) round=0 ;;
  attribute-editor) round=1; pane=$attribute_editor ;;
  library) round=2; pane=$library ;;
  graph-view) round=3; pane=$graph_view ;;
  browser) round=4; pane=$browser ;;
  render-view) round=5; pane=$render_view ;;
  *) fail "no such round" ;;
  esac
  if [ "$round" != 0 ]; then
    what="the ${case#columns-} maximised and restored"
    maximise_and_restore "$pane" "$what"
  fi
  docked_panes=5
  columns=("left column" "bottom row" "right side")
  for c in 0 1 2; do
    IFS='|' read -r item title <<<"${kinds[$(((round + 2 * c) % 6))]}"
    case $c in
    0) at_x=$((X + 10)) at_y=$(($(field "$library" 2) + 100)) ;;
    1) at_x=$(($(field "$graph_view" 1) + $(field "$graph_view" 3) / 4)) at_y=$(($(field "$graph_view" 2) + 120)) ;;
    2) at_x=$((X + W - 11)) at_y=$(($(field "$render_view" 2) + 200)) ;;
    esac
    for n in 1 2 3; do
      what="${case#columns-} round, ${title%.\*} $n into the ${columns[$c]} at $at_x, $at_y"
      before=$docked_panes
      dock_one "$item" "$title" "$at_x" "$at_y"
      # the first pane of a kind fits the left column and the bottom row of a new window
      [ "$n" != 1 ] || [ "$c" = 2 ] || [ "$docked_panes" -gt "$before" ] || fail "$what: the pane found no room"
      if [ "$n" = 1 ]; then check_captions "$docked_panes"; else check_captions "$docked_panes" click; fi
    done
  done
  echo "docking e2e: $docked_panes panes docked in the ${case#columns-} round"
  ;;
two-outliners)
  start_program
  docked_panes=5
  what="from a fresh start, the first outliner at $((X + 10)), $(($(field "$library" 2) + 100))"
  dock_one 5 Outliner $((X + 10)) $(($(field "$library" 2) + 100))
  [ "$docked_panes" = 6 ] || fail "$what: the outliner found no room"
  check_captions 6
  what="from a fresh start, the second outliner at the same place"
  dock_one 5 Outliner $((X + 10)) $(($(field "$library" 2) + 100))
  check_captions "$docked_panes" click
  window=$main
  close_without_saving
  start_program
  docked_panes=5
  what="the browser maximised and restored"
  maximise_and_restore "$browser" "$what"
  what="after the browser was maximised and restored, an outliner over the attribute editor"
  dock_one 5 Outliner $(($(field "$attribute_editor" 1) + 300)) $(($(field "$attribute_editor" 2) + 120))
  [ "$docked_panes" = 6 ] || fail "$what: the outliner found no room"
  check_captions 6 click
  what="then an outliner at the bottom's outer pixel"
  dock_one 5 Outliner $((X + W / 2)) $((Y + H - 1))
  check_captions "$docked_panes" click
  ;;
room-small)
  # At 1024 x 768 an outliner, which declares its tool bar and three rows usable, is carried to each place the
  # help page names, and docks where its hint shows, every caption with its room, wherever each pane keeps
  # what its kind declares usable; then it is closed. Beside the left column, 612 pixels wide, a column of
  # its own at a side or along the render view's edge would leave the render view less than its 240: there no
  # hint shows and it floats on, and so does an attribute editor at the right side.
  [ "$(screen_size)" = "1024 768" ] || fail "the screen is $(screen_size), not 1024 768"
  start_program
  places=("the left column, over the attribute editor|yes" "the left side's outer pixels|no"
          "the right side's outer pixels|no" "the top side's outer pixels|yes" "the bottom side's outer pixels|yes"
          "the tool bar|yes" "the render view's left edge|no" "the bottom row, over the graph view|yes"
          "the bottom row, over the browser|yes")
  for p in 0 1 2 3 4 5 6 7 8; do
    case $p in
    0) at_x=$(($(field "$attribute_editor" 1) + $(field "$attribute_editor" 3) / 2)) at_y=$(($(field "$attribute_editor" 2) + 60)) ;;
    1) at_x=$((X + 1)) at_y=$((Y + H / 2)) ;;
    2) at_x=$((X + W - 2)) at_y=$((Y + H / 2)) ;;
    # the tool bar's row lies above the left column's first caption: its top pixels, and its middle
    3) at_x=$((X + W / 2)) at_y=$(($(field "$attribute_editor" 2) - 36)) ;;
    4) at_x=$((X + W / 2)) at_y=$((Y + H - 1)) ;;
    5) at_x=$((X + W * 3 / 4)) at_y=$(($(field "$attribute_editor" 2) - 20)) ;;
    6) at_x=$(($(field "$render_view" 1) + 8)) at_y=$(($(field "$render_view" 2) + 150)) ;;
    7) at_x=$(($(field "$graph_view" 1) + $(field "$graph_view" 3) / 4)) at_y=$(($(field "$graph_view" 2) + 60)) ;;
    8) at_x=$(($(field "$browser" 1) + $(field "$browser" 3) / 4)) at_y=$(($(field "$browser" 2) + 60)) ;;
    esac
    IFS='|' read -r place expected <<<"${places[$p]}"
    what="an outliner carried to $place, at $at_x, $at_y"
    docked_panes=5
    dock_one 5 Outliner "$at_x" "$at_y"
    [ "$docked" = "$expected" ] || fail "$what: docked $docked, not $expected"
    if [ "$docked" = yes ]; then
      check_captions 6
      close_docked "$held"
    fi
  done
  what="an attribute editor carried to the right side"
  docked_panes=5
  dock_one 1 "Attribute Editor" $((X + W - 11)) $(($(field "$render_view" 2) + 200))
  [ "$docked" = no ] || fail "$what: it docks, the render view left less than its room"
  # the left column narrowed by 250 pixels by its sash, beside the render view's caption: now it docks
  sash_x=$(($(field "$render_view" 1) - 3)) sash_y=$(($(field "$render_view" 2) + 200))
  xdotool mousemove "$sash_x" "$sash_y" sleep 0.2 mousedown 1 sleep 0.2 mousemove $((sash_x - 125)) "$sash_y" \
    sleep 0.1 mousemove $((sash_x - 250)) "$sash_y" sleep 0.2 mouseup 1
  narrowed() { default_captions && [ "$(field "$render_view" 1)" -lt $((sash_x - 200)) ]; }
  wait_for 100 narrowed || fail "the left column's sash does not move: the captions are
$shown"
  what="an attribute editor carried to the right side, the left column narrowed"
  dock_one 1 "Attribute Editor" $((X + W - 11)) $(($(field "$render_view" 2) + 200))
  [ "$docked" = yes ] || fail "$what: no hint shows, and it floats on"
  check_captions 6
  ;;
room-three-outliners)
  # At 1600 x 1000 three outliners carried one after the other to the right side, beside the render view: each
  # docks where its hint shows, the second and the third in the column the first made, every caption with
  # its room.
  [ "$(screen_size)" = "1600 1000" ] || fail "the screen is $(screen_size), not 1600 1000"
  start_program
  docked_panes=5
  for n in 1 2 3; do
    what="outliner $n carried to the right side"
    dock_one 5 Outliner $((X + W - 11)) $(($(field "$render_view" 2) + 200))
    [ "$docked" = yes ] || fail "$what: no hint shows, and it floats on"
    check_captions "$docked_panes"
  done
  ;;
maximised)
  # With each pane of the default layout maximised, an outliner opened and carried 10 pixels inside the left
  # side over where the library stands: the maximise ends before the hint shows, the hint is the one the
  # same carry shows without a maximise, and the outliner docks there, every pane with its caption, its
  # buttons (the render view's maximise, the others' three) and its room; its close box then closes it.
  start_program
  for kind in attribute_editor library graph_view browser render_view; do
    at_x=$((X + 10)) at_y=$(($(field "$library" 2) + 100))
    what="no pane maximised, an outliner held at $at_x, $at_y"
    open_pane 5 Outliner
    hold_at "$at_x" "$at_y"
    unmaximised=$held
    [ -n "$unmaximised" ] || fail "$what: no hint shows"
    # let go over the middle of the render view, where no hint shows, and closed
    xdotool mousemove $(($(field "$render_view" 1) + $(field "$render_view" 3) / 2)) $((Y + H / 2))
    sleep 0.5
    let_go
    [ "$docked" = no ] || fail "$what: let go over the render view's middle, the outliner docks"
    close_floating
    what="the ${kind//_/ } maximised, an outliner carried to $at_x, $at_y"
    click_first_button "${!kind}"
    wait_for 50 one_maximised || fail "$what: its maximise button leaves the captions
$shown"
    open_pane 5 Outliner
    carry "$at_x" "$at_y"
    # within 2 pixels: the restore shares a column by its panes' lengths, a new pane's share of it rounds anew
    near() { awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, p, " "); split(b, q, " ")
      for (i = 1; i <= 4; ++i) if (p[i] - q[i] > 2 || q[i] - p[i] > 2) exit 1; exit n != 4 }'; }
    near "$held" "$unmaximised" || fail "$what: the hint shows at ${held:-nowhere}, without the maximise at $unmaximised"
    [ "$docked" = yes ] || fail "$what: the outliner floats on"
    read -r hx hy hw hh <<<"$held"
    wait_for_captions 6 "$what"
    grep -q "^$((hx + 1)) $((hy + 1)) $((hw - 2)) " <<<"$shown" ||
      fail "$what: the pane docks elsewhere than its hint showed, $hw x $hh at $hx, $hy"
    buttons=$(awk '{ print $7 }' <<<"$shown" | sort | uniq -c | awk '{ printf "%s of %s ", $1, $2 }')
    [ "$buttons" = "1 of 1 5 of 3 " ] || fail "$what: the captions hold ${buttons}buttons, not one of 1 and five of 3"
    check_captions 6
    close_docked "$held"
    what="$what, then closed"
    check_captions 5
  done
  echo "docking e2e: an outliner docked with each pane maximised where the hint showed without the maximise"
  ;;
pin)
  # each pane of three buttons, the first from the top left, pinned out as it stands, then closed
  start_program
  for n in 1 2 3 4; do
    wait_for 50 read_captions || fail "the captions do not come to rest"
    line=$(awk '$7 == 3' <<<"$shown" | head -n 1)
    [ -n "$line" ] || fail "pane $n: no docked pane with a pin among the captions"
    what="pane $n, docked at $(field "$line" 1), $(field "$line" 2), pinned out"
    pin_out "$line" "$line"
  done
  window=$main
  close_without_saving
  # each pane of the default layout maximised, then pinned out from its maximised caption
  for kind in attribute_editor library graph_view browser; do
    start_program
    line=${!kind}
    what="the ${kind//_/ } maximised, then pinned out"
    click_first_button "$line"
    wait_seconds 60 one_maximised || fail "$what: its maximise button leaves the captions
$shown"
    pin_out "$shown" "$line"
    window=$main
    close_without_saving
  done
  echo "docking e2e: every pane pinned out floats where it stood"
  exit 0
  ;;
*)
  fail "no such case"
  ;;
esac
window=$main
close_without_saving
echo "docking e2e ($case): passed"
