#!/usr/bin/env bash
# Times two builds of the render core against each other on the Cornell box, in one run: each build's own
# render_cornell_box (which carries its core) renders the same scene in turn, the order swapped at every
# pair (A B, B A, A B, ...) so that a machine that grows busier or quieter weighs on both alike. Prints
# each pair with the load average before it, then the ratios B / A.
#
#   bench/compare_cores.sh [options] A B
#
# A and B are build folders (their bin/render_cornell_box is used) or render_cornell_box programs.
#   --pairs N        pairs to render (10)
#   --spp N          samples per pixel (128)
#   --threads N      render threads (16)
#   --scene FILE     the quad scene (bench/cornell_box.json beside this script)
#   --integrator I   path, bidirectional or bidirectional11 (the scene's own when not given)
#   --callgrind      count instructions instead: one render each under valgrind's callgrind, only while a
#                    pass runs (set-up and image writing left out); defaults then 4 samples per pixel and
#                    1 thread. The counts repeat to a few parts in ten thousand when both draw the same
#                    samples; when one renders a pass more, compare the counts a sample
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pairs=10
spp=""
threads=""
scene="$here/cornell_box.json"
integrator=""
callgrind=0
programs=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --pairs) pairs="$2"; shift 2 ;;
    --spp) spp="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    --scene) scene="$2"; shift 2 ;;
    --integrator) integrator="$2"; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare_cores: unknown option $1" >&2; exit 2 ;;
    *) programs+=("$1"); shift ;;
    esac
done
if [[ ${#programs[@]} -ne 2 ]]; then
    echo "usage: compare_cores.sh [--pairs N] [--spp N] [--threads N] [--scene FILE] [--integrator I] [--callgrind] A B" >&2
    exit 2
fi
for i in 0 1; do
    if [[ -d "${programs[$i]}" ]]; then
        programs[$i]="${programs[$i]}/bin/render_cornell_box"
    fi
    if [[ ! -x "${programs[$i]}" ]]; then
        echo "compare_cores: ${programs[$i]} is not a program" >&2
        exit 2
    fi
done
if [[ $callgrind -eq 1 ]]; then
    spp="${spp:-4}"
    threads="${threads:-1}"
else
    spp="${spp:-128}"
    threads="${threads:-16}"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
names=(A B)
echo "A: ${programs[0]}"
echo "B: ${programs[1]}"
echo "scene $scene, $spp samples per pixel, $threads threads${integrator:+, $integrator integrator}"

# The render's seconds as the program prints them.
render() {
    local program="$1"
    local output
    output="$("$program" "$scene" "$spp" "$work/image" "$threads" ${integrator:+"$integrator"})"
    sed -n 's/^RENDER_SECONDS //p' <<<"$output"
}

if [[ $callgrind -eq 1 ]]; then
    counts=()
    for i in 0 1; do
        # valgrind runs one thread at a time; its fair scheduling lets the main thread stop the render at
        # the pass that reaches the samples, where its default let a render thread draw one to six more
        valgrind --tool=callgrind --fair-sched=yes --callgrind-out-file="$work/callgrind.$i" --collect-atstart=no \
            --toggle-collect='quorvel::integrator_renderer_imp_t::run_pass()' \
            "${programs[$i]}" "$scene" "$spp" "$work/image" "$threads" ${integrator:+"$integrator"} \
            >"$work/log.$i" 2>&1
        counts[$i]="$(sed -n 's/^totals: \([0-9]*\).*/\1/p' "$work/callgrind.$i")"
        drawn[$i]="$(sed -n 's/^samples \([0-9]*\) .*/\1/p' "$work/log.$i")"
        awk -v name="${names[$i]}" -v n="${counts[$i]}" -v s="${drawn[$i]}" \
            'BEGIN { printf "%s: %s instructions in the passes, %s samples, %.1f a sample\n", name, n, s, n / s }'
    done
    # the renderer may start one more pass before the program stops it: compare per sample then
    if [[ "${drawn[0]}" != "${drawn[1]}" ]]; then
        echo "the two drew different numbers of samples: compare the instructions a sample"
    fi
    awk -v a="${counts[0]}" -v b="${counts[1]}" -v sa="${drawn[0]}" -v sb="${drawn[1]}" \
        'BEGIN { printf "B / A %.4f, a sample %.4f\n", b / a, (b / sb) / (a / sa) }'
    exit 0
fi

ratios=()
for ((p = 1; p <= pairs; ++p)); do
    load="$(cut -d' ' -f1-3 /proc/loadavg)"
    if ((p % 2 == 1)); then
        a="$(render "${programs[0]}")"
        b="$(render "${programs[1]}")"
    else
        b="$(render "${programs[1]}")"
        a="$(render "${programs[0]}")"
    fi
    ratio="$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b / a }')"
    ratios+=("$ratio")
    echo "pair $p ($( ((p % 2 == 1)) && echo "A first" || echo "B first")): A $a s, B $b s, B / A $ratio, load average $load"
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '
    { r[NR] = $1; sum += $1; logs += log($1) }
    END {
        median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
        printf "B / A over %d pairs: median %.4f, geometric mean %.4f, least %.4f, largest %.4f\n",
               NR, median, exp(logs / NR), r[1], r[NR]
    }'
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
