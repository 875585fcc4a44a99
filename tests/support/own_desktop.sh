#!/usr/bin/env bash
# Runs one test program on a virtual display, a session bus and a runtime
# folder of its own, so the app's and the platform layer's cases (which own
# names on the bus, sockets in the runtime folder and properties on the root
# window) can run side by side.
#   own_desktop.sh PROGRAM [ARGUMENTS...]
#
# Under ./test, ctest hands each case one desktop of a pool that
# desktops.sh started (a resource group named "desktops"); run any other
# way, the case starts a desktop for itself.
set -uo pipefail

if [ -n "${CTEST_RESOURCE_GROUP_0_DESKTOPS:-}" ] && [ -n "${VELLQUIN_DESKTOPS:-}" ]; then
    id=${CTEST_RESOURCE_GROUP_0_DESKTOPS#id:}
    id=${id%%,*}
    "$(dirname "$0")/desktops.sh" reset "$VELLQUIN_DESKTOPS" "$id"
    # shellcheck source=/dev/null
    . "$VELLQUIN_DESKTOPS/desktop-$id.env"
    exec "$@"
fi

runtime=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it accepts
# connections: no race between cases, no wait by the clock.
exec {numbers}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
server=$!
stop_server() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$runtime"; }
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if ! read -r -u "$numbers" number; then
    echo "own_desktop: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$number" XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$@"
