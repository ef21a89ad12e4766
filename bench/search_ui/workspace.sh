#!/usr/bin/env bash
# Makes the search benchmarks' workspace: workspace.sh <data-folder> [entries, 100000].
# bench_search_ui then reads it from NUVRA_SEARCH_UI_DATA=<data-folder>.
set -euo pipefail
data=$1
entries=${2:-100000}
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$data"
mkdir -p "$data"
"$root/build/release/bench/search_ui/make_search_workspace" "$data" "$entries"
