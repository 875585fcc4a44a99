#!/bin/sh
# ./run with no display says so in one sentence and stops before setting up
# or building anything.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1/run" 2>&1)
rc=$?
expected="Vellquin needs a graphical desktop session with a tray (neither DISPLAY nor WAYLAND_DISPLAY is set)."
[ "$rc" -ne 0 ] || { echo "exit status 0"; exit 1; }
[ "$out" = "$expected" ] || { echo "printed: $out"; exit 1; }
