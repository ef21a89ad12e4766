# The test suite's two trees, configured alike by scripts/test.sh and scripts/fuzz.sh (the fuzzers
# build in the sanitized tree, so its code compiles once for both). Sourced after scripts/phase.sh.

# configure_tree VARIANT PHASE: configures build/VARIANT (release or asan), timed as PHASE.
configure_tree() {
  local variant=$1 name=$2
  # Benchmarks are no part of the pass/fail run; a normal build without these flags builds them.
  local flags=(-DCMAKE_BUILD_TYPE=Release -DNUVRA_BUILD_BENCH=OFF) compilers=(CC=gcc CXX=g++)
  if [ "$variant" = asan ]; then
    # -O1 is what the sanitizers are meant for, and it compiles faster. Clang instruments about a
    # third faster than GCC, and builds the fuzzers. No test runs the tools; the normal tree builds them.
    flags+=(-DNUVRA_SANITIZE=ON -DNUVRA_BUILD_FUZZ=ON -DNUVRA_BUILD_TOOLS=OFF
      -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG")
    compilers=(CC=clang CXX=clang++)
  fi
  phase "$name" env "${compilers[@]}" cmake -S . -B "build/$variant" -G Ninja "${flags[@]}"
}
