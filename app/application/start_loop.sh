#!/usr/bin/env bash
# Starts the real program again and again, each time as a first start with HOME in a temporary folder, under
# the display's window manager. Every start must pass the OpenGL test and the whole start-up, print no
# toolkit warning, and end with status 0 through File > Exit, chosen with the keyboard in the menu bar.
# Every second start the window manager is stopped while the program shows its first windows, as a busy
# one would be (its process id comes from run_under_xvfb.sh --window-manager).
# Usage: run_under_xvfb.sh --window-manager -- start_loop.sh quorvelrt [starts]
set -uo pipefail

program=$1 starts=${2:-50}
manager=${QUORVEL_WINDOW_MANAGER_PID:-}
[ -n "$manager" ] || { echo "start loop: needs the window manager of run_under_xvfb.sh --window-manager" >&2; exit 2; }
home= pid=
cleanup() {
  kill -CONT "$manager" 2>/dev/null
  [ -n "$pid" ] && { kill -9 "$pid"; wait "$pid"; } 2>/dev/null
  [ -n "$home" ] && rm -rf "$home"
}
trap cleanup EXIT

source "$(dirname "$0")/drive_program.sh"
log_has() { grep -q "$1" "$home/QuorvelRT/tmp/quorvelrt.log" 2>/dev/null; }
started() { answer_notice "$home/QuorvelRT/tmp/quorvelrt.log"; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# One start; sets reason when it failed.
start_once() {
  local slow_manager=$1
  home=$(mktemp -d "${TMPDIR:-/tmp}/quorvelrt-start-XXXXXX")
  mkdir -p "$home/tmp"
  (
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share TMPDIR=$home/tmp
    unset QUORVELRT_USER_DIR QUORVELRT_COMMON_DIR
    exec "$program"
  ) >"$home/out.txt" 2>&1 &
  pid=$!
  if [ "$slow_manager" = 1 ]; then
    kill -STOP "$manager"
    wait_for 300 log_has '^Testing OpenGL extension support' # the test's window is shown right after
    sleep 0.5
    kill -CONT "$manager"
  fi
  if ! wait_for 600 started; then # a start-up that fails stops at its message box: the stacks show it
    if ended; then reason="the program ended during its start-up"; else reason="the start-up did not finish"; print_stacks "$pid"; fi
    return
  fi
  log_has '^Testing OpenGL extension support...done$' || { reason="the OpenGL test did not pass"; return; }
  local window=
  wait_for 100 find_window '^Quorvel RT( - .*)?$' || { reason="no main window"; return; }
  xdotool windowactivate --sync "$window" key --clearmodifiers F10 Up Return # File > Exit, the last item
  wait_for 300 ended || { reason="File > Exit did not end the program"; return; }
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || { reason="the program ended with status $status"; return; }
  toolkit_warnings "$home/out.txt" && reason="toolkit warnings"
}

failures=0
for start in $(seq 1 "$starts"); do
  slow=$((start % 2 == 0 ? 1 : 0))
  reason=
  start_once "$slow"
  kill -CONT "$manager" 2>/dev/null
  if [ -n "$reason" ]; then
    failures=$((failures + 1))
    echo "start $start$([ "$slow" = 1 ] && echo ' (window manager slow)'): $reason" >&2
    echo "-- output:" >&2; cat "$home/out.txt" >&2
    echo "-- log:" >&2; cat "$home/QuorvelRT/tmp/quorvelrt.log" >&2 2>/dev/null
  fi
  [ -n "$pid" ] && { kill -9 "$pid"; wait "$pid"; } 2>/dev/null
  pid=
  rm -rf "$home"
  home=
done
echo "start loop: $starts starts, $failures failed"
[ "$failures" = 0 ]
