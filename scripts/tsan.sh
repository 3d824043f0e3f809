#!/usr/bin/env bash
# Builds a ThreadSanitizer tree and runs in it the tests that start threads: the cases that carry the CTest
# label "threads" (quorvel_test_properties in the CMake files). A race reported during a case fails that case;
# what ctest printed, the reports with it, stays in the tree's ctest.log.
#
# Usage: bash scripts/tsan.sh [tree] [ctest arguments...]
# The tree is build-tsan unless named; the arguments go to ctest after the label, to pick or repeat cases:
#     bash scripts/tsan.sh build-tsan -R 'PreviewManager\.' --repeat until-fail:10
# QUORVEL_TSAN_PROGRAMS (test programs, separated by spaces) builds only those of the programs below.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=build-tsan
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  tree=$1
  shift
fi
# the programs that hold the labelled cases: the object model's, the core's, the host link's, the
# application's parts that start threads, the GUI programs that receive thumbnails or link events, and the
# checks of the reports' symbolizer and of the suppressions
programs=${QUORVEL_TSAN_PROGRAMS:-iface_tests core_tests_avx core_shutdown_tests_avx standard_library_writer_tests \
  integration_link_tests integration_lock_word_tests integration_client_tests app_render_view_math_tests \
  pixel_conversion_tests app_startup_tests app_integration_tests app_library_panel_tests app_main_frame_tests \
  app_controller_tests tsan_symbolizer_tests tsan_suppressions_tests}
# QUORVEL_JOBS bounds the build's parallel jobs and ctest's on a shared machine
jobs=${QUORVEL_JOBS:-$(nproc)}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# ThreadSanitizer cannot be combined with AddressSanitizer: a tree of its own, with one lane of the core
# (races do not depend on the lane count) and line tables only, for the reports' stacks.
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DQUORVEL_SANITIZE=thread -DQUORVEL_BENCHMARKS=OFF -DQUORVEL_CORE_BUILDS=avx >/dev/null
# The GUI programs' lists of cases are made by the build after each program links (their targets <program>_cases).
gui_programs="app_library_panel_tests app_main_frame_tests app_controller_tests tsan_suppressions_tests"
lists=
for gui in $gui_programs; do
  case " $programs " in *" $gui "*) lists+=" ${gui}_cases" ;; esac
done
# shellcheck disable=SC2086
cmake --build "$tree" -j "$jobs" --target $programs $lists
tree=$(cd "$tree" && pwd)

# The task scheduler's library is not instrumented: the suppressions name what the sanitizer cannot see of it
# (tsan_suppressions.txt says which). Reports in our own code are never suppressed.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan_suppressions.txt second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
log="$tree/ctest.log"
# The GUI tests of the label, a test for each case of a program ("app_main_frame_tests_threads.Suite.Case"),
# are listed from the programs as built: the cases of programs left out of QUORVEL_TSAN_PROGRAMS, which may
# be old or missing, are left out of the run.
skipped=()
for gui in $gui_programs; do
  case " $programs " in
    *" $gui "*) ;;
    *) skipped+=("^${gui}(_threads)?(\\.|_NOT_BUILT$)") ;;
  esac
done
exclude=()
if [ ${#skipped[@]} -gt 0 ]; then
  exclude=(-E "$(IFS='|'; echo "${skipped[*]}")")
fi
# Cases side by side, each held to the processors that the resource file gives it (cmake/ctest_cpus.cpp), so
# that its thread pools are sized to those and the machine is never asked for more threads than it has; the
# slowest (the bidirectional render, a minute and a half to three minutes here) starts first. It runs every
# labelled case of the programs above (ctest -N -L threads in the tree lists and counts them); with
# QUORVEL_JOBS=6 the 179 there were then took eight minutes on a shared machine beside stress -c 8, three of
# them the end-to-end render of a lamp inside a shell.
if ! ctest --test-dir "$tree" -L threads -j "$jobs" --resource-spec-file "$tree/ctest_resources.json" \
  --output-on-failure --timeout 900 --no-tests=error "${exclude[@]}" "$@" >"$log" 2>&1; then
  # the failed cases and what they printed (ctest pads the test numbers with spaces), then the summary
  grep -E -A80 "^ *[0-9]+/[0-9]+ +Test +#[0-9]+: .*\*\*\*" "$log" | head -n 400 || true
  sed -n '/tests passed/,$p' "$log"
  # ctest that stopped before any test says why at its end
  grep -q 'tests passed' "$log" || tail -n 30 "$log"
  exit 1
fi
tail -n 3 "$log"
