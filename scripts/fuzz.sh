#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitized test tree (clang, no debug information: a crash names
# its functions; build a RelWithDebInfo tree for lines) and runs each, as many at once as there are
# cores.
#   scripts/fuzz.sh           CI's run: each fuzzer from its seed corpus with a fixed seed and a fixed
#                             number of inputs, so its result does not depend on luck or load.
#   scripts/fuzz.sh SECONDS   an exploring run: each fuzzer for SECONDS with a fresh seed; this is
#                             what finds new cases.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase.sh
. scripts/trees.sh
secs=${1:-}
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
  local limits what pin=()
  if [ -n "$secs" ]; then
    limits=(-max_total_time="$secs")
    what="for ${secs}s"
  else
    local runs
    runs=$(awk -v n="${name#fuzz_}" '$1 == n {print $2}' fuzz/ci_runs)
    if [ -z "$runs" ]; then
      echo "fuzzing $name failed: fuzz/ci_runs names no number of inputs for it"
      return 1
    fi
    # The same inputs every time: the folder is not read again for inputs of other processes, Qt's
    # hashes take a fixed seed, and addresses are the same each run (comparisons of pointers steer
    # the mutations; where the system refuses that, comparisons are not traced).
    limits=(-seed=1 -runs="$runs" -reload=0)
    pin=(env QT_HASH_SEED=0 setarch "$(uname -m)" -R)
    "${pin[@]}" true 2>/dev/null || { pin=(env QT_HASH_SEED=0); limits+=(-use_cmp=0); }
    what="from seed 1 for $runs inputs"
  fi
  "${pin[@]}" "$target" "${limits[@]}" -timeout=10 -rss_limit_mb=4096 "$corpus" > "$log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    echo "fuzzed $name $what: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1 | sed 's/ *exec\/s.*//')"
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
