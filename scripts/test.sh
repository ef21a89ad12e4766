#!/usr/bin/env bash
# Installs, builds and runs the whole test suite: the normal build, then the ASan+UBSan build (which
# also builds the fuzzers). Both are built without debug information; configure a RelWithDebInfo tree
# by hand when a failure needs line numbers.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase.sh
. scripts/trees.sh
bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
for variant in release asan; do
  configure_tree "$variant" "$variant configure"
  phase "$variant build" cmake --build "build/$variant" -j "$jobs"
  # The slowest tests mostly wait on processes, files and timers: two more at once than there are
  # cores keeps the cores busy meanwhile.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    phase "$variant test" ctest --test-dir "build/$variant" --output-on-failure -j $((jobs + 2))
done
