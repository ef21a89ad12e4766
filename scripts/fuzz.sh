#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitized test tree (clang, no debug information: a crash names
# its functions; build a RelWithDebInfo tree for lines) and runs each for the given seconds (default
# 30), as many at once as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase.sh
. scripts/trees.sh
secs=${1:-30}
bash scripts/install-deps.sh
dir=build/asan
configure_tree asan "fuzz configure"
phase "fuzz build" cmake --build "$dir" -j "$(nproc)" --target fuzzers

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
