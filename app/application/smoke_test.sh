#!/usr/bin/env bash
# End-to-end run of the real program under a window manager, with HOME in a temporary folder: open the
# sample project, wait for its renderer to resume, save with Ctrl+S, close, reopen the saved file, close.
# Usage: run_under_xvfb.sh --window-manager -- smoke_test.sh quorvelrt make_sample_project scene.json
set -euo pipefail

program=$1 maker=$2 scene=$3
home=$(mktemp -d "${TMPDIR:-/tmp}/quorvelrt-smoke-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share TMPDIR=$home/tmp
unset QUORVELRT_USER_DIR QUORVELRT_COMMON_DIR
fail() { echo "smoke test: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

"$maker" "$scene" "$home/sample.qvt" >/dev/null
log=$home/QuorvelRT/tmp/quorvelrt.log

source "$(dirname "$0")/drive_program.sh"
where_is() { print_stacks "$1"; kill -9 "$1" 2>/dev/null || true; }
find_main_window() { find_window '^Quorvel RT - '; }

run_once() { # the project to open; waits until the program has exited
  "$program" "$1" >"$home/out.txt" 2>&1 &
  local pid=$!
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
  ! toolkit_warnings "$home/out.txt" || fail "toolkit warnings"
}

run_once "$home/sample.qvt" save
for file in "$home/QuorvelRT/Settings/settings.bin" "$home/QuorvelRT/Settings/history.bin" "$home/sample.qvt.bak"; do
  [ -f "$file" ] || fail "missing $file"
done
grep -q 'sample.qvt' "$home/QuorvelRT/Settings/history.bin" || fail "history.bin does not name the project"
run_once "$home/sample.qvt"
[ ! -f "$home/tmp/debuginfo.mdmp" ] || fail "the program crashed: $(head -n 20 "$home/tmp/debuginfo.mdmp")"
echo "smoke test: passed"
