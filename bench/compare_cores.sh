#!/usr/bin/env bash
# Times builds of the render core against each other on the Cornell box, in one run: each build's own
# render_cornell_box (which carries its core) renders the same scene in turn, the order rotated at every
# round (A B C, B C A, C A B, ...; with two, A B, B A, ...) so that a machine that grows busier or quieter
# weighs on all alike. Prints each round with the load average before it, then the ratios against A. With
# more than one heap or thread count, or more than two programs, it ends with a table per heap: for each
# thread count the median seconds of each program and the median ratio of each against A.
#
#   bench/compare_cores.sh [options] A B [C ...]
#
# A, B, ... are build folders (their bin/render_cornell_box is used) or render_cornell_box programs.
#   --pairs N          rounds to render at each heap and thread count (10); --rounds is the same
#   --spp N            samples per pixel (128)
#   --spp-per-thread N samples per pixel N times the thread count, so that every render takes about as long
#   --threads LIST     render threads: a count, a range or a comma-separated list of them (16; 1-16; 8,12-16)
#   --heap LIST        the C library's heap each render runs on, one or a comma-separated list (default):
#                      default, tcache0 (glibc.malloc.tcache_count=0), arena1 (glibc.malloc.arena_max=1),
#                      jemalloc (LD_PRELOAD of Debian's libjemalloc2), or all four
#   --scene FILE       the quad scene (bench/cornell_box.json beside this script)
#   --integrator I     path, bidirectional or bidirectional11 (the scene's own when not given)
#   --callgrind        count instructions instead: one render each under valgrind's callgrind, only while a
#                      pass runs (set-up and image writing left out); defaults then 4 samples per pixel and
#                      1 thread. The counts repeat to a few parts in ten thousand when both draw the same
#                      samples; when one renders a pass more, compare the counts a sample
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jemalloc=/usr/lib/x86_64-linux-gnu/libjemalloc.so.2
pairs=10
spp=""
spp_per_thread=""
threads_list=""
heaps_list="default"
scene="$here/cornell_box.json"
integrator=""
callgrind=0
programs=()
usage="usage: compare_cores.sh [--pairs N] [--spp N | --spp-per-thread N] [--threads LIST] [--heap LIST] [--scene FILE] [--integrator I] [--callgrind] A B [C ...]"
while [[ $# -gt 0 ]]; do
    case "$1" in
    --pairs | --rounds) pairs="$2"; shift 2 ;;
    --spp) spp="$2"; shift 2 ;;
    --spp-per-thread) spp_per_thread="$2"; shift 2 ;;
    --threads) threads_list="$2"; shift 2 ;;
    --heap) heaps_list="$2"; shift 2 ;;
    --scene) scene="$2"; shift 2 ;;
    --integrator) integrator="$2"; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    -h | --help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare_cores: unknown option $1" >&2; exit 2 ;;
    *) programs+=("$1"); shift ;;
    esac
done
if [[ ${#programs[@]} -lt 2 ]]; then
    echo "$usage" >&2
    exit 2
fi
if [[ ${#programs[@]} -gt 26 ]]; then
    echo "compare_cores: at most 26 programs" >&2
    exit 2
fi
count_pattern='^[1-9][0-9]*$'
if ! [[ $pairs =~ $count_pattern ]]; then
    echo "compare_cores: --pairs takes a count, not $pairs" >&2
    exit 2
fi
if [[ -n $spp && -n $spp_per_thread ]]; then
    echo "compare_cores: --spp and --spp-per-thread exclude each other" >&2
    exit 2
fi
for value in $spp $spp_per_thread; do
    if ! [[ $value =~ $count_pattern ]]; then
        echo "compare_cores: samples per pixel must be a count, not $value" >&2
        exit 2
    fi
done
letters=ABCDEFGHIJKLMNOPQRSTUVWXYZ
names=()
for i in "${!programs[@]}"; do
    names[$i]="${letters:i:1}"
    if [[ -d "${programs[$i]}" ]]; then
        programs[$i]="${programs[$i]}/bin/render_cornell_box"
    fi
    if [[ ! -x "${programs[$i]}" ]]; then
        echo "compare_cores: ${programs[$i]} is not a program" >&2
        exit 2
    fi
done
n=${#programs[@]}

# The thread counts of a list such as 1-4,8,12-16, in its order.
thread_counts=()
IFS=',' read -r -a parts <<<"${threads_list:-$([[ $callgrind -eq 1 ]] && echo 1 || echo 16)}"
for part in "${parts[@]}"; do
    if [[ $part =~ ^([1-9][0-9]*)-([1-9][0-9]*)$ ]] && ((BASH_REMATCH[1] <= BASH_REMATCH[2])); then
        for ((t = BASH_REMATCH[1]; t <= BASH_REMATCH[2]; ++t)); do
            thread_counts+=("$t")
        done
    elif [[ $part =~ $count_pattern ]]; then
        thread_counts+=("$part")
    else
        echo "compare_cores: --threads takes counts and ranges such as 1-16 or 8,12,16, not $threads_list" >&2
        exit 2
    fi
done

heaps=()
IFS=',' read -r -a parts <<<"$heaps_list"
for heap in "${parts[@]}"; do
    case "$heap" in
    all) heaps+=(default tcache0 arena1 jemalloc) ;;
    default | tcache0 | arena1) heaps+=("$heap") ;;
    jemalloc)
        if [[ ! -r $jemalloc ]]; then
            echo "compare_cores: $jemalloc is missing (Debian's libjemalloc2)" >&2
            exit 2
        fi
        heaps+=("$heap")
        ;;
    *) echo "compare_cores: --heap takes default, tcache0, arena1, jemalloc or all, not $heap" >&2; exit 2 ;;
    esac
done

# The environment of a render on a heap: what the caller's environment set for the heap goes first.
heap_env() {
    local env=(env -u GLIBC_TUNABLES -u LD_PRELOAD)
    case "$1" in
    tcache0) env+=(GLIBC_TUNABLES=glibc.malloc.tcache_count=0) ;;
    arena1) env+=(GLIBC_TUNABLES=glibc.malloc.arena_max=1) ;;
    jemalloc) env+=(LD_PRELOAD="$jemalloc") ;;
    esac
    printf '%s\n' "${env[@]}"
}

# The samples per pixel at a thread count.
spp_at() {
    if [[ -n $spp_per_thread ]]; then
        echo $((spp_per_thread * $1))
    elif [[ -n $spp ]]; then
        echo "$spp"
    elif [[ $callgrind -eq 1 ]]; then
        echo 4
    else
        echo 128
    fi
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for i in "${!programs[@]}"; do
    echo "${names[$i]}: ${programs[$i]}"
done
if [[ -n $spp_per_thread ]]; then
    spp_text="$spp_per_thread samples per pixel a thread"
else
    spp_text="$(spp_at 1) samples per pixel"
fi
echo "scene $scene, $spp_text, threads ${thread_counts[*]}, heaps ${heaps[*]}${integrator:+, $integrator integrator}"

# One render of program i on a heap at a thread count: its seconds as the program prints them. The
# program's output is kept in $work/log.
render() {
    local i="$1" heap="$2" threads="$3"
    local env
    mapfile -t env < <(heap_env "$heap")
    if ! "${env[@]}" "${programs[$i]}" "$scene" "$(spp_at "$threads")" "$work/image" "$threads" \
        ${integrator:+"$integrator"} >"$work/log" 2>&1; then
        echo "compare_cores: ${names[$i]} failed on the $heap heap at $threads threads:" >&2
        cat "$work/log" >&2
        exit 1
    fi
    local seconds
    seconds="$(sed -n 's/^RENDER_SECONDS //p' "$work/log")"
    if [[ -z $seconds ]]; then
        echo "compare_cores: ${names[$i]} printed no RENDER_SECONDS line" >&2
        exit 1
    fi
    echo "$seconds"
}

if [[ $callgrind -eq 1 ]]; then
    for heap in "${heaps[@]}"; do
        for threads in "${thread_counts[@]}"; do
            [[ ${#heaps[@]} -eq 1 && ${#thread_counts[@]} -eq 1 ]] || echo "$heap heap, $threads threads:"
            mapfile -t env < <(heap_env "$heap")
            counts=()
            drawn=()
            for i in "${!programs[@]}"; do
                # valgrind runs one thread at a time; its fair scheduling lets the main thread stop the
                # render at the pass that reaches the samples, where its default let a render thread draw
                # one to six more
                "${env[@]}" valgrind --tool=callgrind --fair-sched=yes --callgrind-out-file="$work/callgrind.$i" \
                    --collect-atstart=no --toggle-collect='quorvel::integrator_renderer_imp_t::run_pass()' \
                    "${programs[$i]}" "$scene" "$(spp_at "$threads")" "$work/image" "$threads" \
                    ${integrator:+"$integrator"} >"$work/log.$i" 2>&1
                counts[$i]="$(sed -n 's/^totals: \([0-9]*\).*/\1/p' "$work/callgrind.$i")"
                drawn[$i]="$(sed -n 's/^samples \([0-9]*\) .*/\1/p' "$work/log.$i")"
                awk -v name="${names[$i]}" -v c="${counts[$i]}" -v s="${drawn[$i]}" \
                    'BEGIN { printf "%s: %s instructions in the passes, %s samples, %.1f a sample\n", name, c, s, c / s }'
            done
            for ((i = 1; i < n; ++i)); do
                # the renderer may start one more pass before the program stops it: compare per sample then
                if [[ "${drawn[0]}" != "${drawn[$i]}" ]]; then
                    echo "A and ${names[$i]} drew different numbers of samples: compare the instructions a sample"
                fi
                awk -v name="${names[$i]}" -v a="${counts[0]}" -v b="${counts[$i]}" -v sa="${drawn[0]}" \
                    -v sb="${drawn[$i]}" 'BEGIN { printf "%s / A %.4f, a sample %.4f\n", name, b / a, (b / sb) / (a / sa) }'
            done
        done
    done
    exit 0
fi

# Prints "median least largest" of numbers, one a line.
median_of() {
    sort -g | awk '
        { r[NR] = $1 }
        END { printf "%.4f %.4f %.4f", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2, r[1], r[NR] }'
}

# The results file: one line per render, "heap threads round program seconds".
results="$work/results"
: >"$results"
for heap in "${heaps[@]}"; do
    for threads in "${thread_counts[@]}"; do
        echo "$heap heap, $threads threads, $(spp_at "$threads") samples per pixel:"
        for ((p = 1; p <= pairs; ++p)); do
            load="$(cut -d' ' -f1-3 /proc/loadavg)"
            seconds=()
            order=""
            for ((k = 0; k < n; ++k)); do
                i=$(((p - 1 + k) % n))
                seconds[$i]="$(render "$i" "$heap" "$threads")"
                order+="${names[$i]}"
                echo "$heap $threads $p $i ${seconds[$i]}" >>"$results"
            done
            line="round $p ($order):"
            for i in "${!programs[@]}"; do
                line+=" ${names[$i]} ${seconds[$i]} s,"
            done
            for ((i = 1; i < n; ++i)); do
                line+=" ${names[$i]} / A $(awk -v a="${seconds[0]}" -v b="${seconds[$i]}" 'BEGIN { printf "%.4f", b / a }'),"
            done
            echo "$line load average $load"
        done
        for ((i = 1; i < n; ++i)); do
            awk -v heap="$heap" -v t="$threads" -v b="$i" '
                $1 == heap && $2 == t && $4 == 0 { a[$3] = $5 }
                $1 == heap && $2 == t && $4 == b { s[$3] = $5 }
                END { for (p in s) print s[p] / a[p] }' "$results" | sort -g | awk -v name="${names[$i]}" '
                { r[NR] = $1; logs += log($1) }
                END {
                    median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
                    printf "%s / A over %d rounds: median %.4f, geometric mean %.4f, least %.4f, largest %.4f\n",
                           name, NR, median, exp(logs / NR), r[1], r[NR]
                }'
        done
    done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

if [[ ${#heaps[@]} -eq 1 && ${#thread_counts[@]} -eq 1 && $n -eq 2 ]]; then
    exit 0
fi
# the tables: per heap, for each thread count the median seconds of each program, then the median of
# each one's ratios against A in the same rounds
for heap in "${heaps[@]}"; do
    echo
    echo "$heap heap: median seconds over $pairs rounds, and the median ratio against A"
    header="| threads | spp |"
    rule="|---|---|"
    for i in "${!programs[@]}"; do
        header+=" ${names[$i]} s |"
        rule+="---|"
    done
    for ((i = 1; i < n; ++i)); do
        header+=" ${names[$i]} / A |"
        rule+="---|"
    done
    echo "$header"
    echo "$rule"
    for threads in "${thread_counts[@]}"; do
        row="| $threads | $(spp_at "$threads") |"
        for i in "${!programs[@]}"; do
            read -r median _ <<<"$(awk -v heap="$heap" -v t="$threads" -v b="$i" \
                '$1 == heap && $2 == t && $4 == b { print $5 }' "$results" | median_of)"
            row+=" $(awk -v m="$median" 'BEGIN { printf "%.3f", m }') |"
        done
        for ((i = 1; i < n; ++i)); do
            read -r median least largest <<<"$(awk -v heap="$heap" -v t="$threads" -v b="$i" '
                $1 == heap && $2 == t && $4 == 0 { a[$3] = $5 }
                $1 == heap && $2 == t && $4 == b { s[$3] = $5 }
                END { for (p in s) print s[p] / a[p] }' "$results" | median_of)"
            row+=" $median ($least–$largest) |"
        done
        echo "$row"
    done
done
