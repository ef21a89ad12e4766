#!/usr/bin/env bash
# Saves pictures of the first read, today's stream, a frozen day, the activity heat map (each at
# 1100x720 and 720x480), the conflict banner and recovery sheet (also with a row's earlier disk
# version shown), the revision history, the journal menu, the two journal sheets, the quick-entry
# panel and the tray popover on a ten-year workspace (36,500 entries), in the light, dark and
# system appearance, one folder each: tools/view_shots.sh [out-dir]. Without a display it draws offscreen.
# It configures build/release with the benchmarks on (-DNUVRA_BUILD_BENCH=ON: make_day_files lays out
# the ten-year folder) and builds what it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-nuvra-views}")
mkdir -p "$out"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/release -j4 --target nuvra_view_shots make_day_files > /dev/null
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
unset XDG_CONFIG_HOME XDG_DATA_HOME
for appearance in light dark system; do
  home=$(mktemp -d)
  bash bench/startup/workspace.sh "$home" ten-years
  mkdir -p "$out/$appearance"
  HOME=$home build/release/tools/shots/nuvra_view_shots "$out/$appearance" -appearance.override "$appearance" ||
    { rm -rf "$home"; exit 1; }
  rm -rf "$home"
done
