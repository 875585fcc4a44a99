"""The app's own popup menus, which a hot key pops (a tray host draws its
menus itself and never sees a key): Alt held over one turns each row that
opens a shortcut into a submenu of that shortcut's context rows, let go the
rows are plain again, and a context row does what it says. And the
Manager's menus of a line, a session and a bar: opened by keys, then by the
pointer where they stood (the first right-click shows them) and elsewhere
(shown whole)."""

import os
import subprocess
import time
import uuid

import sys

import atspi as A
import listening
import steps
from harness import run
from manager_cases import (click_line, escape_the_question, outline_line, session_row, sidebar_label,
                           to_outline_line, trips_everywhere)
from session import APP_ID, Failure, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from large_library import write_large_library  # noqa: E402

# The showing bar's menu: Ctrl+Super+A unless changed in Settings.
ACTIVE_BAR_HOT_KEY = "ctrl+super+a"


def shortcut(name, url):
    return {"id": str(uuid.uuid4()).upper(), "name": name, "target": {"kind": "url", "url": url}}


def popup(root):
    """The menu on screen. Its window is the 1×1 anchor the menu hangs
    from, too small to count as shown: the menu is looked for under it."""
    return A.wait_until(lambda: next((n for n in A.walk(root, only_visible=False)
                                      if A.matches(n, None, "Menu") and A.is_visible(n)), None), "the menu")


# A row with a mark is read as a check or radio item, the others as buttons.
ROW_ROLES = ("push button", "check menu item", "radio menu item")


def row(root, name, timeout=A.DEFAULT_TIMEOUT):
    menu = popup(root)
    return A.wait_until(lambda: next((node for node in A.find_all(menu, None, name)
                                      if any(A.matches(node, role, None) for role in ROW_ROLES)), None),
                        "the menu's row %r" % name, timeout)


def click_row(node):
    """Clicks a row of the menu, whose place is given within the menu's own
    X window: found by the menu's size."""
    menu = popup(A.toplevel(node).parent)
    box = menu.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS)
    inside = node.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS)

    def spot():
        for x_window in A.x_windows(node.get_process_id()):
            try:
                x, y, width, height = A.x_geometry(x_window)
            except (KeyError, ValueError):
                continue
            if (width, height) == (box.width, box.height):
                return x + inside.x - box.x + inside.width // 2, y + inside.y - box.y + inside.height // 2
        return None
    A.click_at(*wait_until(spot, "the X window of the menu"))


def leads_to_a_menu(node):
    """The row shows the mark of a row that opens a submenu."""
    return bool(A.find_all(node, "image", "Submenu"))


def hold_alt():
    A.xdotool("keydown", "Alt_L")


def let_go_of_alt():
    A.xdotool("keyup", "Alt_L")


def holding_alt_in_the_own_menu_shows_the_context_rows(context, appearance=None, shots=None):
    settings = dict(steps.SEEN)
    if appearance:
        settings["appearance"] = {"string": appearance}
    files = steps.one_bar(shortcuts=[shortcut("News", "https://news.example/"),
                                     shortcut("Mail", "mailto:team@example.org")])
    app = context.app(settings=settings, files=files)
    # The hot keys are taken before the shortcuts' tray items are made.
    wait_until(lambda: "Mail" in steps.tray_titles(), "the shortcuts' items in the tray")

    A.keys(ACTIVE_BAR_HOT_KEY)
    root = A.app_root(app.process.pid)
    news = row(root, "News")
    mail = row(root, "Mail")
    assert not leads_to_a_menu(news) and not leads_to_a_menu(mail)
    faults = listening.tree_faults(popup(root), "the menu")
    assert not faults, "\n".join(faults)

    # Held, both rows lead to their context menus; let go, plain again.
    hold_alt()
    try:
        wait_until(lambda: leads_to_a_menu(news) and leads_to_a_menu(mail),
                   "the rows to lead to their context menus while Alt is held")
    finally:
        let_go_of_alt()
    wait_until(lambda: not leads_to_a_menu(news) and not leads_to_a_menu(mail),
               "the rows to be plain again once Alt is let go")
    # Plain, the row opens its shortcut: no context rows in the tree.
    assert not [node for node in A.find_all(popup(root), None, "Remove from Panel")
                if any(A.matches(node, role, None) for role in ROW_ROLES)]

    # Held again and the row clicked: its context rows, which stay when
    # Alt is let go.
    hold_alt()
    try:
        wait_until(lambda: leads_to_a_menu(mail), "Mail to lead to its context menu")
        click_row(mail)
        row(root, "Remove from Panel")
        row(root, "Edit Shortcut…")
    finally:
        let_go_of_alt()
    if shots:
        context.session.screenshot(shots)
    click_row(row(root, "Remove from Panel"))

    library = os.path.join(app.support, "library.json")
    app.wait_for_file(library, lambda d: [s.get("isInMenuBar", True) for s in d.get("shortcuts", [])
                                          if s.get("name") == "Mail"] == [False], "Mail taken out of the panel")
    # The row's effect only: News is as it was.
    assert [s.get("isInMenuBar", True) for s in steps.shortcuts_in(app) if s.get("name") == "News"] == [True]


def a_large_library_is_read_while_the_tray_and_the_bus_are_answered(context):
    """A bar of about 60 MB, three of its links in the panel: the app's own
    icon shows and the program answers on the bus while the library is read,
    then the three icons show, and the file is left as it was."""
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    app.quit()
    library = os.path.join(app.support, "library.json")
    write_large_library(library)
    before = os.stat(library)
    assert 50e6 < before.st_size < 64e6, before.st_size

    app.start()
    # A call the program's main loop answers. One answered while the log
    # does not yet say the library is read was answered during the read: a
    # loop held by the read answers only after it has logged its end.
    def answered():
        return subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path",
                               "/" + APP_ID.replace(".", "/"), "--method", "org.gtk.Actions.List"],
                              capture_output=True, timeout=60).returncode == 0
    answers_while_reading, tray_while_reading = 0, False
    deadline = time.monotonic() + 180
    while "the large library is read" not in app.log():
        if time.monotonic() > deadline:
            raise Failure("the library was never read")
        if not answered():
            continue
        if "the large library is read" in app.log():
            break
        answers_while_reading += 1
        # Only the app's own icon can be there while nothing is read.
        tray_while_reading = tray_while_reading or bool(steps.tray_titles())
    assert "reading a large library off the main loop" in app.log()
    assert answers_while_reading > 0, "the main loop answered nothing while the library was read"
    assert tray_while_reading, "the app's own icon never showed while the library was read"
    wait_until(lambda: {"Page 0", "Page 1", "Page 2"} <= set(steps.tray_titles()), "the three links in the tray")
    after = os.stat(library)
    assert (after.st_size, after.st_mtime_ns) == (before.st_size, before.st_mtime_ns)

def a_lines_menu_by_keys_then_by_the_pointer(context):
    app = context.app(settings=steps.ASSISTANTS_ON, files=trips_everywhere())
    root, manager = steps.open_manager(app, "Trips")

    def outline_by_keys():
        to_outline_line(manager, "Trips")

    def session_by_keys():
        A.click(A.find(session_row(manager), "label", "Trips"))
        steps.wait_for_focus(manager, "list item", "Trips")

    def bar_by_keys():
        A.click(sidebar_label(manager, "Trips"))
        steps.wait_for_focus(manager, "list item", "Trips, showing")

    def bar_gone():
        app.wait_for_file(app.library_path(), lambda d: [b["name"] for b in d.get("bars", [])] == ["Home"],
                          "the bar deleted")
        A.window(root, "Home")

    def menu_gone(place):
        A.gone(lambda: A.find_all(manager, "menu item", "Delete"), "the menu of %s" % place)

    # A line's menu by keys, closed with Escape, then a right-click where
    # it stood: the first right-click shows the menu, every time (the
    # closed menu's surface once took it). The last time the right-click is
    # near the line's start instead: the menu shows whole there, its last
    # row, Delete, inside it and taken by the pointer.
    # (Twenty times on the outline and on the sidebar: it was lost 19 and 5
    # times in 20.)
    places = (("the group in the outline", outline_by_keys, lambda: outline_line(manager, "Trips"),
               lambda: escape_the_question(root), 20),
              ("the session in the sidebar", session_by_keys, lambda: session_row(manager),
               lambda: escape_the_question(root), 20),
              ("the bar in the sidebar", bar_by_keys,
               lambda: A.find(A.find(manager, None, "Sidebar"), "list item", "Trips, showing"), bar_gone, 1))
    for place, focus, line, effect, turns in places:
        for turn in range(turns + 1):
            focus()
            A.keys("shift+F10")
            A.find(manager, "menu item", "Delete")
            A.keys("Escape")
            menu_gone(place)
            if turn < turns:
                A.click_at(*A.screen_center(line()), button=3)
            else:
                click_line(line(), button=3)
            try:
                A.find(manager, "menu item", "Delete")
            except Failure:
                raise Failure("right-click %d on %s after its menu by keys: no menu" % (turn + 1, place)) from None
            if turn < turns:
                A.keys("Escape")
                menu_gone(place)
        A.click_in_menu(A.find(manager, "menu item", "Delete"), place)
        effect()

if __name__ == "__main__":
    run([holding_alt_in_the_own_menu_shows_the_context_rows,
         a_large_library_is_read_while_the_tray_and_the_bus_are_answered,
         a_lines_menu_by_keys_then_by_the_pointer], panel=True)
