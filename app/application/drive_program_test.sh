#!/usr/bin/env bash
# The scripts' answers to the program's dialogs, against windows of the dialogs' names under a window
# manager, beside a main window that is active:
# - the usage notice: one that is not mapped (a dialog for a moment before it is shown, or after it is
#   taken down) is left alone and the answer returns at once (activating it waits some 15 s in vain while
#   another window is active, at every poll of a script's loop); one that is up gets Return;
# - the units dialog's OK: a dialog that is gone by the time of the click (not mapped) takes no click, and
#   neither does the main window where its OK stood; one that is up takes the click.
# Usage: run_under_xvfb.sh --window-manager -- drive_program_test.sh named_window
set -euo pipefail

named_window=$1
here=$(dirname "$0")
source "$here/drive_program.sh"
source "$here/../import/e2e_models.sh"
window_pid= main_pid=
use_test_home drive window_pid main_pid
fail() { echo "drive_program test: $*" >&2; exit 1; }

# Starts a window named $1 (with --unmapped and --for <main window> before it, left unmapped or made a
# dialog of the main window, as the program's dialogs are), writing its id, keys and buttons to
# $home/window.txt; sets window_id to the id that window printed once the display lists it by its name. (A
# search by name could meet the window of that name that was killed a moment before.)
start_window() {
  local name=$1
  shift
  rm -f "$home/window.txt"
  "$named_window" "$@" "$name" >"$home/window.txt" &
  window_pid=$!
  listed() {
    window_id=$(head -n 1 "$home/window.txt" 2>/dev/null) && [[ $window_id =~ ^[0-9]+$ ]] &&
      [ "$(xdotool getwindowname "$window_id" 2>/dev/null)" = "$name" ]
  }
  wait_seconds 20 listed || fail "no window named $name"
}
stop_window() {
  kill "$window_pid" 2>/dev/null || true
  wait "$window_pid" 2>/dev/null || true
  window_pid=
}
answer_within() { # seconds
  local started=$SECONDS
  timeout "$1" bash -c "source '$here/drive_program.sh'; answer_usage_notice" ||
    fail "answering the usage notice did not return within $1 s (status $?, after $((SECONDS - started)) s)"
}

# What the pointer is over and the windows on the display, for a case that fails.
explain() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell 2>/dev/null)" || true
  echo "drive_program test: the pointer is at ${X:-?},${Y:-?} over window ${WINDOW:-?}; main window $main," \
    "dialog ${window_id:-none} at $(xdotool getwindowgeometry "${window_id:-0}" 2>/dev/null | tr '\n' ' ')" >&2
  print_windows
}

# the main window, active before any dialog comes; its id as it printed it
"$named_window" "Quorvel RT - untitled" >"$home/main.txt" &
main_pid=$!
main_active() {
  main=$(head -n 1 "$home/main.txt" 2>/dev/null) && [[ $main =~ ^[0-9]+$ ]] &&
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]
}
wait_seconds 20 main_active || fail "the main window did not become active"
# over the whole screen, wherever a dialog of this test stands
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 100% 100%

start_window 'Quorvel RT Perfomance' --unmapped
answer_within 5
grep -q '^key ' "$home/window.txt" && fail "a key went to a notice that is not mapped"
stop_window
echo "drive_program test: a notice that is not mapped is left alone"

start_window 'Quorvel RT Perfomance'
answered() { answer_within 30 && grep -q '^key Return$' "$home/window.txt"; }
wait_seconds 30 answered || fail "the notice that is up got no Return (it got: $(grep '^key ' "$home/window.txt" | tr '\n' ' '))"
stop_window
echo "drive_program test: the notice that is up gets Return"

# a units dialog that went: its geometry still reads, over the main window
start_window Units --unmapped --for "$main"
# where its OK stood, the main window is under the pointer (once the window manager has taken down the
# notice's frame): a click there would reach it
eval "$(xdotool getwindowgeometry --shell "$window_id")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 48))
main_under_pointer() {
  eval "$(xdotool getmouselocation --shell)"
  [ "$WINDOW" = "$main" ] || xwininfo -tree -id "$WINDOW" | grep -q "^ *$(printf '0x%x' "$main") "
}
wait_seconds 20 main_under_pointer ||
  { explain; fail "the main window ($main) is not under the units dialog's OK at $X,$Y (window $WINDOW is)"; }
click_units_ok "$window_id" || true
sleep 0.5
grep -q '^button ' "$home/main.txt" && fail "the click on a units dialog that went landed on the main window"
stop_window
echo "drive_program test: a units dialog that went takes no click"

start_window Units --for "$main"
clicked() { click_units_ok "$window_id" && sleep 0.2 && grep -q '^button 1$' "$home/window.txt"; }
wait_seconds 30 clicked || { explain; fail "the units dialog that is up took no click"; }
echo "drive_program test: the units dialog that is up takes the click"
stop_window

# A program that ends with a bad status, closed as the end-to-end scripts close it: the script's failure
# prints the program's stderr and keeps it and its crash report where it says; one that ends well leaves
# nothing behind. The stand-in writes its reason and a crash report, shows a window until the window
# manager closes it, and ends with the status given.
cat >"$home/stand_in" <<STAND_IN
#!/bin/sh
echo "stand-in: the reason it ends with \$1" >&2
mkdir -p "\$HOME/.cache/QuorvelRT"
echo "Quorvel RT crash signal 11" >"\$HOME/.cache/QuorvelRT/debuginfo.mdmp"
"$named_window" "Quorvel RT - stand-in" >/dev/null
exit \$1
STAND_IN
cat >"$home/closes.sh" <<'CLOSES'
set -euo pipefail
source "$1/drive_program.sh"
program_pid=
use_test_home stand-in program_pid
echo "$home" >"$3.home"
fail() { echo "stand-in e2e: $*" >&2; exit 1; }
"$2" "$4" >"$home/out.txt" 2>&1 &
program_pid=$!
wait_seconds 20 find_window '^Quorvel RT - stand-in$' || fail "no stand-in window"
close_without_saving
CLOSES
chmod +x "$home/stand_in"
for status in 1 0; do
  kept=$home/kept-$status
  run_status=0
  QUORVEL_TEST_PICTURES=$kept bash "$home/closes.sh" "$here" "$home/stand_in" "$home/closes-$status" "$status" \
    2>"$home/closes-$status.err" || run_status=$?
  said=$(cat "$home/closes-$status.err")
  [ ! -e "$(cat "$home/closes-$status.home")" ] || fail "status $status: the stand-in's home is left"
  if [ "$status" = 0 ]; then
    [ "$run_status" = 0 ] || fail "a program that ended well failed the script ($run_status): $said"
    [ ! -e "$kept" ] || fail "a program that ended well left $(ls "$kept")"
    continue
  fi
  [ "$run_status" = 1 ] || fail "the script ended with $run_status, not 1: $said"
  grep -q 'stand-in e2e: the program ended with 1$' <<<"$said" || fail "no \"the program ended with 1\" in: $said"
  grep -q '^stand-in: the reason it ends with 1$' <<<"$said" || fail "the program's stderr is not printed: $said"
  report=$(sed -n 's/^-- the program.s crash report is kept in //p' <<<"$said")
  [ -n "$report" ] && [ "$(cat "$report" 2>/dev/null)" = "Quorvel RT crash signal 11" ] ||
    fail "the crash report is not kept where the output says (\"$report\"): $said"
  output=$(sed -n 's/^-- its output is kept in //p' <<<"$said")
  grep -q '^stand-in: the reason it ends with 1$' "$output" 2>/dev/null ||
    fail "the program's output is not kept where the output says (\"$output\"): $said"
  case $report$output in "$kept"/*"$kept"/*) ;; *) fail "the traces are kept outside $kept: $report, $output" ;; esac
done
echo "drive_program test: a program that ends with 1 leaves its stderr printed and its crash report kept"
