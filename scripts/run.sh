#!/usr/bin/env bash
# Installs, builds and starts Nuvra on its default workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)"
if [ -x build/release/host/Nuvra/nuvra ]; then
  exec build/release/host/Nuvra/nuvra "$@"
fi
echo "The app is not built yet: only the core libraries and their tests exist."
