#!/usr/bin/env bash
# Saves pictures of the projection editor on a sample of every block kind, in block and visual
# mode: tools/projection_shots.sh [dir]. Without a display it draws offscreen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=$(realpath -m "${1:-projection-shots}")
mkdir -p "$out"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build/release" -j4 --target projection_view > /dev/null
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/sample.md" <<'MD'
# A day of notes

Some **bold**, some _italic_, ~~struck~~ and `inline code`, with [a link](https://example.com).

## Tasks

- [ ] write the projection editor
- [x] read the parts
- plain bullet

1. first
2. second

> A quote that runs on
> over two lines.

```js
const answer = 42; // the answer
```

| Name | Count |
|------|------:|
| tea  |     3 |

![a cat](cat.png)

---

The end 😀.
MD
for mode in block visual source; do
  "$root/build/release/tools/projection_view/projection_view" "$work/sample.md" "$mode" --screenshot "$out/$mode.png"
done
