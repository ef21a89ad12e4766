#!/usr/bin/env bash
# Opens a markdown file in the projection editor: tools/projection_view.sh FILE.md [source|block|visual]
# Ctrl+S saves back to the file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
file=$(realpath -m "${1:?usage: tools/projection_view.sh FILE.md [source|block|visual]}")
shift
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build/release" -j4 --target projection_view > /dev/null
exec "$root/build/release/tools/projection_view/projection_view" "$file" "$@"
