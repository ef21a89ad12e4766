#!/usr/bin/env bash
# The soak of the running app (bench_soak), offscreen: builds it with the benchmarks in build/bench,
# then runs it for 30 minutes. Arguments go to the benchmark (--soak_minutes=5, say). A platform
# named in QT_QPA_PLATFORM (xcb, on a display) is kept.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/bench -j3 --target bench_soak > /dev/null
unset XDG_CONFIG_HOME XDG_DATA_HOME QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec build/bench/bench/soak/bench_soak "$@"
