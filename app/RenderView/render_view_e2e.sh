#!/usr/bin/env bash
# End to end of the render view in the real program under a window manager, with HOME in a temporary folder:
# the sample Cornell box project opens, the render view shows the box (both coloured walls, near the
# program's own picture of its renderer) and keeps converging (a grab once the program drew a few passes
# and a later one differ); a right-button drag across the image orbits the camera, and the eye saved with
# Ctrl+S differs from the sample's.
# Usage: run_under_xvfb.sh --window-manager -- render_view_e2e.sh quorvelrt make_sample_project scene.json \
#          view_screen failure-folder   (QUORVEL_TEST_PICTURES, when set, names the folder instead)
set -euo pipefail

program=$1 maker=$2 scene=$3 screen=$4 failures=${QUORVEL_TEST_PICTURES:-$5}
source "$(dirname "$0")/../application/drive_program.sh"
program_pid=
use_test_home view program_pid
mkdir -p "$failures"
export QUORVELRT_TEST_FRAME=$home/frame.pfm
keep() { cp "$home"/*.ppm "$failures/" 2>/dev/null || true; }
fail() { echo "render view end to end: $*" >&2; keep; [ -f "$log" ] && cat "$log" >&2; exit 1; }

find_main_window() { find_window '^Quorvel RT - '; }

"$maker" --threads 4 "$scene" "$home/sample.qvt" >/dev/null # renders on the four processors the test holds
before=$("$maker" --eye "$home/sample.qvt")

"$program" "$home/sample.qvt" >"$home/out.txt" 2>&1 &
program_pid=$!
wait_for 600 answer_notice "$log" || { print_stacks "$program_pid"; fail "no \"Resuming renderers...done\""; }
grep -q '^Creating default RenderView page...done$' "$log" || fail "the render view's tab was not logged"
window=
wait_for 100 find_main_window || fail "no main window"
xdotool windowactivate --sync "$window" 2>/dev/null || true
wait_for 600 test -f "$QUORVELRT_TEST_FRAME" || fail "the program wrote no picture of its render"
"$screen" grab "$home/early.ppm" || fail "no screen grab"
# the view goes on converging: a later grab differs from the first, and both walls match the program's picture
converged() {
  "$screen" grab "$home/late.ppm" &&
    "$screen" check "$home/early.ppm" "$home/late.ppm" "$QUORVELRT_TEST_FRAME" "$home/centre.txt" >"$home/check.txt"
}
wait_for 600 converged || { cat "$home/check.txt"; fail "the screen does not show the render"; }
cat "$home/check.txt"

# a right-button drag to the right orbits the camera about the point under the pointer
read -r x y <"$home/centre.txt"
# (one xdotool run for the whole gesture: separate runs can reach a busy server out of order)
gesture=(mousemove "$x" "$y" mousedown 3)
for step in 1 2 3 4 5 6 7 8; do
  gesture+=(mousemove "$((x + step * 15))" "$y" sleep 0.1)
done
xdotool "${gesture[@]}" mouseup 3
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
wait_for 300 test -f "$home/sample.qvt.bak" || fail "Ctrl+S wrote no .bak"
after=$("$maker" --eye "$home/sample.qvt")
echo "eye before: $before, after the drag: $after"
[ "$before" != "$after" ] || fail "the drag did not move the camera's eye"

xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
wait_for 300 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "the program did not end"
wait "$program_pid" || fail "the program ended with $?"
program_pid=
! toolkit_warnings "$home/out.txt" || fail "toolkit warnings"
