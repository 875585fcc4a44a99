"""A web shortcut opened from the tray: its panel paints the page from a
loopback server, its more menu and its tabs behave as a person expects."""

import subprocess

import atspi as A
import steps
from harness import run
from loopback import LoopbackServer
from session import Screen, wait_until

MAGENTA = (255, 0, 255)
GREEN = (0, 255, 0)


def open_panel(context):
    """The program with one web shortcut; its tray icon clicked. Answers the
    program, its panel window and the panel's place on screen."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    shortcut = {"id": "00000000-0000-4000-8000-000000000010", "name": "Magenta", "isInMenuBar": True,
                "target": {"kind": "url", "url": server.url, "openMode": "popover"}}
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[shortcut]))
    wait_until(lambda: "Magenta" in steps.tray_titles(), "the shortcut's item in the tray")
    icons = wait_until(lambda: (lambda found: len(found) == 2 and found)(steps.tray_icons(context.session)),
                       "two icons drawn in the tray")
    x, y, _ = next(icon for icon in icons if not icon[2])
    A.click_at(x, y)
    root = A.app_root(app.process.pid)
    panel = A.window(root, None)
    box = A.x_geometry(A.x_window_for(panel))
    return app, root, panel, box, (x, y)


def painted(session, box, colour, share=0.5):
    """Whether most of the panel below its chrome is the colour."""
    x, y, width, height = box
    area = (x, y + 80, width, height - 80)
    return Screen(session).count(colour, area) > share * area[2] * area[3]


def panel_shown(app):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "."],
                         capture_output=True, text=True)
    return bool(out.stdout.split())


def a_web_shortcut_clicked_in_the_tray_paints_its_page(context):
    _, _, _, box, (icon_x, _) = open_panel(context)
    x, y, width, height = box
    screen = Screen(context.session)
    # Under its icon and whole on the screen.
    assert x <= icon_x <= x + width, (box, icon_x)
    assert x >= 0 and x + width <= screen.width and y >= 0 and y + height <= screen.height, box
    wait_until(lambda: painted(context.session, box, MAGENTA), "the page's magenta on screen", 30)


if __name__ == "__main__":
    run([a_web_shortcut_clicked_in_the_tray_paints_its_page], panel=True)
