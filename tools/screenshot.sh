#!/usr/bin/env bash
# Starts the app as a fresh user on a ten-year workspace (36,500 entries) and saves a picture of its
# first window: tools/screenshot.sh [out.png] [light|dark]. Without a display it draws offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-nuvra-ten-years.png}")
appearance=${2:-light}
# make_day_files, which lays out the ten-year folder, is built with the benchmarks.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/release -j4 --target nuvra make_day_files > /dev/null
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
unset XDG_CONFIG_HOME XDG_DATA_HOME
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
bash bench/startup/workspace.sh "$home" ten-years
# A runtime folder of its own: the launch never hands over to a Nuvra the user has running.
mkdir -m 700 "$home/run"
HOME=$home XDG_RUNTIME_DIR=$home/run build/release/host/Nuvra/nuvra -appearance.override "$appearance" --screenshot "$out" > /dev/null
echo "saved $out"
