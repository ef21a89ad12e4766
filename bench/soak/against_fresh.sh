#!/usr/bin/env bash
# The soak's end against a fresh start on what it left: the soak (bench_soak, 30 minutes unless
# --soak_minutes= says otherwise) on a home it keeps, then the same load for one cycle (100 s,
# until the window is back on the root journal) in a new process on that home. What the long run
# holds beyond the fresh start is what running long costs; the rest is the journals it grew.
# Prints both processes' resident memory and heap in use at the end of their last cycle, MB.
# against_fresh.sh [args for the soak]
set -euo pipefail
run="$(dirname "$0")/run.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# "rss heap" at the end of a run of the soak with arguments "$@".
ends() {
  bash "$run" --soak_home="$home" --benchmark_format=json "$@" 2> /dev/null |
    python3 -c 'import json, sys; b = json.load(sys.stdin)["benchmarks"][0]; print("%.1f %.1f" % (b["rss_mb_end"], b["heap_mb_end"]))'
}

long=$(ends "$@")
fresh=$(ends "$@" --soak_minutes=2)
read -r long_rss long_heap <<< "$long"
read -r fresh_rss fresh_heap <<< "$fresh"
printf 'long run, end:               rss %6.1f MB  heap %5.1f MB\n' "$long_rss" "$long_heap"
printf 'fresh start on its journals: rss %6.1f MB  heap %5.1f MB\n' "$fresh_rss" "$fresh_heap"
