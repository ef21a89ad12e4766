#!/usr/bin/env bash
# Installs, builds and runs the whole test suite: the normal build, then the ASan+UBSan build.
# Both are built without debug information; configure a RelWithDebInfo tree by hand when a failure
# needs line numbers.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase.sh
bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
for variant in release asan; do
  dir=build/$variant
  # Benchmarks are no part of the pass/fail run; a normal build without these flags builds them.
  flags=(-DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=OFF)
  compilers=(CC=gcc CXX=g++)
  # -O1 is what the sanitizers are meant for, and it compiles faster. Clang instruments about a
  # third faster than GCC.
  [ "$variant" = asan ] && flags+=(-DNUVRA_SANITIZE=ON
    -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG") && compilers=(CC=clang CXX=clang++)
  phase "$variant configure" env "${compilers[@]}" cmake -S . -B "$dir" -G Ninja "${flags[@]}"
  phase "$variant build" cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    phase "$variant test" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
