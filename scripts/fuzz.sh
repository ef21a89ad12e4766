#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-30}
bash scripts/install-deps.sh
dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNUVRA_BUILD_FUZZ=ON -DNUVRA_BUILD_BENCH=OFF -DNUVRA_BUILD_TESTS=OFF -DNUVRA_BUILD_HOST=OFF
cmake --build "$dir" -j "$(nproc)"
shopt -s nullglob
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=fuzz/corpus/${name#fuzz_}
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzzing $name for ${secs}s"
  "$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 "$corpus"
  rm -rf "$corpus"
done
