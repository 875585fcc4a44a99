#!/bin/sh
# An install to a prefix of its own: the D-Bus service starts the program
# that install put there, and that program tells its version as About does
# (the commit in brackets when the sources are a git checkout). Moved
# elsewhere, the installed program still finds its browser module by the
# path from its own folder: with no compiled blocking list in its cache it
# loads the module at start, and says from where.
# Arguments: the build folder, then "commit" when the build knows one.
# Runs on a display and a session bus of its own (tests/support/own_desktop.sh).
set -u
scratch=$(mktemp -d)
pid=
stop() {
    [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    rm -rf "$scratch"
}
trap stop EXIT
prefix="$scratch/prefix"
cmake --install "$1" --prefix "$prefix" >/dev/null || { echo "the install failed"; exit 1; }
service="$prefix/share/dbus-1/services/com.tessaloven.Vellquin.service"
[ -f "$service" ] || { echo "no service file at $service"; exit 1; }
exec_line=$(grep '^Exec=' "$service")
[ "$exec_line" = "Exec=$prefix/bin/vellquin --gapplication-service" ] || { echo "the service says: $exec_line"; exit 1; }
[ -x "$prefix/bin/vellquin" ] || { echo "no program at $prefix/bin/vellquin"; exit 1; }
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vellquin" --version) || { echo "--version failed"; exit 1; }
if [ "${2:-}" = "commit" ]; then
    pattern='^Vellquin [0-9][0-9.]* ([0-9a-f]\{7,\})$'
else
    pattern='^Vellquin [0-9][0-9.]*$'
fi
echo "$version" | grep -q "$pattern" || { echo "--version printed: $version"; exit 1; }

moved="$scratch/moved"
mv "$prefix" "$moved"
module=$(find "$moved" -name vellquin-browser.so)
[ -n "$module" ] || { echo "no browser module under $moved"; exit 1; }
home="$scratch/home"
mkdir -p "$home"
log="$scratch/log"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    GDK_BACKEND=x11 GSK_RENDERER=cairo GTK_A11Y=none GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    "$moved/bin/vellquin" </dev/null >"$log" 2>&1 &
pid=$!
# A wait on another process: its log, in short steps.
tries=0
until grep -q "loaded the browser from\|cannot load the browser" "$log"; do
    kill -0 "$pid" 2>/dev/null || { echo "the installed program ended before loading the browser:"; cat "$log"; exit 1; }
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || { echo "the installed program did not load the browser in 60 s:"; cat "$log"; exit 1; }
    sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
status=$?
pid=
loaded=$(grep -o "loaded the browser from .*" "$log")
[ "$loaded" = "loaded the browser from $module" ] || { echo "expected it to load $module:"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || { echo "the installed program ended with status $status:"; cat "$log"; exit 1; }
echo "installed to a prefix of its own: $exec_line; $version; moved, it $loaded"
