#!/usr/bin/env bash
# The user's road in the running app (bench_user_road), offscreen: builds it with the benchmarks in
# build/bench, then runs it. Arguments go to the benchmark (--benchmark_filter=FirstMount, say).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/bench -j4 --target bench_user_road > /dev/null
unset XDG_CONFIG_HOME XDG_DATA_HOME QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export QT_QPA_PLATFORM=offscreen
exec build/bench/bench/user_road/bench_user_road "$@"
