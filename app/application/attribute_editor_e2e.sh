#!/usr/bin/env bash
# End-to-end run of the real program's attribute editor under a window manager, with HOME in a temporary
# folder. In the sample project's graph view (zoomed in with the wheel) nodes are clicked until the
# attribute editor shows a section with a value's swatch (the one pure white region of its pane), each page
# drawn once in its own look, watched from the click until it stands still; the number field beside the
# swatch takes a typed value and Enter, Undo takes it back, a second value is typed (Save and Undo are the
# main tool bar's). Saved after the undo and after the second value, the file holds first the value as it was, then
# the second one, and no other value changed (a colour keeps its hue).
# Usage: run_under_xvfb.sh --window-manager -- attribute_editor_e2e.sh quorvelrt make_sample_project \
#          scene.json dump_project screen_regions
set -euo pipefail

program=$1 maker=$2 scene=$3 dump=$4 regions=$5
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home attributes program_pid
fail() { echo "attribute editor e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

"$maker" --threads 2 "$scene" "$home/sample.qvt" >/dev/null # renders on two threads beside other tests
"$dump" "$home/sample.qvt" >"$home/before.txt"

find_main_window() { find_window '^Quorvel RT - '; }
# The graph canvas, as the graph view's end-to-end test finds it. Sets cx cy cw ch.
find_canvas() { find_graph_canvas; }
# The attribute editor is docked top left: the upper half of the column above the graph view, short of
# the render view beside it. Its white regions: a swatch, and text fields.
pane() { "$regions" 0 0 "$((cx + cw - 40))" "$((cy / 2))" 255 200; }
# A swatch is a short white bar about one line of text high, in the left half of the pane (a text field
# may be white too, but it is long), among the pane's white regions on the input.
swatch_of() { awk -v half=$(((cx + cw) / 2)) '$4 < half && $6 >= 20 && $6 <= 60 && $7 >= 10 && $7 <= 30' | head -n 1; }
# The main tool bar's Save and Undo tools (the typed field keeps the keyboard, so its keys stay there).
click_tool() { xdotool mousemove --window "$window" "$1" 45 click 1; }
save_and_dump() { # $1: the dump file; the saved file differs from the one before
  cp "$home/sample.qvt" "$home/previous.qvt"
  click_tool 92
  # the new file is renamed into place whole, once the old one became the .bak: there, it is written
  wait_for 300 bash -c "[ -f '$home/sample.qvt' ] && ! cmp -s '$home/sample.qvt' '$home/previous.qvt'" ||
    fail "Save left the file as it was"
  "$dump" "$home/sample.qvt" >"$1" || fail "the saved project cannot be read"
}
type_value() { # into the number field beside the swatch
  xdotool mousemove "$fx" "$fy" click 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 50 "$1"
  xdotool key Return
  sleep 0.5
}
# Reads the pane from a click on, as often as it can, until the command that follows ($2...) has found that
# the click took and the pane has shown the same for a second since; leaves that last read in $still (false
# after ten seconds, with $took empty when the click never took). From the first read that differs from $1
# (the pane before the click) on, every read must be the last one: a page drawn in more than one look (its
# fields in the theme's white on the way to their colours, a blank moment between two drawings) leaves the
# first other read in $flicker.
now_ms() { date +%s%3N; }
watch_pane() {
  local before=$1 shown last= start since read changed=
  local -a reads=()
  shift
  flicker= took=
  start=$(now_ms) since=$start
  until [ -n "$took" ] && [ $(($(now_ms) - since)) -ge 1000 ]; do
    [ $(($(now_ms) - start)) -lt 10000 ] || return 1
    shown=$(pane) || return 1
    reads+=("$shown")
    [ ${#reads[@]} -gt 1 ] && [ "$shown" = "$last" ] || { last=$shown; since=$(now_ms); }
    if [ -z "$took" ] && "$@"; then took=1 since=$(now_ms); fi
  done
  still=$last
  for read in "${reads[@]}"; do
    [ -n "$changed" ] || [ "$read" = "$before" ] || changed=1
    if [ -n "$changed" ] && [ "$read" != "$still" ]; then
      flicker=$read
      return 0
    fi
  done
}
changed_values() { diff <(grep '^value ' "$home/before.txt") <(grep '^value ' "$1") | grep '^>' | sed 's/^> //' || true; }
# A value line, "value <name> <number> [<number>...]", as "name|first number|the others": a name may hold
# spaces.
split_value() {
  awk '{ for (i = 2; i < NF && $i !~ /^-?[0-9.]+$/; ++i) name = name (name == "" ? "" : " ") $i
         for (j = i + 1; j <= NF; ++j) rest = rest (rest == "" ? "" : " ") $j
         print name "|" $i "|" rest }'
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
# ten notches of the wheel zoom in on the middle of the fitted graph, where the nodes are large enough to
# take with the mouse
xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
for _ in $(seq 1 10); do xdotool click 4; sleep 0.1; done
# the wheel's notches may still be on their way: the canvas is read once it shows the same over a second,
# and its nodes are taken from that read
nodes_shown() { "$regions" "$cx" "$cy" "$cw" "$ch" 70 300; }
wait_for 100 unchanged_for_a_second nodes_shown || fail "the canvas at ${cw}x${ch}+${cx}+${cy} shows no node body, or no still one"
mapfile -t nodes <<<"$still"
wait_for 100 same_for_a_second pane || fail "the attribute editor does not settle"
[ -z "$(swatch_of <<<"$still")" ] || fail "a value shows before anything is selected"

# Nodes taken one after the other until one shows a value with a swatch. The page read is the one of the
# node clicked last (the canvas shows it selected, in grey 120), once the pane shows the same over a
# second: the page is drawn some time after the selection; the pane is watched from the click on.
selected_at() { "$regions" "$cx" "$cy" "$cw" "$ch" 120 100 | awk -v x="$1" -v y="$2" '($1-x)^2 + ($2-y)^2 < 400 { found=1 } END { exit !found }'; }
swatch=
for node in "${nodes[@]}"; do
  read -r nx ny _ <<<"$node"
  # (a second or more after the last click, which the waits below take: no double click)
  before=$still
  xdotool mousemove "$nx" "$ny" click 1
  if ! watch_pane "$before" selected_at "$nx" "$ny"; then
    [ -n "$took" ] || fail "a click on the node at $nx,$ny selected nothing"
    fail "the attribute editor does not settle after the click on $nx,$ny"
  fi
  [ -z "$flicker" ] || fail "after the click on $nx,$ny the pane showed white regions \"$flicker\" on the way to \"$still\""
  swatch=$(swatch_of <<<"$still")
  if [ -n "$swatch" ]; then break; fi
done
[ -n "$swatch" ] || fail "no node of the graph view shows a value in the attribute editor"
read -r _ sy _ sl _ sw _ <<<"$swatch"
fx=$((sl + sw + 50)) fy=$sy

type_value 0.25
save_and_dump "$home/first.txt"
[ "$(changed_values "$home/first.txt" | wc -l)" = 1 ] || fail "typing 0.25 changed: $(changed_values "$home/first.txt")"
IFS='|' read -r name value rest < <(changed_values "$home/first.txt" | split_value)
[ "$value" = 0.2500 ] || fail "$name holds $value after typing 0.25"

# (the toolkit takes the two clicks in order: the undo is done before the save)
click_tool 248
save_and_dump "$home/undone.txt"
[ -z "$(changed_values "$home/undone.txt")" ] || fail "Ctrl+Z left: $(changed_values "$home/undone.txt")"

type_value 0.5
save_and_dump "$home/second.txt"
[ "$(changed_values "$home/second.txt")" = "value $name 0.5000${rest:+ $rest}" ] ||
  fail "the second value: $(changed_values "$home/second.txt")"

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
# read back once more after the program ended: the file is the last one saved (read whole first: a grep
# that stops at its line would end the reader on a broken pipe, which pipefail takes for a failure)
"$dump" "$home/sample.qvt" >"$home/reopened.txt" || fail "the reopened file cannot be read"
grep -qx "value $name 0.5000${rest:+ $rest}" "$home/reopened.txt" || fail "the reopened file does not hold $name = 0.5"
echo "attribute editor e2e: passed ($name typed 0.25, undone, then 0.5)"
