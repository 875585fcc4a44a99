#!/usr/bin/env bash
# A pool of virtual desktops (a display, a session bus and a runtime folder
# each) for own_desktop.sh, and the ctest resource file that hands them out.
#   desktops.sh start DIR COUNT   starts COUNT desktops, writes DIR/resources.json
#   desktops.sh reset DIR ID      takes off desktop ID's root window what a
#                                 case left there (own_desktop.sh, before each)
#   desktops.sh stop DIR          ends them
# Starting a display costs most of a second of CPU (its keymap is compiled
# each time); a pool pays that once per desktop, not once per case.
set -euo pipefail

command=$1
dir=$2

# The names of the root window's properties on $DISPLAY.
root_properties() { xprop -root | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p'; }

case "$command" in
start)
    count=$3
    mkdir -p "$dir"
    : >"$dir/pids"
    resources=""
    for ((i = 0; i < count; i++)); do
        mkfifo "$dir/display-$i"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display-$i" 2>/dev/null &
        echo $! >>"$dir/pids"
        read -r number <"$dir/display-$i"
        rm -f "$dir/display-$i"
        # The root window's properties as the server starts it, which each
        # case finds again (own_desktop.sh).
        DISPLAY=":$number" root_properties >"$dir/root-$i"
        runtime="$dir/runtime-$i"
        mkdir -m 700 "$runtime"
        # Address on the first line, process on the second. The services
        # the bus starts (the accessibility bus among them) take the
        # desktop's display and runtime folder from its environment:
        # without them every desktop's accessibility bus listened at one
        # path in the home folder, and one desktop's took another's place.
        bus=$(DISPLAY=":$number" XDG_RUNTIME_DIR="$runtime" dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null)
        sed -n 2p <<<"$bus" >>"$dir/pids"
        {
            echo "export DISPLAY=:$number"
            echo "export DBUS_SESSION_BUS_ADDRESS='$(sed -n 1p <<<"$bus")'"
            echo "export XDG_RUNTIME_DIR='$runtime'"
        } >"$dir/desktop-$i.env"
        resources+="${resources:+, }{\"id\": \"$i\", \"slots\": 1}"
    done
    # One "programs" slot: the cases that run the program itself take it,
    # so only one runs at a time.
    echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"desktops\": [$resources]," \
         "\"programs\": [{\"id\": \"0\", \"slots\": 1}]}]}" >"$dir/resources.json"
    ;;
reset)
    # A work area, a window manager's check window: each case starts on the
    # desktop as the pool made it, whichever cases ran there before.
    id=$3
    # shellcheck source=/dev/null
    . "$dir/desktop-$id.env"
    for name in $(root_properties); do
        grep -qx "$name" "$dir/root-$id" || xprop -root -remove "$name"
    done
    ;;
stop)
    if [ -f "$dir/pids" ]; then
        while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$dir/pids"
    fi
    ;;
*)
    echo "usage: desktops.sh start DIR COUNT | reset DIR ID | stop DIR" >&2
    exit 2
    ;;
esac
