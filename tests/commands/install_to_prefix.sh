#!/bin/sh
# An install to a prefix of its own: the D-Bus service starts the program
# that install put there, and that program tells its version as About does
# (the commit in brackets when the sources are a git checkout).
# Arguments: the build folder, then "commit" when the build knows one.
set -u
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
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
echo "installed to a prefix of its own: $exec_line; $version"
