#!/usr/bin/env bash
# End to end of one plug-in: its fake host loads the real plug-in, whose client starts the real quorvelrt,
# found through a version file in a private common folder. The host's case file writes its documents and
# the host's script, which renders an empty scene into empty.pfm and one with an object into object.pfm,
# saves, reopens and ends the host. This script runs the host, answers the first-start notice, checks that
# the object is seen at the centre of its picture (finite, not black, unlike the empty scene's), runs the
# case's own checks, and that nothing of any link the host made is left in /dev/shm.
# Usage: run_under_xvfb.sh --window-manager -- fake_host_e2e.sh <case file> <quorvelrt> <host command...>
# The host command is given the script and the log to write after its own arguments.
set -euo pipefail

case_file=$1 program=$2
shift 2
source "$(dirname "$0")/../app/application/drive_program.sh"
source "$case_file"
host_pid=
use_test_home "$host_name" host_pid
use_common_folder "$program"
export QUORVELRT_TEST_FRAME=$home/frame.pfm
fail() {
  echo "$host_name end to end: $*" >&2
  [ -f "$home/host.log" ] && { echo "-- host:" >&2; cat "$home/host.log" >&2; }
  [ -f "$home/host.out" ] && { echo "-- host's output:" >&2; cat "$home/host.out" >&2; }
  [ -f "$log" ] && { echo "-- program log:" >&2; cat "$log" >&2; }
  exit 1
}

# The two lines of a host's script that wait for the application's frame and keep it as $1.pfm.
await_frame() { printf 'wait-file %s 200\nmove-file %s %s\n' "$home/frame.pfm" "$home/frame.pfm" "$home/$1.pfm"; }

write_case
# A sanitizer build names the runtimes that an interpreter (SketchUp's Ruby) must load before the plug-in.
if [ -n "${QUORVEL_RUBY_PRELOAD:-}" ]; then
  LD_PRELOAD="$QUORVEL_RUBY_PRELOAD" ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
    "$@" "$home/script" "$home/host.log" > "$home/host.out" 2>&1 &
else
  "$@" "$home/script" "$home/host.log" > "$home/host.out" 2>&1 &
fi
host_pid=$!
# The usage notice of a first start is answered whenever it is up; the base names are read from the
# applications' command lines while they run.
bases=
limit=$((SECONDS + 420))
while kill -0 "$host_pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$limit" ] || fail "the host did not finish in time"
  answer_usage_notice
  for child in $(pgrep -P "$host_pid" 2>/dev/null); do
    seen=$(tr '\0' '\n' < "/proc/$child/cmdline" 2>/dev/null | sed -n '/^-shm$/{n;p}') || true
    [ -n "$seen" ] && case " $bases " in *" $seen "*) ;; *) bases="$bases $seen" ;; esac
  done
  sleep 0.2
done
wait "$host_pid" || fail "the host ended with $?"
host_pid=

[ "$(grep -c '^file present .*/frame.pfm' "$home/host.log")" = 2 ] || fail "the two renders did not both give a frame"
python3 - "$home/empty.pfm" "$home/object.pfm" <<'PY' || fail "the object is not seen at the centre"
import math, struct, sys
def centre(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    width, height = map(int, parts[1].split())
    fmt = '<' if float(parts[2]) < 0 else '>'
    x, y = width // 2, height // 2
    at = ((height - 1 - y) * width + x) * 12
    return struct.unpack(fmt + 'fff', parts[3][at:at + 12])
empty, seen = centre(sys.argv[1]), centre(sys.argv[2])
print('empty', empty, 'object', seen)
assert all(math.isfinite(v) for v in seen) and max(seen) > 0, 'not finite or black'
assert any(abs(a - b) > 1e-3 for a, b in zip(seen, empty)), 'like the empty scene'
PY

check_case

# A render after a reopening sends the stored data; the application reads it on its user-interface thread
# before it answers the closing fetch, so a failed read is in its log by the time it has quit.
grep -q 'the host project could not be read' "$log" && fail "the application could not read the data it was sent"
[ -n "$bases" ] || fail "no application's base name was seen"
for seen in $bases; do
  left=$(ls /dev/shm | grep -F -- "$seen" || true)
  [ -z "$left" ] || fail "left in /dev/shm: $left"
done
echo "$host_name end to end: passed"
