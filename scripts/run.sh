#!/usr/bin/env bash
# Installs, builds and starts Nuvra on its default workspace (data under the user's data folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target nuvra
exec build/release/host/Nuvra/nuvra "$@"
