#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 30),
# as many at once as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase.sh
secs=${1:-30}
bash scripts/install-deps.sh
dir=build/fuzz
# Line tables only: a crash's stack names its lines without the cost of full debug information.
CC=clang CXX=clang++ phase "fuzz configure" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -gline-tables-only -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -gline-tables-only -DNDEBUG" \
  -DNUVRA_BUILD_FUZZ=ON -DNUVRA_BUILD_BENCH=OFF -DNUVRA_BUILD_TESTS=OFF -DNUVRA_BUILD_HOST=OFF
phase "fuzz build" cmake --build "$dir" -j "$(nproc)"

# fuzz_one TARGET: runs one fuzzer on a copy of its seed corpus; its output is printed only on failure.
fuzz_one() {
  local target=$1 name corpus log status=0
  name=$(basename "$target")
  corpus=$(mktemp -d)
  log=$(mktemp)
  local seeds=fuzz/corpus/${name#fuzz_}
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  "$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 "$corpus" > "$log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    echo "fuzzed $name for ${secs}s: $(grep -E '^Done|^#[0-9]+.*DONE' "$log" | tail -n 1)"
  else
    echo "fuzzing $name failed ($status):"
    cat "$log"
  fi
  rm -rf "$corpus" "$log"
  return $status
}
export -f fuzz_one
export secs

run_all() {
  find "$dir/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -executable -print0 | sort -z |
    xargs -0 -r -n 1 -P "$(nproc)" bash -c 'fuzz_one "$1"' _
}
phase "fuzz runs" run_all
