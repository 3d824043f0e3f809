#!/usr/bin/env bash
# Makes the picture of the main window that README.md shows: the real program on the sample Cornell box
# project under Xvfb with a window manager, the red wall picked in the render view (so that the attribute
# editor shows its material), grabbed once the render has QUORVELRT_TEST_FRAME_SPP samples per pixel (the
# program writes its test frame then). Run by hand when the look changes, never by CI:
#   bash app/docs/make_screenshot.sh [build folder] [samples per pixel]
# It needs xdotool and ImageMagick (scripts/install-deps.sh installs both) and writes app/docs/main_window.png;
# the program is ended with the temporary HOME it ran in.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
if [ "${1:-}" != --inside ]; then
  build=$(cd "${1:-$source_dir/build}" && pwd)
  exec "$source_dir/cmake/run_under_xvfb.sh" --window-manager --screen 1280x1024x24 --timeout 900 -- \
    "$0" --inside "$build" "${2:-256}"
fi
build=$2 samples=$3
out=$here/main_window.png

source "$source_dir/app/application/drive_program.sh"
program_pid=
use_test_home screenshot program_pid
fail() { echo "make_screenshot: $*" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

"$build/app/application/make_sample_project" "$source_dir/bench/cornell_box.json" "$home/sample.qvt" >/dev/null
export QUORVELRT_TEST_FRAME=$home/frame.pfm QUORVELRT_TEST_FRAME_SPP=$samples
"$build/bin/quorvelrt" "$home/sample.qvt" >"$home/out.txt" 2>&1 &
program_pid=$!
wait_for 600 answer_notice "$log" || fail "the program did not finish its start"
window=
wait_for 100 find_window '^Quorvel RT - ' || fail "no main window"

# The red wall: the largest patch of strong red in the window (the browser's red swatch is smaller), found
# on a grab of every fourth pixel; prints its centre in window coordinates. Fails while the render view
# shows no red yet.
red_wall() {
  import -window "$window" -depth 8 ppm:"$home/window.ppm" 2>/dev/null || return 1
  python3 - "$home/window.ppm" >"$home/red.txt" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, at = [], 0
while len(fields) < 4:  # magic, width, height, maximum, each followed by one white space
    while data[at:at + 1].isspace():
        at += 1
    start = at
    while not data[at:at + 1].isspace():
        at += 1
    fields.append(data[start:at])
width, height = int(fields[1]), int(fields[2])
pixels = data[at + 1:]
step = 4
columns, rows = width // step, height // step
red = [False] * (columns * rows)
for y in range(rows):
    for x in range(columns):
        o = ((y * step) * width + x * step) * 3
        r, g, b = pixels[o], pixels[o + 1], pixels[o + 2]
        red[y * columns + x] = r > 90 and r > 2 * g and r > 2 * b
seen = [False] * len(red)
best = []
for start in range(len(red)):
    if not red[start] or seen[start]:
        continue
    patch, stack = [], [start]
    seen[start] = True
    while stack:
        i = stack.pop()
        patch.append(i)
        x, y = i % columns, i // columns
        for j in (i - 1 if x else -1, i + 1 if x + 1 < columns else -1, i - columns, i + columns):
            if 0 <= j < len(red) and red[j] and not seen[j]:
                seen[j] = True
                stack.append(j)
    if len(patch) > len(best):
        best = patch
if len(best) < 200:
    sys.exit(1)
print(sum(i % columns for i in best) * step // len(best), sum(i // columns for i in best) * step // len(best))
PY
}
wait_for 1200 red_wall || fail "the render view shows no red wall"
read -r x y <"$home/red.txt"
xdotool windowactivate --sync "$window" mousemove --window "$window" "$x" "$y" click 1
# the pointer goes where it does not hover over anything that would show a highlight
xdotool mousemove --window "$window" 1 1
wait_for 9000 test -f "$QUORVELRT_TEST_FRAME" || fail "the render did not reach $samples samples per pixel"
import -window "$window" png:"$home/shot.png" || fail "no grab of the window"
# 256 colours keep the picture a few hundred KB, without a visible step in a converged render
convert "$home/shot.png" -strip -colors 256 PNG8:"$out"
echo "make_screenshot: wrote $out ($(stat -c %s "$out") bytes)"
