#!/usr/bin/env bash
# End-to-end run of the real program under a window manager, with HOME in a temporary folder: a run that
# dies of SIGSEGV leaves its report in the user's cache, in a folder only the user may enter, and its log
# beside it, which the next start, writing its own log anew, leaves as it was; that start offers the report
# ("Crash!") and removes both, and the one after offers nothing. A link planted in the report's or the log's
# place is neither written through by a crash, nor offered, nor removed; nor is another user's report
# (given away when the script runs as root, who alone can).
# Usage: run_under_xvfb.sh --window-manager -- crash_report_e2e.sh quorvelrt
set -euo pipefail

program=$1
source "$(dirname "$0")/drive_program.sh"
program_pid=
use_test_home crash program_pid
fail() { echo "crash report e2e: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

# Each start writes its log anew; the old one goes first, so that no line of it is read for the new run.
start() {
  rm -f "$log"
  "$program" >"$home/out.txt" 2>&1 &
  program_pid=$!
}
# The offer is a modal box in the start-up's way: a log that goes on to the OpenGL test had none up.
past_the_offer() { grep -q '^Testing OpenGL extension support' "$log" 2>/dev/null; }
# Starts the program and waits for its start-up to finish, which no crash offer held up.
start_without_offer() {
  start
  wait_for 600 answer_notice "$log" || { print_windows; fail "the start-up did not finish ($1)"; }
  past_the_offer || fail "no OpenGL test in the log ($1)"
}
crash() {
  kill -SEGV "$program_pid"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -ne 0 ] || fail "the program ended well after SIGSEGV"
}
mode() { stat -c %a "$1"; }

# a crash writes the report where the user alone writes
start_without_offer "the first start"
crash
[ -f "$crash_report" ] || fail "no report at $crash_report after the crash"
head -n 2 "$crash_report" | paste -sd ' ' | grep -q '^Quorvel RT crash signal 11$' ||
  fail "the report begins \"$(head -n 2 "$crash_report" | paste -sd ' ')\""
[ "$(mode "$(dirname "$crash_report")")" = 700 ] || fail "the reports' folder has mode $(mode "$(dirname "$crash_report")")"
[ "$(mode "$crash_report")" = 600 ] || fail "the report has mode $(mode "$crash_report")"
cp "$crash_report" "$home/report.txt"
kept_log=$(dirname "$crash_report")/debuginfo.log
cp "$log" "$home/crashed_log.txt"
[ -f "$kept_log" ] || fail "the crashed run's log is not kept beside its report"
[ "$(mode "$kept_log")" = 600 ] || fail "the kept log has mode $(mode "$kept_log")"
cmp -s "$kept_log" "$home/crashed_log.txt" || fail "the kept log is not the crashed run's: $(head -n 3 "$kept_log")"

# the next start offers it, once: Cancel, and it is gone
start
box=
find_box() { box=$(xdotool search --name '^Crash!$' 2>/dev/null | head -n 1) || true; [ -n "$box" ]; }
wait_for 600 find_box || { print_windows; fail "the start after the crash offered no report"; }
past_the_offer && fail "the start-up went on while the crash box was up"
cmp -s "$kept_log" "$home/crashed_log.txt" || fail "the start changed the crashed run's log before the crash box"
xdotool windowactivate --sync "$box" key Escape
wait_for 600 answer_notice "$log" || { print_windows; fail "the start-up did not go on after the crash box"; }
[ ! -e "$crash_report" ] || fail "the offered report is still there"
[ ! -e "$kept_log" ] || fail "the offered report's log is still there"

# a link in the report's place: a crash does not write through it, and no start offers or removes it
printf 'not a report\n' >"$home/victim.txt"
ln -s "$home/victim.txt" "$crash_report"
crash
[ "$(cat "$home/victim.txt")" = "not a report" ] || fail "the crash wrote through the link: $(head -n 2 "$home/victim.txt")"
[ -L "$crash_report" ] || fail "the link went"
start_without_offer "a link in the report's place"
[ -L "$crash_report" ] || fail "the start removed the link"
# the same of a link in the log's place, beside a report the crash writes
rm "$crash_report"
ln -s "$home/victim.txt" "$kept_log"
crash
[ "$(cat "$home/victim.txt")" = "not a report" ] || fail "the crash wrote the log through the link: $(head -n 2 "$home/victim.txt")"
[ -L "$kept_log" ] && [ -f "$crash_report" ] || fail "the link in the log's place went, or no report came"
rm "$crash_report"
start_without_offer "a link in the log's place"
[ -L "$kept_log" ] || fail "the start removed the link in the log's place"

# another user's report: not written into by a crash, neither offered nor removed
if [ "$(id -u)" = 0 ]; then
  rm -f "$crash_report"
  cp "$home/report.txt" "$crash_report"
  chown 65534:65534 "$crash_report"
  crash
  cmp -s "$crash_report" "$home/report.txt" || fail "the crash wrote into another user's report"
  start_without_offer "another user's report"
  cmp -s "$crash_report" "$home/report.txt" || fail "the start changed another user's report"
else
  echo "crash report e2e: another user's report is left out (only root can give a file away)"
fi
window=
find_window '^Quorvel RT - ' || fail "no main window"
close_without_saving
echo "crash report e2e: passed"
