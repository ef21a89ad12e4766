#!/usr/bin/env bash
# Installs, builds and starts Nuvra on its default workspace (data under the user's data folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A configured tree configures itself again when a build file changed; nothing changed, nothing runs.
[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target nuvra
exec build/release/host/Nuvra/nuvra "$@"
