"""A plain GTK 4 program beside the app's alerts, to tell GTK's part from
ours: a modal window over one window, that window hidden, then another
window shown with a button, clicked through the X server (xdotool). With
every window in GTK's one default group the click never reaches the
button; with the modal window and its parent in a group of their own it
does. Run by hand under a display, as

    xvfb-run -a /usr/bin/python3 modal_group_control.py [--own-group]

It prints "clicked" or "held" and exits 0 either way.
"""

import subprocess
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    own_group = "--own-group" in sys.argv
    loop = GLib.MainLoop()
    outcome = {"said": None}

    parent = Gtk.Window(title="Panel")
    parent.set_default_size(200, 100)
    parent.present()

    alert = Gtk.Window(title="Alert", modal=True)
    alert.set_child(Gtk.Label(label="Console couldn\u2019t be started."))
    alert.set_transient_for(parent)
    if own_group:
        group = Gtk.WindowGroup()
        group.add_window(parent)
        group.add_window(alert)
    alert.present()

    other = Gtk.Window(title="Manager")
    button = Gtk.Button(label="Work")
    other.set_child(button)
    other.set_default_size(300, 200)

    def clicked(_button):
        outcome["said"] = "clicked"
        loop.quit()
    button.connect("clicked", clicked)

    def click():
        # The button's middle on the root window: the window shows last, on
        # top, at the origin with no window manager to place it.
        width, height = button.get_width(), button.get_height()
        x, y = button.translate_coordinates(other, width / 2, height / 2)
        subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y)), "click", "1"], check=True)
        GLib.timeout_add_seconds(5, lambda: (outcome.update(said=outcome["said"] or "held"), loop.quit()))
        return False

    def shown():
        parent.set_visible(False)
        other.present()
        GLib.timeout_add(500, click)
        return False

    GLib.timeout_add(500, shown)
    loop.run()
    print(outcome["said"])


if __name__ == "__main__":
    main()
