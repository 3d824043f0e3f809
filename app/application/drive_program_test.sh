#!/usr/bin/env bash
# The scripts' answer to the usage notice, against windows of the notice's name under a window manager,
# beside a main window that is active: one that is not mapped (a dialog for a moment before it is shown, or
# after it is taken down) is left alone and the answer returns at once (activating it waits some 15 s in
# vain while another window is active, at every poll of a script's loop); one that is up gets Return.
# Usage: run_under_xvfb.sh --window-manager -- drive_program_test.sh named_window
set -euo pipefail

named_window=$1
source "$(dirname "$0")/drive_program.sh"
window_pid= main_pid=
use_test_home drive window_pid main_pid
fail() { echo "drive_program test: $*" >&2; exit 1; }
notice_name='Quorvel RT Perfomance'

# Starts a window of the notice's name (with --unmapped, left unmapped) writing its id and keys to
# $home/window.txt; true once the window manager's display lists it.
start_window() {
  "$named_window" "$@" "$notice_name" >"$home/window.txt" &
  window_pid=$!
  wait_seconds 20 bash -c "xdotool search --name '^$notice_name\$' >/dev/null 2>&1" || fail "no window of the notice's name"
}
stop_window() {
  kill "$window_pid" 2>/dev/null || true
  wait "$window_pid" 2>/dev/null || true
  window_pid=
}
answer_within() { # seconds
  local started=$SECONDS
  timeout "$1" bash -c "source '$(dirname "$0")/drive_program.sh'; answer_usage_notice" ||
    fail "answering the usage notice did not return within $1 s (status $?, after $((SECONDS - started)) s)"
}

# the main window, active before any notice comes
"$named_window" "Quorvel RT - untitled" >/dev/null &
main_pid=$!
main_active() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "Quorvel RT - untitled" ]; }
wait_seconds 20 main_active || fail "the main window did not become active"

start_window --unmapped
answer_within 5
grep -q '^key ' "$home/window.txt" && fail "a key went to a notice that is not mapped"
stop_window
echo "drive_program test: a notice that is not mapped is left alone"

start_window
answered() { answer_within 30 && grep -q '^key Return$' "$home/window.txt"; }
wait_seconds 30 answered || fail "the notice that is up got no Return (it got: $(grep '^key ' "$home/window.txt" | tr '\n' ' '))"
stop_window
echo "drive_program test: the notice that is up gets Return"
