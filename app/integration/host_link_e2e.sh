#!/usr/bin/env bash
# End to end of the host link under a window manager, with HOME and TMPDIR in a temporary folder: a host
# (host_link_peer) starts the real program as a plug-in does.
#  1. A first start: the link answers the host while the first-start notice is still up, unanswered. The
#     host sends the empty block, a scene whose counts disagree (refused in the answer, and the program
#     tells the user why), a camera, then a quad before it, fetches the project data, sends it back and fetches it
#     again; the user then closes the main window with the close button of its title bar, the one button
#     there, and the data goes back to the host.
#  2. The host is killed with SIGKILL half-way through a fetch: the program says so in its log, removes the
#     link's objects that the host cannot remove any more, its window still answers, and closing it ends it.
# Nothing of either link is left in /dev/shm, and the script removes nothing there itself.
# Usage: run_under_xvfb.sh --window-manager -- host_link_e2e.sh quorvelrt host_link_peer
set -euo pipefail

program=$1 peer=$2
source "$(dirname "$0")/../application/drive_program.sh"
peer_pid= program_pid=
use_test_home link peer_pid program_pid
export QUORVELRT_TEST_FRAME=$home/frame.pfm
export QUORVEL_PEER_GO_FILE=$home/go
fail() {
  echo "host link end to end: $*" >&2
  [ -f "$home/peer.txt" ] && { echo "-- host:" >&2; cat "$home/peer.txt" >&2; }
  [ -f "$log" ] && { echo "-- program log:" >&2; cat "$log" >&2; }
  exit 1
}


notice_up() { xdotool search --name '^Quorvel RT Perfomance$' >/dev/null 2>&1; }
# A search can come back empty while other windows come and go, so the notice counts as gone only when a
# second of searches does not find it.
notice_still_up() {
  for _ in $(seq 1 10); do
    notice_up && return 0
    sleep 0.1
  done
  return 1
}
# Answers the first-start notice whenever it is up (unless $leave_notice is set); true once the host
# wrote the line $1.
leave_notice=
host_reached() {
  [ -n "$leave_notice" ] || answer_usage_notice
  grep -q -- "^$1" "$home/peer.txt" 2>/dev/null
}
host_failed() { grep -q '^failed: ' "$home/peer.txt" 2>/dev/null; }
wait_for_host() { # the line $1 within $2 tenths of a second
  local tenths=$2
  for _ in $(seq 1 "$tenths"); do
    host_reached "$1" && return 0
    host_failed && fail "the host stopped"
    sleep 0.1
  done
  fail "the host did not reach \"$1\""
}
find_main_window() { find_window '^Quorvel RT - Rhino$'; }
link_objects() { ls /dev/shm | grep -F -- "$base" || true; }

# --- 1. a whole session, closed by the user
# the notice of the fresh user folder stays up, unread, while the link serves the host
leave_notice=1
"$peer" "$program" "$QUORVELRT_TEST_FRAME" closes >"$home/peer.txt" 2>&1 &
peer_pid=$!
wait_for_host "base " 100
base=$(sed -n 's/^base //p' "$home/peer.txt")
wait_for 600 notice_up || fail "no first-start notice"
wait_for_host "default project sent" 600
notice_still_up || fail "the first-start notice went away by itself"
leave_notice=
# the notice answered and gone before the host sends the scene it refuses, so that its box is the only
# one up when it comes
wait_for_host "waiting" 600
notice_answered() { host_reached waiting; ! notice_up; }
wait_for 600 notice_answered || fail "the first-start notice does not go away"
touch "$QUORVEL_PEER_GO_FILE"
wait_for_host "scene refused" 600
# the program's box that says why, answered once seen
refusal_answered() {
  local box
  box=$(xdotool search --name '^Quorvel RT$' 2>/dev/null | head -n 1) || true
  [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return 2>/dev/null
}
wait_for 300 refusal_answered || fail "the program did not tell the user of the refused scene"
wait_for_host "ready to close" 3000
grep -q 'Host link: the scene was not merged' "$log" || fail "the refused scene is not in the log"
window=
wait_for 100 find_main_window || fail "no main window titled for the host"
# the window manager's title bar with a close button alone, over a frame the window is not resized by: the
# window asks for neither a minimise nor a maximise button (openbox keeps minimising a window through its
# own menu) and can be neither resized nor maximised; the close button closes it, the project going back
# to the host without a question
hints=
framed() {
  hints=$(frame_hints "$window") && frame_shows "$hints" close maximize_horz,maximize_vert,resize &&
    asks_decorations "$hints" title minimize,maximize,resize
}
wait_for 100 framed || fail "the main window's frame is not a title bar with a close button alone: $hints"
xdotool windowactivate --sync "$window"
click_close_button "$window" || fail "no close button on the title bar: $(frame_hints "$window")"
wait_for_host "passed" 600
wait "$peer_pid" || fail "the host ended with $?"
peer_pid=
[ -z "$(link_objects)" ] || fail "left in /dev/shm: $(link_objects)"
grep -q "^rendered: " "$home/peer.txt" && cat "$home/peer.txt"

# --- 2. the host killed half-way through a fetch
rm -f "$home/peer.txt"
"$peer" "$program" "$QUORVELRT_TEST_FRAME" killed >"$home/peer.txt" 2>&1 &
peer_pid=$!
wait_for_host "base " 100
base=$(sed -n 's/^base //p' "$home/peer.txt")
wait_for_host "mid-exchange" 3000
program_pid=$(sed -n 's/^application //p' "$home/peer.txt")
kill -9 "$peer_pid"
wait "$peer_pid" 2>/dev/null || true
peer_pid=
gone_logged() { grep -q 'the host application has ended' "$log"; }
wait_for 300 gone_logged || fail "the program did not notice that the host has gone"
# the killed host could not remove its objects; the program removes them once it sees it gone
no_objects() { [ -z "$(link_objects)" ]; }
wait_for 100 no_objects || fail "the program left the gone host's objects in /dev/shm: $(link_objects)"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended with its host"
window=
wait_for 100 find_main_window || fail "no main window after the host has gone"
[ "$(xdotool getwindowname "$window")" = "Quorvel RT - Rhino" ] || fail "the window does not answer"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for 300 ended || { print_stacks "$program_pid"; fail "the program did not end after its host had gone"; }
program_pid=
[ -z "$(link_objects)" ] || fail "left in /dev/shm: $(link_objects)"
base=
[ ! -f "$crash_report" ] || fail "the program crashed: $(head -n 20 "$crash_report")"
echo "host link end to end: passed"
