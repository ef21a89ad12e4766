#!/usr/bin/env bash
# Resident memory of the app's first start on a large folder, offscreen: one day of 50,000 entries,
# ten years and thirty years of ten entries a day. Each start is a new user's first on a fresh copy
# of the folder ("--screenshot", which prints the figures once the app is idle after taking the
# folder in). Reported per case, medians over the runs: first_mount_ms (launch until the folder is
# taken in), peak_mb (the process's peak resident memory) and idle_mb (resident once idle).
# Targets: a 50,000-entry day's peak under 300 MB; idle under 200 MB for ten years and under 300 MB
# for thirty.
# run.sh [runs] [other-binary]: with another build of the app, each start of this one is paired
# with a start of the other, in turn (A B B A), so both meet the same load on the machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
other=${2:-}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/release -j4 --target nuvra make_day_files > /dev/null
unset XDG_CONFIG_HOME XDG_DATA_HOME QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
this=build/release/host/Nuvra/nuvra

# One first start of binary $1 on a copy of folder $2: "first_mount_ms peak_mb idle_mb".
start() {
  local home t0 out
  home=$(mktemp -d -p "$work")
  cp -a "$2" "$home/journal"
  mkdir -p "$home/.config/Brackwheel" "$home/run"
  chmod 700 "$home/run"
  printf '[General]\nnuvra.folderMount=%s\n' "$home/journal" > "$home/.config/Brackwheel/nuvra.conf"
  t0=$(date +%s%3N)
  out=$(HOME=$home XDG_RUNTIME_DIR=$home/run "$1" --screenshot "$home/shot.png" 2>/dev/null)
  rm -rf "$home"
  awk -v t0="$t0" '$1 == "read-done-ms" {done = $2 - t0} $1 == "peak-rss-kb" {peak = $2 / 1024}
                   $1 == "idle-rss-kb" {idle = $2 / 1024}
                   END {if (!done || !peak || !idle) exit 1; printf "%d %.0f %.0f\n", done, peak, idle}' <<< "$out"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
column_median() { awk -v c="$1" '{print $c}' "$2" | median; }

printf '%-14s %-6s %16s %8s %8s\n' case build first_mount_ms peak_mb idle_mb
for shape in "one-day 1 50000" "ten-years 3650 10" "thirty-years 10950 10"; do
  read -r name days per <<< "$shape"
  build/release/bench/startup/make_day_files "$work/$name" "$days" "$per"
  : > "$work/this.txt"; : > "$work/other.txt"
  for i in $(seq "$runs"); do
    if [ -n "$other" ] && [ $((i % 2)) -eq 1 ]; then start "$other" "$work/$name" >> "$work/other.txt"; fi
    start "$this" "$work/$name" >> "$work/this.txt"
    if [ -n "$other" ] && [ $((i % 2)) -eq 0 ]; then start "$other" "$work/$name" >> "$work/other.txt"; fi
  done
  for build in other this; do
    [ -s "$work/$build.txt" ] || continue
    printf '%-14s %-6s %16s %8s %8s\n' "$name" "$build" "$(column_median 1 "$work/$build.txt")" \
      "$(column_median 2 "$work/$build.txt")" "$(column_median 3 "$work/$build.txt")"
  done
  rm -rf "${work:?}/$name"
done
