#!/usr/bin/env bash
# Saves pictures of the projection editor on a sample of every block kind, in block, visual and
# source mode, and one with every piece of chrome showing (toolbar, code chrome, a picture, a
# picture's chip, a table grid with a cell open): tools/projection_shots.sh [dir].
# Without a display it draws offscreen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=$(realpath -m "${1:-projection-shots}")
mkdir -p "$out"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build/release" -j4 --target projection_view > /dev/null
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/notes"
# A small picture beside the file, and one outside its folder (shown as a chip).
echo 'iVBORw0KGgoAAAANSUhEUgAAAKAAAABaCAIAAACwpMoFAAAA80lEQVR42u3TMREAIQADQSR+jQhq5KCEGhVoQAIVFj7NzpyC7KTs/kWqY0Xqs0U6q0YqgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAE/YEP/U+pIgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAEDBgwYMGDAgAG/Lj7RG73HoFX3AAAAAElFTkSuQmCC' | base64 -d > "$work/notes/cat.png"
cp "$work/notes/cat.png" "$work/outside.png"
cat > "$work/notes/sample.md" <<'MD'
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

![outside the folder](../outside.png)

---

The end 😀.
MD
view="$root/build/release/tools/projection_view/projection_view"
for mode in block visual source; do
  "$view" "$work/notes/sample.md" "$mode" --screenshot "$out/$mode.png"
done
"$view" "$work/notes/sample.md" visual --screenshot "$out/chrome.png" --show-chrome
