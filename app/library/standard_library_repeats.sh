#!/usr/bin/env bash
# Writes the standard library twice into two fresh application folders and compares them byte for byte:
# once with every item in the one process, once with each item in a process of its own, three at a time.
# Usage: standard_library_repeats.sh <make_standard_library> <core build file> <icons folder>
set -euo pipefail
maker=$1 core=$2 icons=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/standard-library-XXXXXX")
trap 'rm -rf "$work"' EXIT
# names of one length: the folder path is the only input that could move an allocation. The two runs use
# one and three processors, side by side.
pids=()
for run in one two; do
  mkdir -p "$work/$run"
  cp -r "$icons" "$work/$run/icons"
  jobs=1
  [ "$run" = two ] && jobs=3
  "$maker" "$work/$run" "$core" --jobs "$jobs" > "$work/$run.log" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
for category in Materials Textures Media Lights Environments; do
  count=$(find "$work/one/StandardLibrary/$category" -name '*.qvn' | wc -l)
  if [ "$count" -eq 0 ]; then
    echo "no library files in $category" >&2
    exit 1
  fi
done
if ! diff -r "$work/one/StandardLibrary" "$work/two/StandardLibrary"; then
  echo "two runs wrote different bytes" >&2
  exit 1
fi
# every file starts with the library magic and version 1.2.4
while IFS= read -r -d '' file; do
  words=$(od -An -tx4 -N16 "$file" | tr -s ' ')
  if [ "$words" != " a0f0aeff 00000001 00000002 00000004" ]; then
    echo "unexpected header in $file: $words" >&2
    exit 1
  fi
done < <(find "$work/one/StandardLibrary" -name '*.qvn' -print0)
# a run whose item processes fail fails as a whole and leaves the library written before as it was
if "$maker" "$work/two" "$work/no-such-core.so" --jobs 3 > "$work/failing.log" 2>&1; then
  echo "a run without its core build reported success" >&2
  exit 1
fi
if ! diff -r "$work/one/StandardLibrary" "$work/two/StandardLibrary"; then
  echo "a failed run changed the library written before it" >&2
  exit 1
fi
echo "the standard library repeats: $(find "$work/one/StandardLibrary" -name '*.qvn' | wc -l) files"
