#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the sanitizer build, a short run
# of each fuzz target, then the full test suite of the optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# paths inside the tree are hashed relative to it, so a fresh clone elsewhere reuses the cache
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
ccache --max-size 15G >/dev/null 2>&1 || true
fuzz_seconds="${QUORVEL_FUZZ_SECONDS:-20}"
# one input that runs longer than this fails the run as a crash does: every reader and compiler of
# outside data must refuse a hostile input quickly
fuzz_input_seconds=5

# each phase reports its wall time, so that a slow one shows in the log
phase_start=$SECONDS
phase() {
  [ -n "${phase_name:-}" ] && echo "-- $phase_name: $((SECONDS - phase_start)) s"
  phase_name=$1 phase_start=$SECONDS
  echo "== $1"
}

# Debug information only where a report needs it: line tables for the sanitizers' and fuzzers' stacks,
# none in the optimised tree (the same -O2 code as RelWithDebInfo, without its minutes of DWARF).
phase "sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCHMARKS=OFF -DQUORVEL_CORE_BUILDS="avx;sse42" >/dev/null
cmake --build build-asan -j "$jobs"
phase "sanitizer tests"
# the full log stays in build-asan; only its summary, or the failures, are shown. The runtime of this
# compiler takes a dynamic thread-local block that glibc happens to place 16 bytes into a page for one
# with the header older glibc wrote before it, records the two words there as its bounds, and the leak
# checker's tracer then dies scanning them ("Tracer caught signal 11"), in one program or another as the
# heap's layout changes. With the interception off, the blocks are still found as the heap blocks they
# are, through each thread's vector of them.
if ! ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --resource-spec-file "$PWD/build-asan/ctest_resources.json" \
    --output-on-failure --timeout 600 > build-asan/ctest.log 2>&1; then
  # which tests failed, then what they printed (ctest pads the test numbers with spaces), then the list again
  sed -n '/tests passed/,$p' build-asan/ctest.log
  grep -E -A40 "^ *[0-9]+/[0-9]+ +Test +#[0-9]+: .*\*\*\*|ERROR: AddressSanitizer|runtime error" build-asan/ctest.log | head -n 400 || true
  sed -n '/tests passed/,$p' build-asan/ctest.log
  # ctest that stopped before any test (a resource it cannot give, say) says why at its end
  grep -q 'tests passed' build-asan/ctest.log || tail -n 30 build-asan/ctest.log
  exit 1
fi
tail -n 3 build-asan/ctest.log

phase "fuzz build"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DQUORVEL_FUZZ=ON \
  -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF -DQUORVEL_CORE_BUILDS=avx >/dev/null
cmake --build build-fuzz -j "$jobs" --target quorvel_fuzzers
phase "fuzz targets (${fuzz_seconds}s each)"
# one fuzz target: its corpus, its log, and the tail of the log when it fails
run_fuzzer() {
  local fuzzer="$1" name corpus log
  name=$(basename "$fuzzer")
  corpus="build-fuzz/corpus/$name"
  log="build-fuzz/$name.log"
  mkdir -p "$corpus"
  # reference cycles read from a stream are kept alive by design, so leaks are not faults here
  if ! ASAN_OPTIONS=detect_leaks=0 "$fuzzer" -max_total_time="$fuzz_seconds" -timeout="$fuzz_input_seconds" \
    -rss_limit_mb=2048 -detect_leaks=0 -artifact_prefix="build-fuzz/$name-" "$corpus" \
    $( [ -d "fuzz_corpus/$name" ] && echo "fuzz_corpus/$name" ) > "$log" 2>&1; then
    tail -n 40 "$log"
    echo "$name failed (a crash, a sanitizer report or an input slower than ${fuzz_input_seconds}s);" \
      "the input is in build-fuzz/, the log in $log"
    return 1
  fi
  echo "-- $name: $(tail -n 1 "$log")"
}
export -f run_fuzzer
export fuzz_seconds fuzz_input_seconds
# the targets are single-threaded: one per processor
find build-fuzz -type f -name 'fuzz_*' -perm -u+x | sort | xargs -P "$jobs" -I{} bash -c 'run_fuzzer "$1"' _ {}

phase "optimised build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build -j "$jobs"
phase "optimised tests"
ctest --test-dir build -j "$jobs" --resource-spec-file "$PWD/build/ctest_resources.json" --output-on-failure --timeout 600
phase "done"
