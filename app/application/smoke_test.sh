#!/usr/bin/env bash
# End-to-end run of the real program under a window manager, with HOME in a temporary folder: open the
# sample project, wait for its renderer to resume, save with Ctrl+S, close, reopen the saved file, close;
# then the main window: its title, the window manager's title bar, buttons and frame, its dark captions and
# sashes on the screen, the save question of New on a modified project answered No, of Exit answered Cancel,
# which keeps the window, and of the title bar's close button answered No, which ends the program.
# Usage: run_under_xvfb.sh --window-manager -- smoke_test.sh quorvelrt make_sample_project scene.json \
#          screen_check failure-folder   (QUORVEL_TEST_PICTURES, when set, names the folder instead)
set -euo pipefail

program=$1 maker=$2 scene=$3 screen_check=$4 failures=${QUORVEL_TEST_PICTURES:-$5}
mkdir -p "$failures"
source "$(dirname "$0")/drive_program.sh"
# a check that failed leaves no program behind
program_pid=
use_test_home smoke program_pid
fail() { echo "smoke test: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

"$maker" --threads 4 "$scene" "$home/sample.qvt" >/dev/null # renders on the four processors the test holds

where_is() { print_stacks "$1"; kill -9 "$1" 2>/dev/null || true; }
find_main_window() { find_window '^Quorvel RT - '; }

run_once() { # the project to open; waits until the program has exited
  "$program" "$1" >"$home/out.txt" 2>&1 &
  local pid=$!
  program_pid=$pid
  wait_for 600 answer_notice "$log" || { where_is "$pid"; fail "no \"Resuming renderers...done\""; }
  grep -q '^Opening file...done$' "$log" || fail "no \"Opening file...done\""
  local window=
  wait_for 100 find_main_window || fail "no main window"
  if [ "${2:-}" = save ]; then
    xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
    wait_for 300 test -f "$home/sample.qvt.bak" || fail "Ctrl+S wrote no .bak"
  fi
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 # a close request through the window manager
  wait_for 300 bash -c "! kill -0 $pid 2>/dev/null" || { kill -9 "$pid"; fail "the program did not end"; }
  wait "$pid" || fail "the program ended with $?"
  program_pid=
  ! toolkit_warnings "$home/out.txt" || fail "toolkit warnings"
}

run_once "$home/sample.qvt" save
for file in "$home/QuorvelRT/Settings/settings.bin" "$home/QuorvelRT/Settings/history.bin" "$home/sample.qvt.bak"; do
  [ -f "$file" ] || fail "missing $file"
done
grep -q 'sample.qvt' "$home/QuorvelRT/Settings/history.bin" || fail "history.bin does not name the project"
run_once "$home/sample.qvt"

# --- the main window
find_question() { # sets question to the save question's box
  question=$(xdotool search --name '^Quorvel RT$' 2>/dev/null | head -n 1) || true
  [ -n "$question" ]
}
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
screen_shows_art() { "$screen_check" "$failures/smoke-main-window.png" >"$home/screen.txt"; }
"$program" "$home/sample.qvt" >"$home/out.txt" 2>&1 &
pid=$!
program_pid=$pid
wait_for 600 answer_notice "$log" || { where_is "$pid"; fail "no \"Resuming renderers...done\""; }
window=
wait_for 100 find_main_window || fail "no main window"
wait_for 100 title_is "Quorvel RT - $home/sample.qvt" || fail "title \"$(xdotool getwindowname "$window")\""
# the window manager's title bar with its three buttons over a frame to resize the window by
hints=
framed() {
  hints=$(frame_hints "$window") && frame_shows "$hints" close,minimize,maximize_horz,maximize_vert,resize "" &&
    asks_decorations "$hints" title,minimize,maximize,resize ""
}
wait_for 100 framed || fail "the main window has no title bar, buttons or frame: $hints"
wait_for 100 screen_shows_art || fail "the screen shows no dark caption or sash: $(cat "$home/screen.txt")"
# Ctrl+H hides nothing but is an edit: the project is modified; New asks, No starts an untitled project
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+h
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+n
wait_for 100 find_question || fail "New on a modified project asked nothing"
xdotool windowactivate --sync "$question" key --clearmodifiers alt+n
wait_for 100 title_is "Quorvel RT - untitled" || fail "No did not start a new project: \"$(xdotool getwindowname "$window")\""
# File > Exit on a modified project, Cancel: the window stays. The menu is used with the mouse: Exit is the
# last item of the File menu's popup.
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+h
# sets popup to the menu's window, which is then clicked where that one stands
has_popup() { popup=$(xdotool search --onlyvisible --name '^quorvelrt$' 2>/dev/null | head -n 1) || true; [ -n "$popup" ]; }
xdotool windowactivate --sync "$window" mousemove --window "$window" 20 12 click 1
popup=
wait_for 50 has_popup || fail "the File menu did not open"
eval "$(xdotool getwindowgeometry --shell "$popup")"
xdotool mousemove $((X + 30)) $((Y + HEIGHT - 12)) click 1
wait_for 100 find_question || fail "Exit on a modified project asked nothing"
xdotool windowactivate --sync "$question" key --clearmodifiers Escape
wait_for 100 bash -c "! xdotool search --name '^Quorvel RT\$' >/dev/null 2>&1" || fail "the question stayed open"
kill -0 "$pid" 2>/dev/null && find_main_window || fail "Cancel did not keep the window"
# and the close button of its title bar, answered No, ends the program
xdotool windowactivate --sync "$window"
click_close_button "$window" || fail "no close button on the title bar: $(frame_hints "$window")"
wait_for 100 find_question || fail "closing a modified project asked nothing"
xdotool windowactivate --sync "$question" key --clearmodifiers alt+n
wait_for 300 bash -c "! kill -0 $pid 2>/dev/null" || { kill -9 "$pid"; fail "the program did not end"; }
wait "$pid" || fail "the program ended with $?"
program_pid=
! toolkit_warnings "$home/out.txt" || fail "toolkit warnings"

[ ! -f "$crash_report" ] || fail "the program crashed: $(head -n 20 "$crash_report")"
echo "smoke test: passed"
