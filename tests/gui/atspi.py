"""Finding controls in the accessibility tree and using them with real input.

The tree is read with Debian's python3-pyatspi (libatspi underneath), the
maintained client that screen readers use; input goes through XTest with
xdotool, so key presses and clicks reach the program as a person's do.
"""

import subprocess
import time

import pyatspi

from session import DEFAULT_TIMEOUT, Failure, wait_until  # noqa: F401 (wait_until for the cases)

ROLE = {
    "frame": pyatspi.ROLE_FRAME,
    "dialog": pyatspi.ROLE_DIALOG,
    "button": pyatspi.ROLE_PUSH_BUTTON,
    "toggle": pyatspi.ROLE_TOGGLE_BUTTON,
    "check": pyatspi.ROLE_CHECK_BOX,
    "switch": pyatspi.ROLE_SWITCH if hasattr(pyatspi, "ROLE_SWITCH") else pyatspi.ROLE_TOGGLE_BUTTON,
    "text": pyatspi.ROLE_TEXT,
    "entry": pyatspi.ROLE_ENTRY,
    "label": pyatspi.ROLE_LABEL,
    "image": pyatspi.ROLE_IMAGE,
    "menu item": pyatspi.ROLE_MENU_ITEM,
    "list item": pyatspi.ROLE_LIST_ITEM,
    "row": pyatspi.ROLE_TABLE_ROW,
    "combo": pyatspi.ROLE_COMBO_BOX,
    "tab": pyatspi.ROLE_PAGE_TAB,
    "choice": pyatspi.ROLE_RADIO_BUTTON,
}


def app_root(pid, timeout=DEFAULT_TIMEOUT):
    """The program's application object in the tree, once it registered."""
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        return None
    return wait_until(find, "the program in the accessibility tree", timeout)


def _alive(node):
    try:
        node.getRole()
        return True
    except Exception:
        return False


def is_visible(node, in_stack=True):
    """Shown on screen. GTK 4.8 marks the content of a stack's hidden pages
    visible and no node showing, so content under a stack page (or any
    panel, as a named page is not told from one) counts only when it has a
    size; elsewhere the visible state is enough (each look is
    a round trip on the bus, so the size is asked only where it tells)."""
    try:
        states = node.getState()
        if not states.contains(pyatspi.STATE_VISIBLE) or states.contains(pyatspi.STATE_DEFUNCT):
            return False
        if not in_stack:
            return True
        extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except NotImplementedError:
        return True
    except Exception:
        return False
    return extents.width > 0 and extents.height > 0


def walk(node, only_visible=True, depth=0):
    """Every node under node, in order; hidden subtrees left out."""
    if depth > 60:
        return
    try:
        children = list(node)
        # A stack's page is a panel, named by its heading or, unnamed, by
        # its type.
        in_stack = node.getRole() in (pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_PANEL)
    except Exception:
        return  # gone while being read: a closed window
    for child in children:
        if child is None:
            continue
        if only_visible and not is_visible(child, in_stack):
            continue
        yield child
        yield from walk(child, only_visible, depth + 1)


def role_name(node):
    try:
        return node.getRoleName()
    except Exception:
        return "?"


def matches(node, role, name):
    try:
        if role is not None:
            if role in ROLE:
                if node.getRole() != ROLE[role]:
                    return False
            elif node.getRoleName() != role:
                return False
        if name is None:
            return True
        if callable(name):
            return name(node.name or "")
        return (node.name or "") == name
    except Exception:
        return False


def find_all(root, role=None, name=None):
    return [node for node in walk(root) if matches(node, role, name)]


def find(root, role=None, name=None, timeout=DEFAULT_TIMEOUT):
    """The first visible node of that role and name under root, waited for."""
    what = "%s %r" % (role or "node", name if not callable(name) else "matching")
    return wait_until(lambda: next(iter(find_all(root, role, name)), None), what, timeout)


def window(app, name=None, role=None, timeout=DEFAULT_TIMEOUT):
    """A top-level window of the program, by title."""
    def find_window():
        for child in windows(app):
            if (name is None or matches(child, None, name)) \
                    and (role is None or matches(child, role, None)) and is_visible(child):
                return child
        return None
    return wait_until(find_window, "window %r" % name, timeout)


def windows(app):
    """The program's top-level windows; none while their count cannot be
    read (libatspi gives -1 for a count its call failed to get, which list()
    refuses), so a wait looks again."""
    try:
        return [w for w in list(app) if w is not None and _alive(w)]
    except Exception:
        return []


def has_window(app, name, visible_only=False):
    """Whether a top-level window of that title is open. A window that closes
    while it is read counts as gone: its object dies between the listing and
    the reading of its name."""
    for w in windows(app):
        try:
            if w.name == name and (not visible_only or is_visible(w, False)):
                return True
        except Exception:
            continue
    return False


def gone(node_finder, what, timeout=DEFAULT_TIMEOUT):
    wait_until(lambda: not node_finder(), what + " gone", timeout)


def dump(node, depth=0, out=None):
    """The visible tree as text, for a failure's message."""
    lines = out if out is not None else []
    try:
        lines.append("  " * depth + "%s %r" % (role_name(node), node.name))
    except Exception:
        return lines
    for child in walk(node, True, 60):
        pass
    for child in list(node):
        if child is not None and _alive(child) and is_visible(child):
            dump(child, depth + 1, lines)
    return lines if out is not None else "\n".join(lines)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""


def is_inside(node, ancestor):
    """Whether node is ancestor or lies under it."""
    try:
        current = node
        while current is not None:
            if current == ancestor:
                return True
            current = current.parent
    except Exception:
        pass
    return False


def is_checked(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_CHECKED) or states.contains(pyatspi.STATE_PRESSED)


def is_active(window):
    """The window has the keyboard: its title is lit, its focus ring drawn."""
    try:
        return window.getState().contains(pyatspi.STATE_ACTIVE)
    except Exception:
        return False


def active_x_window_name():
    """What the window manager says has the keyboard, for a failure."""
    out = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True, text=True)
    return out.stdout.strip() or "nothing (%s)" % out.stderr.strip()


def is_focused(node):
    try:
        return node.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def is_focusable(node):
    try:
        return node.getState().contains(pyatspi.STATE_FOCUSABLE)
    except Exception:
        return False


def focused(root):
    for node in walk(root):
        if is_focused(node):
            return node
    return None


# Real input through XTest.

# The person's inputs of the running case, timed: a failure shows which
# step it stopped after (kept by the harness with its evidence).
inputs = []


def xdotool(*arguments):
    inputs.append("%.3f %s" % (time.monotonic(), " ".join(str(a) for a in arguments)))
    subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True)


def keys(*names):
    """Presses each key (xdotool's names: Tab, Return, ctrl+l) in turn."""
    for name in names:
        xdotool("key", "--clearmodifiers", name)


def type_text(text):
    xdotool("type", "--delay", "8", text)


def center(node, origin):
    """The node's middle on the screen: GTK gives extents within its window."""
    extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        raise Failure("%s %r has no size on screen" % (role_name(node), node.name))
    return origin[0] + extents.x + extents.width // 2, origin[1] + extents.y + extents.height // 2


def move_pointer(x, y):
    """Moves the pointer there and waits until it is (xdotool's wait, asked
    for where the pointer already is, waits out its own timeout instead)."""
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
    at = dict(line.split("=", 1) for line in out.split() if "=" in line)
    if (at.get("X"), at.get("Y")) != (str(x), str(y)):
        xdotool("mousemove", "--sync", x, y)


def click_at(x, y, button=1):
    move_pointer(x, y)
    xdotool("click", button)


def activate_window(x_window):
    xdotool("windowactivate", "--sync", x_window)


def toplevel(node):
    """The window a node is in: the ancestor whose parent is the program."""
    current = node
    while True:
        parent = current.parent
        if parent is None or parent.getRole() == pyatspi.ROLE_APPLICATION:
            return current
        current = parent


def x_windows(pid):
    out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "."],
                         capture_output=True, text=True)
    return out.stdout.split()


def x_geometry(x_window):
    """Where the window's inside is on the screen, and its size (xwininfo:
    xdotool adds a reparenting manager's frame offset twice)."""
    out = subprocess.run(["xwininfo", "-id", x_window], capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def x_window_for(node):
    """The X window showing node's window: the program's visible window of
    the same size (and title, where it has one)."""
    top = toplevel(node)
    pid = top.get_process_id()

    def look():
        # Asked afresh each time: a window that lays out again once shown (a
        # text that wraps) has another size a moment later.
        size = top.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        for x_window in x_windows(pid):
            try:
                _, _, width, height = x_geometry(x_window)
            except (KeyError, ValueError):
                continue
            if (width, height) == (size.width, size.height):
                return x_window
        return None
    return wait_until(look, "the X window of %r" % top.name)


def screen_center(node):
    x, y, _, _ = x_geometry(x_window_for(node))
    return center(node, (x, y))


def scroll_into_view(node, limit=40):
    """Turns the wheel over the node's scrolled area until the node is
    inside it, as a person scrolls to a control below the fold."""
    area = node.parent
    while area is not None and area.getRole() not in (pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_APPLICATION):
        area = area.parent
    if area is None or area.getRole() != pyatspi.ROLE_SCROLL_PANE:
        return
    for _ in range(limit):
        box = area.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        if extents.y >= box.y and extents.y + extents.height <= box.y + box.height:
            return
        x, y = screen_center(area)
        move_pointer(x, y)
        xdotool("click", 5 if extents.y + extents.height > box.y + box.height else 4)
        wait_until(lambda: node.queryComponent().getExtents(pyatspi.WINDOW_COORDS).y != extents.y,
                   "the area to scroll")
    raise Failure("%s %r did not scroll into view" % (role_name(node), node.name))


def click_in_menu(item, what=None):
    """Clicks a menu's item with the pointer (`what` names the menu in a
    failure, which gives the menu's and the item's boxes). A GTK popover menu is an X
    window of its own, and GTK gives its items' places within the popover
    offset by the popover's own place in its parent: the item is found from
    the popover's corner."""
    menu = item
    while menu is not None and menu.getRole() != pyatspi.ROLE_MENU:
        menu = menu.parent
    if menu is None:
        raise Failure("%s %r is in no menu" % (role_name(item), item.name))

    def spot():
        # Asked afresh each time: the popover takes its final size a moment
        # after its items are in the tree.
        box = menu.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        inside = item.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        for x_window in x_windows(menu.get_process_id()):
            try:
                x, y, width, height = x_geometry(x_window)
            except (KeyError, ValueError):
                continue
            # The item inside too: a popover first shows at its last size.
            fits = inside.y + inside.height <= box.y + box.height and inside.x + inside.width <= box.x + box.width
            if (width, height) == (box.width, box.height) and fits:
                return x + inside.x - box.x + inside.width // 2, y + inside.y - box.y + inside.height // 2
        return None
    try:
        at = wait_until(spot, "the X window of the menu")
    except Failure as failure:
        def box(node):
            e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return "(%d, %d, %d×%d)" % (e.x, e.y, e.width, e.height)
        raise Failure("%s%s; the menu's box %s, %r's %s" % (
            what + ": " if what else "", failure, box(menu), item.name, box(item))) from None
    click_at(*at)


def click(node, button=1):
    """Moves the pointer to the middle of node and clicks, as a person does."""
    scroll_into_view(node)
    x, y = screen_center(node)
    click_at(x, y, button)


def ask_past_the_windows(pid, timeout=DEFAULT_TIMEOUT):
    """Asks the program's accessibility root, straight over the bus (libatspi
    would answer from its cache), for the window one past its count of
    shown windows, as a screen reader holding a stale count does. Answers
    the reply; raises Failure when the program does not answer."""
    from gi.repository import Gio, GLib

    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        def call(name, path, interface, method, arguments):
            return bus.call_sync(name, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE,
                                 int(timeout * 1000), None).unpack()

        def owner(name):
            try:
                return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))[0] == pid
            except GLib.Error:
                return False
        root = "/org/a11y/atspi/accessible/root"

        def has_root(name):
            try:
                call(name, root, "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "ChildCount")))
                return True
            except GLib.Error:
                return False
        names = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", None)[0]
        # The program's connections: the toolkit's holds the root; another
        # may watch the registry a moment at the start.
        mine = [n for n in names if n.startswith(":") and owner(n)]
        if not mine:
            raise Failure("the program is not on the accessibility bus")
        name = next((n for n in mine if has_root(n)), mine[0])
        try:
            count = call(name, root, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "ChildCount")))[0]
            return call(name, root, "org.a11y.atspi.Accessible", "GetChildAtIndex", GLib.Variant("(i)", (count,)))
        except GLib.Error as error:
            raise Failure("asked for the window past its shown ones, the program answered: %s"
                          % error.message) from None
    finally:
        bus.close_sync(None)
