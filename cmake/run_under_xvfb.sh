#!/usr/bin/env bash
# Runs one command on an X server of its own: Xvfb picks a free display itself (-displayfd), so any number
# of these can start side by side. Optionally a window manager (openbox) runs there too. The server, the
# window manager and the command are ended however the command ends, also on a time-out or a signal.
#
# Usage: run_under_xvfb.sh [--window-manager] [--screen WxHxD] [--timeout SECONDS] -- command [args...]
# The command sees DISPLAY and XAUTHORITY, and QUORVEL_WINDOW_MANAGER_PID when a window manager runs.
# Exit status: the command's, 124 after a time-out, 125 when the server or window manager did not start.
set -uo pipefail

window_manager=0 screen=1280x1024x24 limit=
while [ $# -gt 0 ]; do
  case $1 in
    --window-manager) window_manager=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--window-manager] [--screen WxHxD] [--timeout SECONDS] -- command [args...]" >&2
  exit 2
fi

say() { echo "run_under_xvfb: $*" >&2; }

# Processors of its own that ctest gave this test (CTEST_RESOURCE_GROUP_<n>_CPUS=id:<cpu>,slots:1): the
# server, the window manager and the command run on those alone.
if [ -n "${CTEST_RESOURCE_GROUP_COUNT:-}" ]; then
  cpus=
  for ((group = 0; group < CTEST_RESOURCE_GROUP_COUNT; ++group)); do
    variable=CTEST_RESOURCE_GROUP_${group}_CPUS
    [[ ${!variable:-} =~ ^id:([0-9]+), ]] && cpus+=${cpus:+,}${BASH_REMATCH[1]}
  done
  [ -n "$cpus" ] && taskset -pc "$cpus" $$ >/dev/null
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-XXXXXX") || exit 125
server= manager= command_pid=
finish() {
  trap - EXIT INT TERM HUP
  [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null
  # a stopped window manager (tests stop it to play a busy one) takes its TERM only once continued
  [ -n "$manager" ] && kill -TERM "$manager" 2>/dev/null && kill -CONT "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
  [ -n "$server" ] && kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$folder"
}
trap finish EXIT
trap 'finish; exit 143' TERM
trap 'finish; exit 130' INT
trap 'finish; exit 129' HUP

# The server reads its cookie from the file; clients find it there under the display number it reports.
cookie=$(mcookie)
export XAUTHORITY=$folder/xauthority
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>/dev/null
mkfifo "$folder/display" "$folder/ready"

# -displayfd: the server writes its display number once it accepts connections, after taking the lock of a
# free one; the read gives up when the server ends first (the fifo closes) or takes longer than a minute.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -auth "$XAUTHORITY" 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
server=$!
number=
read -r -t 60 number <"$folder/display"
if ! [[ $number =~ ^[0-9]+$ ]]; then
  say "Xvfb did not start"
  cat "$folder/xvfb.log" >&2
  exit 125
fi
export DISPLAY=:$number
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"

if [ "$window_manager" = 1 ]; then
  # openbox runs its start-up command once it manages the screen.
  openbox --sm-disable --startup "sh -c 'echo ready >$folder/ready'" >"$folder/openbox.log" 2>&1 &
  manager=$!
  ready=
  exec 4<>"$folder/ready"
  for _ in $(seq 60); do
    read -r -t 1 ready <&4 && break
    kill -0 "$manager" 2>/dev/null || break
  done
  exec 4<&-
  if [ "$ready" != ready ]; then
    say "openbox did not start"
    cat "$folder/openbox.log" >&2
    exit 125
  fi
  export QUORVEL_WINDOW_MANAGER_PID=$manager
fi

if [ -n "$limit" ]; then
  timeout --kill-after=10 "$limit" "$@" &
else
  "$@" &
fi
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
[ -n "$limit" ] && [ "$status" = 124 ] && say "$* did not end within $limit s"
exit "$status"
