#!/bin/sh
# on_own_display.sh COMMAND...: runs COMMAND on a virtual display of its own and ends with its status.
# The X server picks a free display itself (-displayfd): tests started side by side never take the
# same one, as `xvfb-run -a` lets two of them do, the second then failing to connect.
set -u
dir=$(mktemp -d) || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
read -r display <"$dir/display"
if [ -z "${display:-}" ]; then
  echo "on_own_display.sh: the virtual display did not start:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
