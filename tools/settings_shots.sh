#!/usr/bin/env bash
# Saves pictures of the settings window's tabs and of a next-channel build's journal window
# (its striped header and banner, at two widths, and dismissed to the bar), in the light and the
# dark appearance, one folder each: tools/settings_shots.sh [out-dir]. Without a display it draws
# offscreen. The pictures come from sample entries and defaults of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-nuvra-settings}")
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j4 --target nuvra_settings_shots > /dev/null
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for appearance in light dark; do
  mkdir -p "$out/$appearance"
  build/release/tools/shots/nuvra_settings_shots "$out/$appearance" "$appearance"
done
