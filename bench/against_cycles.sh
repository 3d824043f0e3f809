#!/usr/bin/env bash
# Times this core's render_cornell_box against Cycles on the bench's three scenes (the box, the box with
# 998,000 triangles, the scene of many objects), in one run meant for a quiet machine:
#   1. pairs at 16 threads (ours then Cycles, the order turned at every pair), each with the load average
#      before it, then the median, least and largest of ours / Cycles for each scene;
#   2. thread scaling on the scene of many objects: ours and Cycles (in turned order) at 1, 2, 4, 8 and 16
#      threads, in millions of samples a second (Cycles' seconds hold its scene sync and BVH build).
#
#   bench/against_cycles.sh [options]
#
#   --build DIR        the build folder whose bin/render_cornell_box is ours (build)
#   --scenes DIR       where the made scenes are written, or found when they are there (/tmp/quorvel-bench)
#   --pairs N          pairs a scene (5)
#   --spp N            samples per pixel of the pairs (256)
#   --scaling-spp N    samples per pixel of the scaling renders (16)
#   --only SCENES      a comma-separated subset of box,mesh,many for the pairs (all three)
#   --no-scaling       leave out the thread scaling
# Cycles runs as `blender -b --factory-startup -P ...`; the shared box script is found through
# QUORVEL_CYCLES_SCRIPT, else at ../shared/bench/cycles_cornell_box.py from the repository's root.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/build"
scenes="/tmp/quorvel-bench"
pairs=5
spp=256
scaling_spp=16
only="box,mesh,many"
scaling=1
while [[ $# -gt 0 ]]; do
    case "$1" in
    --build) build="$2"; shift 2 ;;
    --scenes) scenes="$2"; shift 2 ;;
    --pairs) pairs="$2"; shift 2 ;;
    --spp) spp="$2"; shift 2 ;;
    --scaling-spp) scaling_spp="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --no-scaling) scaling=0; shift ;;
    -h | --help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "against_cycles: unknown argument $1" >&2; exit 2 ;;
    esac
done
ours="$build/bin/render_cornell_box"
[[ -x "$ours" ]] || { echo "against_cycles: no $ours" >&2; exit 2; }
command -v blender >/dev/null || { echo "against_cycles: no blender on the PATH" >&2; exit 2; }
export QUORVEL_CYCLES_SCRIPT="${QUORVEL_CYCLES_SCRIPT:-$(cd "$root/.." && pwd)/shared/bench/cycles_cornell_box.py}"
[[ -f "$QUORVEL_CYCLES_SCRIPT" ]] || { echo "against_cycles: no $QUORVEL_CYCLES_SCRIPT" >&2; exit 2; }

mkdir -p "$scenes"
[[ -f "$scenes/cornell_box_mesh.json" ]] || python3 "$here/make_mesh_scene.py" "$scenes" >/dev/null
[[ -f "$scenes/many_objects.json" ]] || python3 "$here/make_many_scene.py" "$scenes" >/dev/null
declare -A file=([box]="$here/cornell_box.json" [mesh]="$scenes/cornell_box_mesh.json"
                 [many]="$scenes/many_objects.json")
declare -A cycles_script=([box]="$QUORVEL_CYCLES_SCRIPT" [mesh]="$here/cycles_cornell_box_mesh.py"
                          [many]="$here/cycles_cornell_box_mesh.py")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Seconds of one render: ours from the resume to the last sample, Cycles' with its sync and build.
ours_seconds() { "$ours" "${file[$1]}" "$2" "$work/ours" "$3" | sed -n 's/^RENDER_SECONDS //p'; }
cycles_seconds() {
    blender -b --factory-startup -P "${cycles_script[$1]}" -- "${file[$1]}" "$work/cycles.exr" "$3" "$2" 2>&1 |
        sed -n 's/^CYCLES_RENDER_SECONDS //p' | tail -1
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
summary() {
    sort -g | awk '{ r[NR] = $1 } END {
        median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
        printf "median %.3f (%.3f to %.3f, %d pairs)\n", median, r[1], r[NR], NR }'
}

echo "ours: $ours ($(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown))"
echo "pairs: $spp spp, 16 threads, $pairs a scene"
IFS=',' read -r -a chosen <<<"$only"
for s in "${chosen[@]}"; do
    ratios=()
    for ((p = 1; p <= pairs; ++p)); do
        before="$(load)"
        if ((p % 2 == 1)); then
            a="$(ours_seconds "$s" "$spp" 16)"; b="$(cycles_seconds "$s" "$spp" 16)"
        else
            b="$(cycles_seconds "$s" "$spp" 16)"; a="$(ours_seconds "$s" "$spp" 16)"
        fi
        ratio="$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')"
        ratios+=("$ratio")
        echo "$s pair $p ($( ((p % 2 == 1)) && echo "ours first" || echo "Cycles first")): ours $a s, Cycles $b s, ours / Cycles $ratio, load $before"
    done
    echo "$s: ours / Cycles $(printf '%s\n' "${ratios[@]}" | summary), load at the end $(load)"
done

if [[ $scaling -eq 1 ]]; then
    pixels="$(python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); r = d["image"]; print(r["width"] * r["height"])' "${file[many]}" 2>/dev/null || echo 262144)"
    echo "thread scaling on the scene of many objects, $scaling_spp spp, millions of samples a second"
    echo "threads | ours | Cycles | load before"
    for t in 1 2 4 8 16; do
        before="$(load)"
        if ((t % 2 == 1)); then
            a="$(ours_seconds many "$scaling_spp" "$t")"; b="$(cycles_seconds many "$scaling_spp" "$t")"
        else
            b="$(cycles_seconds many "$scaling_spp" "$t")"; a="$(ours_seconds many "$scaling_spp" "$t")"
        fi
        awk -v t="$t" -v a="$a" -v b="$b" -v n="$((pixels * scaling_spp))" -v l="$before" \
            'BEGIN { printf "%d | %.3f | %.3f | %s\n", t, n / a * 1e-6, n / b * 1e-6, l }'
    done
fi
