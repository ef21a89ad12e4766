#!/usr/bin/env bash
# The soak's end against a fresh start on what it left: the soak (bench_soak, 30 minutes unless
# --soak_minutes= says otherwise) on a home it keeps, then the same load for one cycle (100 s,
# until the window is back on the root journal) in a new process on that home. What the long run
# holds beyond the fresh start is what running long costs; the rest is the journals it grew.
# Prints both processes' resident memory and heap in use at the end of their last cycle, MB.
# against_fresh.sh [args for the soak]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/bench -j3 --target bench_soak > /dev/null
unset XDG_CONFIG_HOME XDG_DATA_HOME QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
soak=build/bench/bench/soak/bench_soak

# "rss heap" at the end of a run of the soak with arguments "$@".
ends() {
  "$soak" --soak_home="$home" --benchmark_format=json "$@" 2> /dev/null |
    python3 -c 'import json, sys; b = json.load(sys.stdin)["benchmarks"][0]; print("%.1f %.1f" % (b["rss_mb_end"], b["heap_mb_end"]))'
}

long=$(ends "$@")
fresh=$(ends "$@" --soak_minutes=2)
read -r long_rss long_heap <<< "$long"
read -r fresh_rss fresh_heap <<< "$fresh"
printf 'long run, end:               rss %6.1f MB  heap %5.1f MB\n' "$long_rss" "$long_heap"
printf 'fresh start on its journals: rss %6.1f MB  heap %5.1f MB\n' "$fresh_rss" "$fresh_heap"
