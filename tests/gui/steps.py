"""A person's steps, shared by the groups: open the Manager as from the
desktop's launcher, move the keyboard focus, choose in a menu, and read what
the tray holds."""

import os
import re
import subprocess
import tempfile

import atspi as A
from gi.repository import GLib
from loopback import LoopbackServer
from session import DEFAULT_TIMEOUT, Failure, wait_until

WORK = "5F1498A0-D862-42B4-AE85-F9BF802BCAA2"
SEEN = {"welcomeShown": {"bool": True}, "loginItemOffered": {"bool": True}}
ASSISTANTS_ON = dict(SEEN, assistantsEnabled={"bool": True}, assistantWritesEnabled={"bool": True})


def one_bar(name="Work", shortcuts=()):
    """Stores holding one bar with these shortcuts, past the introduction."""
    return {"bars.json": {"activeID": WORK, "bars": [{"file": "library.json", "id": WORK, "name": name}]},
            "library.json": {"schemaVersion": 1, "shortcuts": list(shortcuts)}}


def open_manager(app, title="Work"):
    """Starts the program again, as its launcher does: the running one shows
    the Manager, titled by the showing bar."""
    subprocess.run([app.program], env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    root = A.app_root(app.process.pid)
    window = A.window(root, title)
    A.activate_window(A.x_window_for(window))
    return root, window


def question_window(root, heading):
    """The question of that heading once it shows, and a finder of it while
    it does."""
    def showing():
        return [w for w in A.windows(root) if A.is_visible(w) and A.find_all(w, "label", heading)]
    return wait_until(lambda: next(iter(showing()), None), "the question %r" % heading), showing


def press_try_again(window):
    """Clicks each Try Again the window shows. The store tries again by
    itself too and may take its notice away between the look and the click:
    a button gone by then answers with an error, or no longer has a place on
    screen to click."""
    for button in A.find_all(window, "button", "Try Again"):
        try:
            A.click(button)
        except (GLib.GError, NotImplementedError):
            pass


def describe(node):
    return "%s %r" % (A.role_name(node), node.name) if node is not None else "nothing"


def wait_for_focus(window, role, name, what=None):
    return wait_until(lambda: (lambda f: f if f is not None and A.matches(f, role, name) else None)(A.focused(window)),
                      what or "the focus on %s %r" % (role, name))


def tab_to(window, role, name, key="Tab", limit=40, inside=None):
    """Presses Tab (or key) until the focus is on that control (inside that
    node, when given), as a person listening to each stop does; fails if it
    never gets there."""
    def there(node):
        if node is None or not A.matches(node, role, name):
            return False
        return inside is None or A.is_inside(node, inside)
    stops = []
    # Keys go to the window with the keyboard: a person looks that it has it
    # (its focus drawn) before pressing them.
    try:
        wait_until(lambda: A.is_active(window) or A.focused(window), "%r to have the keyboard" % window.name)
    except Failure as failure:
        raise Failure("%s; the window manager's active window is %r" % (failure, A.active_x_window_name())) from None
    for _ in range(limit):
        now = A.focused(window)
        if there(now):
            return now
        stops.append(describe(now))
        A.keys(key)
        # The focus moves on the program's side; wait for it to leave.
        wait_until(lambda: A.focused(window) is not now or now is None, "the focus to move")
    raise Failure("%s never reached %s %r; it stopped at: %s" % (key, role, name, ", ".join(stops)))


def name_it_and_finish(window, name):
    """In the open editor: Tab to its Name field, type the name over what is
    there, then Tab to Done and press it, as a person without a mouse does."""
    tab_to(window, "text", "Name")
    A.keys("ctrl+a")
    A.type_text(name)
    wait_until(lambda: A.text_of(A.focused(window)) == name, "the name typed")
    tab_to(window, "button", "Done")
    A.keys("Return")


def choose_in_menu(window, name, limit=20):
    """In an open menu, moves down with the arrows to the item and presses
    Return."""
    A.find(window, "menu item", name)
    for _ in range(limit):
        now = A.focused(window)
        if now is not None and A.matches(now, "menu item", name):
            A.keys("Return")
            return
        A.keys("Down")
        wait_until(lambda: A.focused(window) is not now, "the menu's focus to move")
    raise Failure("no menu item %r reached with the arrows" % name)


def gdbus(*arguments):
    out = subprocess.run(["gdbus", "call", "--session"] + list(arguments), capture_output=True, text=True,
                         timeout=DEFAULT_TIMEOUT)
    if out.returncode != 0:
        raise Failure("gdbus %s: %s" % (" ".join(arguments), out.stderr.strip()))
    return out.stdout


def tray_titles():
    """The titles of the items the tray host holds, from the host's own
    watcher on the bus, as the panel reads them."""
    answer = gdbus("--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher",
                   "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                   "RegisteredStatusNotifierItems")
    titles = []
    for item in re.findall(r"'([^']+)'", answer):
        service, _, path = item.partition("/")
        path = "/" + path if path else "/StatusNotifierItem"
        try:
            value = gdbus("--dest", service, "--object-path", path, "--method",
                          "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Title")
        except Failure:
            continue  # gone between the two calls
        match = re.search(r"<'(.*)'>", value)
        if match:
            titles.append(match.group(1))
    return titles


def shortcuts_in(app, library_file="library.json"):
    document = app.read_json(app.support + "/" + library_file) or {}
    return document.get("shortcuts", [])


def labels_in(node):
    return [n.name for n in A.walk(node) if A.matches(n, "label", None)]


def picker_reads(picker, label):
    """The picker says it holds label: in its own name ("Number keys:
    Shift+Ctrl"), as a screen reader hears it, or in a label inside it."""
    names = [picker.name] + [n.name for n in A.walk(picker)]
    return any(name == label or name.endswith(": " + label) for name in names if name)


def choose_in_dropdown(window, picker, label, limit=12, open_with_keys=False):
    """Opens a picker with a click (or, when it has the focus, with Space)
    and walks its list with the arrows to the entry that reads label; Return
    takes it."""
    if open_with_keys:
        A.keys("space")
    else:
        A.click(picker)
    for key in ["Up"] * limit + ["Down"] * limit:
        now = A.focused(window)
        if now is not None and A.matches(now, "list item", None) and label in labels_in(now):
            A.keys("Return")
            wait_until(lambda: picker_reads(picker, label), "the picker to read %r" % label)
            return
        A.keys(key)
        wait_until(lambda: A.focused(window) is not now, "the list's focus to move", 5) if key == "Down" else None
    raise Failure("no entry %r in the picker" % label)


def open_page(manager, name):
    """A page of the Manager's sidebar, clicked by its label."""
    A.click(A.find(manager, "label", name))


def shortcut_icon_in_tray(session):
    """Where the one shortcut's icon is drawn, once the tray holds it and the
    app's own and nothing else: a program that just quit can leave its own
    icon there a moment longer."""
    def found():
        icons = tray_icons(session)
        others = [icon for icon in icons if not icon[2]]
        return len(icons) == 2 and len(others) == 1 and others[0][:2]
    return wait_until(found, "the app's icon and the shortcut's drawn in the tray")


def tray_icons(session, panel_height=28):
    """The tray's icons on screen, left to right, as (x, y, is_own): runs of
    drawn columns at the panel's right end, the app's own told by its blue."""
    from session import Screen
    screen = Screen(session)
    background = screen.pixel(screen.width - 1, panel_height // 2)
    columns = []
    for x in range(screen.width - 300, screen.width):
        inked = [screen.pixel(x, y) for y in range(3, panel_height - 3)
                 if sum(abs(a - b) for a, b in zip(screen.pixel(x, y), background)) > 90]
        columns.append((x, inked))
    icons, run = [], []
    for x, inked in columns + [(screen.width, [])]:
        if inked:
            run.append((x, inked))
        elif run:
            if len(run) >= 8:  # an icon, not the separator's line
                blue = sum(1 for _, pixels in run for p in pixels if p[2] > p[0] + 80)
                icons.append(((run[0][0] + run[-1][0]) // 2, panel_height // 2, blue > 10))
            run = []
    return icons


def web_processes(pid):
    """The engine's web processes the program started (through the sandbox
    when there is one): every descendant named as the engine names them."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        names[int(entry)] = stat[stat.index("(") + 1:stat.rindex(")")]
        parents[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])

    def descends(child):
        while child in parents and child > 1:
            child = parents[child]
            if child == pid:
                return True
        return False
    return [child for child, name in names.items() if name.startswith("WebKitWebProces") and descends(child)]


def a_page_in_a_home_of_its_own(context, number, name="Magenta"):
    """A loopback server, a link shown in a panel to its page with an ad,
    and a home whose blocking-rule store is its own rather than the one the
    other cases share, so a start there compiles the rules. Returns the
    server, the link, the home and the store."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    shortcut = {"id": "00000000-0000-4000-8000-%012d" % number, "name": name, "isInMenuBar": True,
                "target": {"kind": "url", "url": server.url + "with-an-ad", "openMode": "popover"}}
    home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
    store = os.path.join(home, "cache", "Vellquin", "ContentFilters")
    os.makedirs(store)
    return server, shortcut, home, store


def read_only(context, folder):
    """The folder made read-only under the running program, as a read-only
    bind mount does; False where this user cannot mount (not root)."""
    if os.geteuid() != 0 or subprocess.run(["mount", "--bind", folder, folder]).returncode != 0:
        return False
    context.cleanups.append(lambda: subprocess.run(["umount", "-l", folder], stderr=subprocess.DEVNULL))
    return subprocess.run(["mount", "-o", "remount,bind,ro", folder, folder]).returncode == 0


def small_disk(context, folder, size="1m"):
    """A tmpfs of that size mounted on the (empty) folder; False where this
    user cannot mount."""
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs",
                                            folder]).returncode != 0:
        return False
    context.cleanups.append(lambda: subprocess.run(["umount", "-l", folder], stderr=subprocess.DEVNULL))
    return True


def fill(folder):
    """Fills the disk the folder is on with one file, until it takes no more
    bytes; the file's path."""
    path = os.path.join(folder, "filler")
    with open(path, "wb", buffering=0) as f:
        try:
            while f.write(b"\0" * 4096):
                pass
        except OSError:
            pass
    return path


def unmount(folder):
    subprocess.run(["umount", folder], check=True)
