#!/usr/bin/env bash
# Lays out a fresh user's home for the app: workspace.sh <home> empty|ten-years.
# "ten-years" mounts a folder of 3,650 day files with ten entries each (36,500 entries).
set -euo pipefail
home=$1
kind=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$home/.config/Brackwheel" "$home/.local/share"
if [ "$kind" = ten-years ]; then
  "$root/build/release/bench/startup/make_day_files" "$home/journal" 3650 10
  printf '[General]\nnuvra.folderMount=%s\n' "$home/journal" > "$home/.config/Brackwheel/nuvra.conf"
fi
