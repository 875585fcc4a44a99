"""The windows the program keeps for reuse, each opened and closed as a
person does, then a screen reader holding a stale count: the program, asked
for a window past the shown ones, answers and lives on. And Ctrl+W closing
each of them, whichever were shown and closed before. And what each window
is to a screen reader: a window, shown and active when it has the keyboard
(GTK 4.8 tells neither of a dialog, so a question is a window too). And
the alert an app's shortcut shows when its app cannot start."""

import json
import os
import subprocess
import tempfile
import time

import atspi as A
import listening
import mcp
import steps
from harness import run
from loopback import LoopbackServer
from session import DEFAULT_TIMEOUT, Failure, wait_until


def web_shortcut(server, name, mode):
    return {"id": "00000000-0000-4000-8000-00000000002%d" % (mode == "window"), "name": name, "isInMenuBar": True,
            "target": {"kind": "url", "url": server.url, "openMode": mode}}


def click_the_shortcut(context, name):
    """The shortcut's icon in the tray clicked: the one icon not the app's own."""
    wait_until(lambda: name in steps.tray_titles(), "the shortcut's item in the tray")
    x, y = steps.shortcut_icon_in_tray(context.session)
    A.click_at(x, y)


def introduction(context, app):
    root = A.app_root(app.process.pid)
    intro = A.window(root, "Vellquin")
    A.click(A.find(intro, "button", "Skip"))
    A.click(A.find(intro, "button", "Close"))
    return root


def manager(context, app):
    root, _ = steps.open_manager(app)
    A.keys("ctrl+w")
    return root


def shown_panel_window(context, app):
    """The shortcut's page in the browser's panel, once it shows."""
    click_the_shortcut(context, "Panel")
    window = A.window(A.app_root(app.process.pid), None)
    A.find(window, "button", "More")
    return window


def shown_browser_window_and_x_window(context, app):
    """The shortcut's browser window, once it shows, and its X window."""
    before = set(A.x_windows(app.process.pid))
    click_the_shortcut(context, "Window")
    shown = next(iter(wait_until(lambda: set(A.x_windows(app.process.pid)) - before, "the shortcut's window")))
    window = A.window(A.app_root(app.process.pid), None)
    A.find(window, "button", "More")
    return window, shown


def shown_drop_panel(app):
    """A file handed to the running program, as the file manager's Open With
    does: the drop panel's Cancel button."""
    path = os.path.join(app.home, "notes.txt")
    with open(path, "w") as f:
        f.write("notes\n")
    subprocess.run([app.program, path], env=app.env, timeout=DEFAULT_TIMEOUT, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return A.find(A.app_root(app.process.pid), "button", "Cancel")


def panel(context, app):
    shown_panel_window(context, app)
    A.keys("Escape")
    return A.app_root(app.process.pid)


def browser_window(context, app):
    _, shown = shown_browser_window_and_x_window(context, app)
    A.activate_window(shown)
    # The window manager's close, as its title bar's button asks.
    A.keys("alt+F4")
    return A.app_root(app.process.pid)


def drop_panel(context, app):
    A.click(shown_drop_panel(app))
    return A.app_root(app.process.pid)


def closed_then_asked(app, what, open_and_close, context):
    """Opens and closes the window, then asks past the shown windows; what
    went wrong, or None."""
    root = open_and_close(context, app)
    wait_until(lambda: not [w for w in A.windows(root) if A.is_visible(w, False)], what + " to close")
    try:
        A.ask_past_the_windows(app.process.pid)
    except Failure as failure:
        try:
            app.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        return "after %s closed: %s%s" % (what, failure, "" if app.process.poll() is None else
                                          "; vellquin ended (%s)" % app.process.returncode)
    return None


# Each kept window: its name, what opens and closes it, whether the program
# starts past its introduction, and the web shortcut it needs (open mode).
KEPT_WINDOWS = [
    ("the introduction", introduction, False, None),
    ("the Manager", manager, True, None),
    ("the browser's panel", panel, True, "popover"),
    ("a browser window", browser_window, True, "window"),
    ("the drop panel", drop_panel, True, None),
]


def each_kept_window_closed_then_a_stale_count(context):
    """Each window in a program of its own, so that it is the last window
    the program made."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    faults = []
    for what, open_and_close, seen, mode in KEPT_WINDOWS:
        shortcuts = [web_shortcut(server, "Window" if mode == "window" else "Panel", mode)] if mode else []
        app = context.app(settings=steps.SEEN if seen else None, files=steps.one_bar(shortcuts=shortcuts))
        faults.append(closed_then_asked(app, what, open_and_close, context))
        app.quit()
    faults = [fault for fault in faults if fault]
    assert not faults, "asked for a window past the shown ones:\n" + "\n".join(faults)


def kept_windows_in_turn_in_one_program_then_a_stale_count(context):
    """The windows one after the other in one program: a window made after
    another was closed, and one closed again."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[web_shortcut(server, "Panel", "popover")]))
    faults = []
    for what, open_and_close in [("the Manager", manager), ("the browser's panel", panel),
                                 ("the Manager again", manager), ("the drop panel", drop_panel),
                                 ("the browser's panel again", panel)]:
        fault = closed_then_asked(app, what, open_and_close, context)
        if fault:
            faults.append(fault)
            break
    assert not faults, "asked for a window past the shown ones:\n" + "\n".join(faults)


# Each shows its window and answers whether it is still shown.
def shown_manager(context, app):
    root, _ = steps.open_manager(app)
    return lambda: A.has_window(root, "Work", visible_only=True)


def shown_panel(context, app):
    x_window = A.x_window_for(shown_panel_window(context, app))
    return lambda: "IsViewable" in subprocess.run(["xwininfo", "-id", x_window], capture_output=True,
                                                  text=True).stdout


def shown_browser_window(context, app):
    _, shown = shown_browser_window_and_x_window(context, app)
    A.activate_window(shown)
    return lambda: shown in A.x_windows(app.process.pid)


MANAGER = ("the Manager", shown_manager)
PANEL = ("the browser's panel", shown_panel)
BROWSER_WINDOW = ("a browser window", shown_browser_window)

# The web shortcut's open mode, and the windows shown one after another in
# one program, each closed with Ctrl+W.
CTRL_W_ORDERS = [
    ("popover", [MANAGER, MANAGER]),
    ("popover", [MANAGER, PANEL, MANAGER]),
    ("popover", [PANEL, MANAGER, PANEL]),
    ("window", [MANAGER, BROWSER_WINDOW, MANAGER]),
    ("window", [BROWSER_WINDOW, MANAGER, BROWSER_WINDOW]),
]


def ctrl_w_closes_the_window_it_is_pressed_in_whatever_was_shown_before(context):
    """A window shown again, or shown after another, is still closed by the
    key, each in its own way."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    faults = []
    for mode, order in CTRL_W_ORDERS:
        shortcut = web_shortcut(server, "Window" if mode == "window" else "Panel", mode)
        app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[shortcut]))
        closed = []
        for what, show in order:
            still_shown = show(context, app)
            A.keys("ctrl+w")
            try:
                wait_until(lambda: not still_shown(), "Ctrl+W to close " + what)
            except Failure:
                faults.append("Ctrl+W left %s shown after %s" % (what, ", then ".join(closed) or "nothing"))
                break
            closed.append(what)
        app.quit()
    assert not faults, "\n".join(faults)


def said_to_be(window, role, what):
    """The window's role as a screen reader hears it; a fault, or None."""
    return None if A.matches(window, role, None) else "%s reads as %s" % (what, steps.describe(window))


def each_window_is_read_as_a_window(context):
    """GTK 4.8 read the program's windows as plain widgets ("filler"), so a
    screen reader announced neither a window nor a question as one; read as
    a dialog, a question was never shown nor active to it, and it said
    nothing."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    faults = []
    trips = {"id": "00000000-0000-4000-8000-000000000030", "name": "Trips", "isInMenuBar": False,
             "target": {"kind": "group", "members": [{"id": "00000000-0000-4000-8000-000000000031", "name": "Maps",
                                                      "target": {"kind": "url", "url": server.url}}]}}
    app = context.app(settings=steps.SEEN,
                      files=steps.one_bar(shortcuts=[web_shortcut(server, "Panel", "popover"), trips]))
    root, manager = steps.open_manager(app)
    faults.append(said_to_be(manager, "frame", "the Manager"))
    outline = A.find(manager, None, "Shortcuts")
    steps.tab_to(manager, "list item", "Panel", inside=outline)
    steps.tab_to(manager, "list item", "Trips", key="Down", inside=outline)
    A.keys("Delete")
    question, _ = steps.question_window(root, "Delete “Trips”?")
    wait_until(lambda: A.is_active(question), "the question to have the keyboard")
    faults += listening.window_faults(question, "the question")
    # Its warning sign says nothing the heading does not.
    if A.find_all(question, "image"):
        faults.append("the question's sign is read: " + steps.describe(A.find_all(question, "image")[0]))
    A.activate_window(A.x_window_for(question))
    A.keys("Escape")
    A.activate_window(A.x_window_for(manager))
    A.keys("ctrl+w")
    wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "the Manager to close")

    panel_window = shown_panel_window(context, app)
    faults.append(said_to_be(panel_window, "frame", "the browser's panel"))
    faults += listening.tree_faults(panel_window, "the browser's panel")
    A.keys("Escape")
    wait_until(lambda: not [w for w in A.windows(root) if A.is_visible(w, False)], "the panel to close")

    cancel = shown_drop_panel(app)
    faults.append(said_to_be(A.window(root, None), "frame", "the drop panel"))
    A.click(cancel)
    app.quit()

    app = context.app(files=steps.one_bar(shortcuts=[web_shortcut(server, "Window", "window")]))
    root = A.app_root(app.process.pid)
    intro = A.window(root, "Vellquin")
    faults.append(said_to_be(intro, "frame", "the introduction"))
    A.click(A.find(intro, "button", "Skip"))
    A.click(A.find(intro, "button", "Close"))
    window, _ = shown_browser_window_and_x_window(context, app)
    faults.append(said_to_be(window, "frame", "a browser window"))
    faults += listening.tree_faults(window, "a browser window")
    faults = [fault for fault in faults if fault]
    assert not faults, "\n".join(faults)


def introduction_shown(context, app):
    return A.x_window_for(A.window(A.app_root(app.process.pid), "Vellquin"))


def introduction_back(context, app):
    # The program goes on to the Manager, on the showing bar as it was.
    root, manager = steps.open_manager(app)
    A.find(manager, "list item", "Panel")
    return manager


def manager_shown(context, app):
    return A.x_window_for(steps.open_manager(app)[1])


def manager_back(context, app):
    root, manager = steps.open_manager(app)
    A.find(manager, "list item", "Panel")
    return manager


def panel_shown(context, app):
    return A.x_window_for(shown_panel_window(context, app))


def panel_back(context, app):
    root = A.app_root(app.process.pid)
    wait_until(lambda: not A.has_window(root, "Panel", visible_only=True), "the panel to be put away")
    # A click on the icon just after a close is taken for the click that
    # closed it: the person's next click comes later.
    guard = time.monotonic() + 0.5
    wait_until(lambda: time.monotonic() > guard, "the moment after the panel closed", 2)
    shown_panel_window(context, app)
    return A.window(root, "Panel")


def drop_panel_shown(context, app):
    return A.x_window_for(shown_drop_panel(app))


def drop_panel_back(context, app):
    # The panel is titled by its question, which counts what waits in it.
    return A.toplevel(shown_drop_panel(app))


def browser_window_shown(context, app):
    return shown_browser_window_and_x_window(context, app)[1]


def browser_window_back(context, app):
    window, shown = shown_browser_window_and_x_window(context, app)
    A.activate_window(shown)
    return window


# Each window destroyed from outside: its name, whether the program starts
# past its introduction, the web shortcut's open mode, what shows it (its X
# window) and what asks for it again (the window).
DESTROYED_FROM_OUTSIDE = [
    ("the introduction", False, "popover", introduction_shown, introduction_back),
    ("the Manager", True, "popover", manager_shown, manager_back),
    ("the browser's panel", True, "popover", panel_shown, panel_back),
    ("the drop panel", True, "popover", drop_panel_shown, drop_panel_back),
    ("a browser window", True, "window", browser_window_shown, browser_window_back),
]


def each_window_destroyed_from_outside_leaves_the_app_going(context):
    """Each kind of window destroyed by another X client while shown, as a
    window manager's forced close does: the program goes on, the window
    comes back when asked for, active and read as a window, and the bar is as
    it was (GDK 4.8 ended the program: an assertion on a surface with an EGL
    window, or "BadDrawable" for a frame sent to the window before the news
    came)."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    faults = []
    for what, seen, mode, show, ask_again in DESTROYED_FROM_OUTSIDE:
        name = "Window" if mode == "window" else "Panel"
        app = context.app(settings=steps.SEEN if seen else None,
                          files=steps.one_bar(shortcuts=[web_shortcut(server, name, mode)]))
        before = app.read_json(app.library_path())
        x_window = show(context, app)
        subprocess.run(["xdotool", "windowclose", x_window], check=True)
        try:
            wait_until(lambda: app.process.poll() is not None or x_window not in A.x_windows(app.process.pid),
                       "the X window of %s to go" % what)
        except Failure:
            pass
        if app.process.poll() is not None:
            faults.append("%s destroyed from outside ended vellquin (status %s): %s" % (
                what, app.process.returncode, app.log()[-400:]))
            app.quit()
            continue
        window = ask_again(context, app)
        try:
            wait_until(lambda: A.is_active(window), "%s to have the keyboard again" % what)
            faults.append(said_to_be(window, "frame", what + " shown again"))
        except Failure as failure:
            faults.append("%s did not come back: %s" % (what, failure))
        after = app.read_json(app.library_path())
        if after != before:
            faults.append("the bar changed after %s was destroyed: %s" % (what, after))
        app.quit()
    faults = [fault for fault in faults if fault]
    assert not faults, "\n".join(faults)
def an_app_that_does_not_start_from_the_tray_says_why_among_many_entries(context):
    """Ten thousand desktop entries, and an app shortcut in the panel whose
    app cannot start (a terminal app with no terminal; a script whose
    interpreter is missing): its click shows an alert saying why, and an
    assistant asking to open it is told the same, not "Opened"."""
    for name, entry, why in (
            ("VQ Term", "Terminal=true\nExec=/bin/true\n",
             "It runs in a terminal, and no terminal app is installed on this computer."),
            ("VQ Script", None, "which is not on this computer.")):
        home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
        applications = os.path.join(home, "data", "applications")
        os.makedirs(os.path.join(applications, "many"))
        for n in range(10000):
            with open(os.path.join(applications, "many", "app%d.desktop" % n), "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=Many %d\nExec=/bin/true\n" % n)
        if entry is None:
            script = os.path.join(home, "vq-script")
            with open(script, "w") as f:
                f.write("#!/nonexistent/interpreter\necho ran\n")
            os.chmod(script, 0o700)
            entry = "Exec=%s\n" % script
        with open(os.path.join(applications, "vq-app.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=%s\n%s" % (name, entry))
        # No terminal GIO looks for is on the program's way.
        no_terminals = os.path.join(home, "no-terminals")
        os.makedirs(no_terminals)
        shortcut = {"id": "00000000-0000-4000-8000-0000000000c1", "name": name,
                    "target": {"kind": "app", "bundleID": "vq-app"}}
        app = context.app(home=home, settings=steps.ASSISTANTS_ON, files=steps.one_bar(shortcuts=[shortcut]),
                          extra_env={"PATH": no_terminals})
        click_the_shortcut(context, name)
        root = A.app_root(app.process.pid)
        alert, showing = steps.question_window(root, name)
        sentence = name + " couldn\u2019t be started. "
        wait_until(lambda: any(label.startswith(sentence) and label.endswith(why) for label in steps.labels_in(alert)),
                   "the alert to say why %s did not start" % name)
        A.click(A.find(alert, "button", "OK"))
        A.gone(showing, "the alert")

        assistant = mcp.Assistant(context.mcp, app.env)
        try:
            answer = assistant.answer(assistant.call_tool("open_shortcut", {"id": shortcut["id"]}))
        finally:
            assistant.close()
        said = json.loads(answer["content"][0]["text"])
        assert said.get("done") is False and said.get("message", "").startswith(sentence) \
            and said["message"].endswith(why), said
        app.quit()


if __name__ == "__main__":
    run([each_kept_window_closed_then_a_stale_count, kept_windows_in_turn_in_one_program_then_a_stale_count,
         ctrl_w_closes_the_window_it_is_pressed_in_whatever_was_shown_before,
         each_window_is_read_as_a_window, each_window_destroyed_from_outside_leaves_the_app_going,
         an_app_that_does_not_start_from_the_tray_says_why_among_many_entries], panel=True)
