#!/usr/bin/env bash
# The window's longest pause while a ten-year folder is read (bench_window_gaps): builds it with the
# benchmarks, then runs it on a virtual display and a session bus of its own, on which the
# accessibility bus starts when a run asks for a screen reader's bridge. Arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=ON > /dev/null
cmake --build build/release -j4 --target bench_window_gaps > /dev/null
unset XDG_CONFIG_HOME XDG_DATA_HOME QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export QT_QPA_PLATFORM=xcb
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" build/release/bench/window_gaps/bench_window_gaps "$@"
