#!/usr/bin/env bash
# Start-up to the first painted window: the app on a ten-year workspace (36,500 entries) against
# the same binary on an empty one. Each workspace is started once to settle (the first start takes
# the day files in), then timed over several starts; the medians are printed.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
# make_day_files, which lays out the ten-year folder, is built with the benchmarks.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/release -j4 --target nuvra make_day_files > /dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
unset XDG_CONFIG_HOME XDG_DATA_HOME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A runtime folder of its own: no start hands over to a Nuvra the user has running.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run

# Milliseconds from launch to the first painted window, one start.
start_ms() {
  local home=$1 t0 painted
  t0=$(date +%s%3N)
  painted=$(HOME=$home build/release/host/Nuvra/nuvra --screenshot "$work/shot.png" 2>/dev/null |
            awk '/^first-paint-ms/ {print $2}')
  echo $((painted - t0))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }

declare -A result
for kind in empty ten-years; do
  bash bench/startup/workspace.sh "$work/$kind" "$kind"
  start_ms "$work/$kind" > /dev/null
  times=()
  for _ in $(seq "$runs"); do times+=("$(start_ms "$work/$kind")"); done
  result[$kind]=$(printf '%s\n' "${times[@]}" | median)
  echo "$kind: ${times[*]} ms, median ${result[$kind]} ms"
done
awk -v big="${result[ten-years]}" -v small="${result[empty]}" \
  'BEGIN {printf "ten years / empty: %.2fx (target: under 1000 ms and under 3x)\n", big / small}'
