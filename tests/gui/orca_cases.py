"""Walks with Debian's own screen reader, Orca, started first, as on a blind
person's desktop where it starts long before Vellquin, with the app under a
real tray: the introduction as it appears and moves on, the Manager opened
from the desktop at each Tab stop and opened again after a close, a
Settings page, which theme is chosen and a picker said once, a document's
alert OK'd, a proposal's review declined by Escape and applied by Return (the
sidebar counted whole after each),
a line's editor opened and closed by keys and the line deleted, each
outcome heard, links' panels shown again and again, a
reading key pressed in one and a page left by keys, a fresh home's first
page waiting for its blocking rules, a longer use with no window activated
by a tool (the Manager opened again from the tray's menu, a review just
after a panel, Add Apps by keys), Orca's log read for the words it would
speak. Skipped where Orca is not installed or another
Orca runs for this user."""

import os
import re
import subprocess
import tempfile
import time

import atspi as A
import mcp
import screen_reader
import steps
from harness import run
from listening import is_type_name
from loopback import OWN_PICTURE, LoopbackServer
from screen_reader_cases import BAD_HEADING, PROPOSAL_TITLE, hand_a_bad_document, hand_a_proposal, the_alert
from session import DEFAULT_TIMEOUT, wait_until

MAIL = {"id": "00000000-0000-4000-8000-000000000041", "name": "Mail", "isInMenuBar": True,
        "target": {"kind": "url", "url": "https://mail.example/"}}
NOTES = {"id": "00000000-0000-4000-8000-000000000042", "name": "Notes", "isInMenuBar": False,
         "target": {"kind": "url", "url": "https://notes.example/"}}


def listening(context):
    reader = screen_reader.start(context.session)
    if reader is not None:
        context.cleanups.append(reader.close)
    return reader


def the_introduction_is_heard_as_it_appears_and_at_each_step(context):
    reader = listening(context)
    if reader is None:
        return
    reader.heard_since_now()
    context.app(files=steps.one_bar())  # a first launch
    # It appears with the keyboard on Continue, read with the step's words.
    reader.wait_to_hear("Continue", "You are in the panel now")
    reader.heard_since_now()
    A.keys("Return")
    reader.wait_to_hear("What can go in it")
    # Into the step's choices: the first is heard as itself, with no
    # wrapper around it said as a panel of the step's name.
    reader.heard_since_now()
    A.keys("Tab")
    reader.wait_to_hear("A website", "push button")
    panels = [line for line in reader.spoken() if line.rstrip(". ").endswith(" panel")]
    assert not panels, reader.spoken()


def the_manager_a_settings_page_an_alert_and_a_review_are_heard(context):
    reader = listening(context)
    if reader is None:
        return
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar(shortcuts=[MAIL, NOTES]))
    # The Manager the first time it opens: its first focus, then each Tab
    # stop round to the sidebar again, each heard by name.
    reader.heard_since_now()
    # As the tray's menu or a link opens it: the window manager gives it
    # the keyboard, nothing else.
    subprocess.run([app.program, "vellquin:"], env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    root = A.app_root(app.process.pid)
    manager = A.window(root, "Work")
    wait_until(lambda: A.is_active(manager), "the Manager to have the keyboard")
    first = wait_until(lambda: A.focused(manager), "the Manager's first focus")
    reader.wait_to_hear(first.name)
    stops = []
    for _ in range(30):
        now = A.focused(manager)
        reader.heard_since_now()
        A.keys("Tab")
        wait_until(lambda: A.focused(manager) is not None and A.focused(manager) != now, "the focus to move")
        stop = A.focused(manager)
        assert stop.name, "a Tab stop without a name: %s" % steps.describe(stop)
        reader.wait_to_hear(stop.name)
        stops.append(stop.name)
        if A.is_inside(stop, A.find(manager, None, "Sidebar")):
            break
    assert "Mail" in " ".join(stops), "Tab never reached the outline's rows: %s" % stops

    # Closed and opened again, twice: heard each time (GTK 4.8 told a
    # window shown again as a child of itself, and nothing in it was said).
    for _ in range(2):
        A.keys("ctrl+w")
        wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "the Manager to close")
        reader.heard_since_now()
        subprocess.run([app.program, "vellquin:"], env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        manager = A.window(root, "Work")
        wait_until(lambda: A.is_active(manager), "the Manager to have the keyboard again")
        again = wait_until(lambda: A.focused(manager), "the Manager's focus again")
        reader.wait_to_hear(again.name)

    steps.open_page(manager, "Settings")
    reader.heard_since_now()
    steps.tab_to(manager, "check box", "Launch at login")
    reader.wait_to_hear("Launch at login")
    # Which theme is chosen is said with it.
    reader.heard_since_now()
    steps.tab_to(manager, "choice", "System")
    reader.wait_to_hear("System", "selected radio button")
    assert "not selected" not in " ".join(reader.spoken()), reader.spoken()
    reader.heard_since_now()
    steps.tab_to(manager, "choice", "Light")
    reader.wait_to_hear("Light", "not selected")
    # A picker is one control: its name with its choice and its role, said
    # once as the focus comes to it, never a button inside it after it.
    picker = steps.tab_to(manager, "combo box", lambda name: name.startswith("Number keys: "))
    A.keys("shift+Tab")
    wait_until(lambda: A.focused(manager) not in (None, picker), "the focus to leave the picker")
    reader.heard_since_now()
    A.keys("Tab")
    reader.wait_to_hear(picker.name, "combo box")
    # Once the next stop is heard, all that was said of the picker has been.
    A.keys("Tab")
    after = wait_until(lambda: (lambda f: f if f not in (None, picker) else None)(A.focused(manager)),
                       "the focus to move on")
    reader.wait_to_hear(after.name)
    said = reader.spoken()
    of_picker = [line for line in said if picker.name in line]
    assert len(of_picker) == 1 and "combo box" in of_picker[0], said

    reader.heard_since_now()
    hand_a_bad_document(app)
    _, showing = the_alert(root)
    reader.wait_to_hear(BAD_HEADING, "OK")
    # Its OK gives the keyboard to the empty review, at Import, which says
    # there is nothing to review.
    reader.heard_since_now()
    A.keys("Return")
    wait_until(lambda: not showing(), "the alert to close")
    reader.wait_to_hear("Import", "Nothing to review")

    # The review opens on its first line, which says the page's heading and
    # summary. Escape declines it: the keyboard lands on a line of the bar,
    # heard with the outcome.
    def a_review():
        reader.heard_since_now()
        hand_a_proposal(app)
        review = A.window(root, "Review")
        A.find(review, "button", "Add 2")
        A.activate_window(A.x_window_for(review))
        reader.wait_to_hear(PROPOSAL_TITLE, "From a colleague", "2 to add.")
        reader.heard_since_now()

    def landed(what, names=None):
        window = A.window(root, "Work")
        return window, wait_until(lambda: (lambda f: f if f is not None and A.role_name(f) == "list item" and (
            names is None or f.name in names) else None)(A.focused(window)), what)

    def the_sidebar_is_counted_whole(manager):
        # Back into the sidebar after a review: the reader says as many
        # lines as it has (it once said 3 of 7, from a stale count).
        sidebar = A.find(manager, "list", "Sidebar")
        reader.heard_since_now()
        steps.tab_to(manager, "list item", None, key="shift+Tab", inside=sidebar)
        lines = [child for child in sidebar if child is not None and A.role_name(child) == "list item"]
        reader.wait_to_hear("with %d items" % len(lines))
        said = re.findall(r"with (\d+) items", " ".join(reader.spoken()))
        assert said and all(int(n) == len(lines) for n in said), (len(lines), reader.spoken())

    a_review()
    A.keys("Escape")
    manager, line = landed("the keyboard back on a line of the bar")
    reader.wait_to_hear(line.name, "Declined; nothing changed.")
    the_sidebar_is_counted_whole(manager)
    # Handed again and applied with Return: the line added says what was
    # done.
    a_review()
    A.keys("Return")
    manager, added = landed("the keyboard on a line added", ("Wiki", "Blog"))
    reader.wait_to_hear(added.name, "2 added.")

    # Its editor by Return, heard at its first field, the address, with
    # whose editor it is; Escape closes it alone and gives the keyboard
    # back to the line. Each opening is heard so (the focus given to the
    # field of a form not yet shown reached the reader only at times).
    for _ in range(3):
        reader.heard_since_now()
        A.keys("Return")
        steps.wait_for_focus(manager, "text", "Address", "the editor to take the keyboard at the address")
        reader.wait_to_hear("Address", "Editing %s." % added.name, "https://%s.example/" % added.name.lower())
        reader.heard_since_now()
        A.keys("Escape")
        steps.wait_for_focus(manager, "list item", added.name, "the keyboard back on %s's line" % added.name)
        reader.wait_to_hear(added.name)
    A.keys("Return")
    steps.wait_for_focus(manager, "text", "Address", "the editor to take the keyboard at the address")
    A.keys("Escape")
    steps.wait_for_focus(manager, "list item", added.name, "the keyboard back on %s's line" % added.name)
    # Deleted by keys: the line in its place says what went.
    reader.heard_since_now()
    A.keys("Delete")
    reader.wait_to_hear("%s deleted." % added.name)
    the_sidebar_is_counted_whole(manager)


def links_panels_are_heard_each_time_stay_under_a_reading_key_and_are_left_by_keys(context):
    reader = listening(context)
    if reader is None:
        return
    server = LoopbackServer()
    context.cleanups.append(server.close)
    links = [{"id": "00000000-0000-4000-8000-000000000043", "name": "Mail", "isInMenuBar": True,
              "target": {"kind": "url", "url": server.url + "/", "openMode": "popover"}},
             {"id": "00000000-0000-4000-8000-000000000044", "name": "Notes", "isInMenuBar": True,
              "target": {"kind": "url", "url": server.url + "/second", "openMode": "popover"}}]
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=links))
    wait_until(lambda: {"Mail", "Notes"} <= set(steps.tray_titles()), "the links' items in the tray")

    def drawn():
        icons = [icon[:2] for icon in steps.tray_icons(context.session) if not icon[2]]
        return len(icons) == 2 and icons
    icons = wait_until(drawn, "the links' icons drawn in the tray")
    # In a person's session the program started at login is on the
    # accessibility bus long before its icon is clicked. Clicked before
    # the registry listed it (its start held back under load), the panel
    # showed from a sender the reader did not know: the panel's window was
    # dropped as defunct and its showing went unheard.
    A.app_root(app.process.pid)

    # Each showing heard as it appears, closed by Escape in between, the
    # links in turn as a person opens one after the other (GTK 4.8 told a
    # panel shown again as a child of itself, and it went unheard).
    names = []

    def show(showing):
        reader.heard_since_now()
        A.click_at(*icons[showing % 2])
        if showing < 2:
            names.append(wait_until(lambda: (lambda n: n if n in ("Mail", "Notes") and n not in names else None)(
                A.active_x_window_name()), "a link's panel to take the keyboard"))
        name = names[showing % 2]
        wait_until(lambda: A.active_x_window_name() == name, "%s's panel to take the keyboard" % name)
        reader.wait_to_hear(name + " frame")
        return name

    for showing in range(5):
        name = show(showing)
        A.keys("Escape")
        wait_until(lambda: A.active_x_window_name() != name, "Escape to close %s's panel" % name)
    panel = show(5)

    # A reading key of Orca's desktop layout takes the keyboard for a
    # moment: the panel stays, and the keys that follow are its own. Out of
    # the page by keys and back: F6 to the address, heard, again to the
    # page and a third time to the address; Escape there goes back to the
    # page, and in the page closes the panel.
    window = A.window(A.app_root(app.process.pid), panel)

    def focus_is(name):
        focus = A.focused(window)
        return focus is not None and (focus.name == name) == (name == "Address")

    A.keys("KP_Add")
    reader.heard_since_now()
    A.keys("F6")
    reader.wait_to_hear("Address")
    assert A.active_x_window_name() == panel, "the panel closed after a reading key"
    A.keys("F6")
    wait_until(lambda: focus_is("the page"), "F6 to go from the address to the page")
    A.keys("F6")
    wait_until(lambda: focus_is("Address"), "F6 to go back to the address")
    A.keys("Escape", "Escape")
    wait_until(lambda: A.active_x_window_name() != panel, "Escape to close the panel")


def a_days_use_is_heard_from_start_to_end(context):
    """A person's longer use in one desktop, each step heard: a page's window
    opened and closed, a link's panel shown six times, the Manager opened
    with the panel shown over it twice, closed by Ctrl+W and opened again
    where it was left (its name said, every Tab stop heard), closed and
    opened once more, then an assistant's review after a panel. GTK 4.8
    told each window's coming and going through the application itself;
    after enough of them the reader dropped the whole app, or kept a window
    it no longer found active, and said nothing more."""
    reader = listening(context)
    if reader is None:
        return
    server = LoopbackServer()
    context.cleanups.append(server.close)
    mail = {"id": "00000000-0000-4000-8000-000000000045", "name": "Mail", "isInMenuBar": True,
            "target": {"kind": "url", "url": server.url + "/", "openMode": "popover"}}
    news = {"id": "00000000-0000-4000-8000-000000000046", "name": "News", "isInMenuBar": True,
            "target": {"kind": "url", "url": server.url + "/second", "openMode": "window"}}
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar(shortcuts=[mail, news]))
    wait_until(lambda: {"Mail", "News"} <= set(steps.tray_titles()), "the links' items in the tray")

    def drawn():
        icons = [icon[:2] for icon in steps.tray_icons(context.session) if not icon[2]]
        return len(icons) == 2 and icons
    icons = wait_until(drawn, "the links' icons drawn in the tray")
    root = A.app_root(app.process.pid)

    def active_is(name):
        return lambda: A.active_x_window_name() == name

    # The page's window, as the first icon or the second opens it.
    reader.heard_since_now()
    A.click_at(*icons[0])
    first = wait_until(lambda: (lambda n: n if n in ("Mail", "News") else None)(A.active_x_window_name()),
                       "a link's window to take the keyboard")
    if first == "Mail":
        icons.reverse()
        A.keys("Escape")
        wait_until(lambda: A.active_x_window_name() != "Mail", "Escape to close Mail's panel")
        reader.heard_since_now()
        A.click_at(*icons[0])
        wait_until(active_is("News"), "News's window to take the keyboard")
    reader.wait_to_hear("News")
    # Closed by Ctrl+W with the keyboard in the address: it only closes,
    # nothing is said deleted.
    reader.heard_since_now()
    A.keys("ctrl+l")
    reader.wait_to_hear("Address")
    closed_at = len(reader.log())
    A.keys("ctrl+w")
    wait_until(lambda: A.active_x_window_name() != "News", "Ctrl+W to close News's window")

    def panel(what):
        # A click on the tray icon just after a close is taken for the click
        # that closed it: the person's next click comes later.
        wait_until(lambda: not A.has_window(root, "Mail", visible_only=True), "Mail's panel to be put away")
        guard = time.monotonic() + 0.5
        wait_until(lambda: time.monotonic() > guard, "the moment after the panel closed", 2)
        reader.heard_since_now()
        A.click_at(*icons[1])
        wait_until(active_is("Mail"), "Mail's panel to take the keyboard " + what)
        reader.wait_to_hear("Mail frame")
        A.keys("Escape")
        wait_until(lambda: A.active_x_window_name() != "Mail", "Escape to close Mail's panel " + what)

    for showing in range(6):
        panel("(showing %d)" % (showing + 1))
        if showing == 0:
            mark, reader.mark = reader.mark, closed_at
            said = reader.spoken()
            reader.mark = mark
            assert not [line for line in said if "deleted" in line], "Ctrl+W in the address: %s" % said

    def open_manager(what):
        # Launched again, as the desktop's launcher does.
        reader.heard_since_now()
        subprocess.run([app.program], env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        manager = A.window(root, "Work")
        wait_until(lambda: A.is_active(manager), "the Manager to have the keyboard " + what)
        return manager

    manager = open_manager("the first time")
    first = wait_until(lambda: A.focused(manager), "the Manager's first focus")
    reader.wait_to_hear(first.name)
    for showing in range(2):
        panel("over the Manager (%d)" % (showing + 1))
        wait_until(lambda: A.is_active(manager), "the Manager to have the keyboard back")

    # Closed by Ctrl+W on a line of the bar's outline, and opened again: the
    # keyboard comes back to that line, the window's name is said, and each
    # Tab stop round to the line again is heard.
    steps.tab_to(manager, "list item", "Mail", inside=A.find(manager, None, "Shortcuts"))
    reader.wait_to_hear("Mail")
    for again in ("again", "once more"):
        A.keys("ctrl+w")
        wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "Ctrl+W to close the Manager")
        manager = open_manager(again)
        back = wait_until(lambda: A.focused(manager), "the Manager's focus " + again)
        assert A.matches(back, "list item", "Mail"), "the Manager opened %s on %s, not on Mail's line" % (
            again, steps.describe(back))
        reader.wait_to_hear("Work frame", "Mail")
        stops = []
        for _ in range(40):
            now = A.focused(manager)
            reader.heard_since_now()
            A.keys("Tab")
            wait_until(lambda: A.focused(manager) not in (None, now), "Tab to move on " + again)
            stop = A.focused(manager)
            assert stop.name, "a Tab stop without a name: %s" % steps.describe(stop)
            reader.wait_to_hear(stop.name)
            stops.append(stop.name)
            if A.matches(stop, "list item", "Mail"):
                break
        assert stops[-1] == "Mail", "Tab did not come round to Mail's line: %s" % stops

    # An assistant's review after a panel: the Manager closed, Mail's
    # panel shown and put away, then a proposal handed to the program.
    A.keys("ctrl+w")
    wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "Ctrl+W to close the Manager")
    panel("before the review")
    reader.heard_since_now()
    hand_a_proposal(app)
    review = A.window(root, "Review")
    A.find(review, "button", "Add 2")
    A.activate_window(A.x_window_for(review))
    reader.wait_to_hear(PROPOSAL_TITLE, "2 to add.")
    for _ in range(3):
        now = A.focused(review)
        reader.heard_since_now()
        A.keys("Tab")
        wait_until(lambda: A.focused(review) not in (None, now), "Tab to move on in the review")
        stop = A.focused(review)
        reader.wait_to_hear(stop.name)
    reader.heard_since_now()
    A.keys("Return")
    manager = A.window(root, "Work")
    added = wait_until(lambda: (lambda f: f if f is not None and f.name in ("Wiki", "Blog") else None)(
        A.focused(manager)), "the keyboard on a line added")
    reader.wait_to_hear(added.name, "2 added.")
    reader.heard_since_now()
    A.keys("Delete")
    reader.wait_to_hear("%s deleted." % added.name)


def controls_are_said_as_what_they_are(context):
    """An account's count read as its words alone, a setting explained as
    the keyboard comes to it, the hot-key recorder left by Tab and refusing
    a window's keys with a word, and a line that signs in with an account
    holding no toolkit type's name."""
    reader = listening(context)
    if reader is None:
        return
    trips = "9A1B2C3D-5E6F-4A70-8B91-A2B3C4D5E6F7"
    news = {"id": "00000000-0000-4000-8000-000000000047", "name": "News", "isInMenuBar": True,
            "target": {"kind": "url", "url": "https://news.example/", "sessionID": trips}}
    files = steps.one_bar(shortcuts=[news])
    files["sessions.json"] = {"sessions": [{"id": trips, "name": "Trips", "colour": 2}]}
    app = context.app(settings=steps.SEEN, files=files)
    root, manager = steps.open_manager(app)

    # Nothing in the window read by a toolkit type, shown or not: not the
    # account's badge on News's line, nor a page's texts yet to be written.
    A.find(A.find(manager, None, "Shortcuts"), "list item", "News")
    typed = [steps.describe(node) for node in A.walk(manager, only_visible=False) if is_type_name(node.name)]
    assert not typed, "the Manager holds %s" % typed

    # The account's count: its words, never "selected" with them.
    A.click(A.find(A.find_all(A.find(manager, None, "Sidebar"), "list item", "Trips")[-1], "label", "Trips"))
    steps.wait_for_focus(manager, "list item", "Trips")
    reader.heard_since_now()
    steps.tab_to(manager, "label", "1 shortcut")
    reader.wait_to_hear("1 shortcut", "Signed in with it")
    assert not [said for said in reader.spoken() if "1 shortcut" in said and "selected" in said], reader.spoken()

    steps.open_page(manager, "Settings")
    # The recorder: a window's keys are refused with the reason, and it
    # goes on listening; Tab leaves it as it leaves any control.
    field = steps.tab_to(manager, None, lambda name: name.startswith("Open the menu"))
    A.keys("Return")
    wait_until(lambda: "Press keys\u2026" in steps.labels_in(manager), "the recorder listening")
    reader.heard_since_now()
    A.keys("ctrl+w")
    reader.wait_to_hear("Ctrl+W closes windows. Press other keys.")
    assert A.has_window(root, manager.name, visible_only=True), "Ctrl+W closed the Manager while the recorder listened"
    reader.heard_since_now()
    A.keys("Tab")
    after = wait_until(lambda: (lambda f: f if f not in (None, field) else None)(A.focused(manager)),
                       "Tab to leave the recorder")
    reader.wait_to_hear(after.name)
    assert "Press keys\u2026" not in steps.labels_in(manager), "the recorder still listens after Tab"
    # Left by Escape, the refusal goes from its description too.
    steps.tab_to(manager, None, field.name, key="shift+Tab")
    A.keys("Return")
    wait_until(lambda: "Press keys\u2026" in steps.labels_in(manager), "the recorder listening again")
    reader.heard_since_now()
    A.keys("ctrl+w")
    reader.wait_to_hear("Ctrl+W closes windows.")
    A.keys("Escape")
    wait_until(lambda: "Press keys\u2026" not in steps.labels_in(manager), "Escape to stop the recorder")
    field = A.focused(manager)
    assert "closes windows" not in (field.description or ""), "after Escape the recorder is still explained by %r" % (
        field.description)
    settings = app.read_json(app.settings_path()) or {}
    assert "menuHotKey" not in settings, "a key was recorded: %s" % settings.get("menuHotKey")

    # A setting whose words come from the settings it explains: read with
    # it as the keyboard comes to it.
    picker = steps.tab_to(manager, "combo box", lambda name: name.startswith("Number keys: "))
    assert picker.description, "Number keys has no description"
    A.keys("shift+Tab")
    wait_until(lambda: A.focused(manager) not in (None, picker), "the focus to leave the picker")
    reader.heard_since_now()
    A.keys("Tab")
    reader.wait_to_hear(picker.name, picker.description[:30])


def texts_to_copy_are_read_as_their_words(context):
    """Texts a person may select to copy, read as their words as the
    keyboard comes to them, never with "selected" (GTK selects all of such
    a text as it takes the keyboard): a notice that takes it as it shows,
    and an app's and a file's value in their editors."""
    reader = listening(context)
    if reader is None:
        return
    # Assistants on, their socket's folder taken by a file: the Manager
    # says so in a notice.
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=context.session.root)
    with open(os.path.join(runtime, "vellquin"), "w") as f:
        f.write("not a folder\n")
    home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
    os.makedirs(os.path.join(home, "data", "applications"))
    with open(os.path.join(home, "data", "applications", "quill-notes.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Quill Notes\nExec=true\n")
    plan = os.path.join(home, "Plan.txt")
    with open(plan, "w") as f:
        f.write("Plan\n")
    notes = {"id": "00000000-0000-4000-8000-000000000048", "name": "Notes", "isInMenuBar": True,
             "target": {"kind": "app", "bundleID": "quill-notes"}}
    report = {"id": "00000000-0000-4000-8000-000000000049", "name": "Report", "isInMenuBar": True,
              "target": {"kind": "file", "bookmark": {"data": "", "displayPath": plan}}}
    reader.heard_since_now()
    app = context.app(home=home, settings=steps.ASSISTANTS_ON, files=steps.one_bar(shortcuts=[notes, report]),
                      extra_env={"XDG_RUNTIME_DIR": runtime})
    root, manager = steps.open_manager(app)
    outline = A.find(manager, None, "Shortcuts")

    def the_notice():
        # It takes the keyboard as it shows; left by Tab and read again.
        notice = wait_until(lambda: (lambda f: f if f is not None and (f.name or "").startswith("Assistants can")
                                     else None)(A.focused(manager)), "the notice to take the keyboard")
        A.keys("Tab")
        wait_until(lambda: A.focused(manager) not in (None, notice), "Tab to leave the notice")
        reader.heard_since_now()
        return steps.tab_to(manager, "label", notice.name, key="shift+Tab")

    def in_the_editor_of(line, value):
        # The value is named with its row's title after it.
        def reach():
            steps.tab_to(manager, "list item", None, inside=outline)
            steps.tab_to(manager, "list item", line, key="Down", inside=outline)
            A.keys("Return")
            A.find(manager, "button", "Done")
            reader.heard_since_now()
            return steps.tab_to(manager, "label", lambda name: value in name)
        return reach

    for what, reach in (("a notice", the_notice),
                        ("an app's value", in_the_editor_of("Notes", "Quill Notes")),
                        ("a file's value", in_the_editor_of("Report", "Plan.txt"))):
        text = reach()
        # Only a page has a name to take again.
        if what != "a notice":
            offered = [n for n in A.find_all(manager, "push button", "Clear Name") if A.is_visible(n)]
            assert not offered, "%s's editor offers to take the name from a page" % what
        words = text.name[:24]
        reader.wait_to_hear(words)
        said = [line for line in reader.spoken() if words in line]
        assert not [line for line in said if "selected" in line], "%s said %s" % (what, said)
        assert text.queryText().getNSelections() == 0, "%s has its words selected" % what
        if what != "a notice":
            A.keys("Escape")
            steps.wait_for_focus(manager, "list item", None, "the keyboard back on the line")


def apps_are_chosen_by_keys_and_the_outcome_heard(context):
    """The Add menu and a submenu of it heard as they open, then Add Apps
    walked with the arrows: an app the bar has refused with a word, another
    checked with Space and heard so, and Return adding it, heard in its
    editor, which has the keyboard."""
    reader = listening(context)
    if reader is None:
        return
    home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
    applications = os.path.join(home, "data", "applications")
    os.makedirs(applications)
    for entry, name in (("quill-notes", "Quill Notes"), ("quill-sketch", "Quill Sketch")):
        with open(os.path.join(applications, entry + ".desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=true\n" % name)
    notes = {"id": "00000000-0000-4000-8000-000000000045", "name": "Quill Notes", "isInMenuBar": True,
             "target": {"kind": "app", "bundleID": "quill-notes"}}
    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar(shortcuts=[notes]))
    root, manager = steps.open_manager(app)
    steps.tab_to(manager, "button", "Add")
    # The menu opens said as the menu and its first item, each once, and a
    # submenu as its first item: no page of either said as a panel.

    def heard_once(first):
        reader.wait_to_hear(first)
        said = reader.spoken()
        assert not [line for line in said if line.rstrip(". ").endswith("panel")], said
        assert len([line for line in said if first in line]) == 1, said
    reader.heard_since_now()
    A.keys("Return")
    steps.wait_for_focus(manager, "menu item", "A Link")
    heard_once("A Link")
    assert "Add menu" in reader.spoken(), reader.spoken()
    into = steps.tab_to(manager, "menu item", "Into an App", key="Down")
    reader.heard_since_now()
    A.keys("Return")
    wait_until(lambda: A.focused(manager) not in (None, into), "the submenu to take the keyboard")
    heard_once("Into an App")
    A.keys("Escape")
    steps.wait_for_focus(manager, "button", "Add", "the keyboard back on Add")
    A.keys("Return")
    steps.choose_in_menu(manager, "An App\u2026")
    apps = A.window(root, "Add Apps")
    A.activate_window(A.x_window_for(apps))
    steps.tab_to(apps, "check box", None)
    steps.tab_to(apps, "check box", "Quill Notes", key="Down")
    reader.heard_since_now()
    A.keys("space")
    reader.wait_to_hear("Quill Notes is already in Work.")
    reader.heard_since_now()
    steps.tab_to(apps, "check box", "Quill Sketch", key="Down")
    reader.wait_to_hear("Quill Sketch", "check box")
    reader.heard_since_now()
    A.keys("space")
    reader.wait_to_hear("checked")
    assert "not checked" not in " ".join(reader.spoken()), reader.spoken()
    reader.heard_since_now()
    A.keys("Return")
    steps.wait_for_focus(manager, "text", "Name", "the new app's editor to take the keyboard")
    reader.wait_to_hear("Quill Sketch added.", "Editing Quill Sketch.")
    library = os.path.join(app.support, "library.json")
    app.wait_for_file(library, lambda d: [s.get("name") for s in d.get("shortcuts", [])] == ["Quill Notes", "Quill Sketch"],
                      "the one app added")


def the_drop_panel_says_its_question_and_what_each_button_leaves_out(context):
    """Files handed to the running program, as a file manager's Open With
    does: the panel's question and its items heard once as it shows, each
    time, and each row's button heard with the item it leaves out."""
    reader = listening(context)
    if reader is None:
        return
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    root = A.app_root(app.process.pid)
    paths = []
    for name in ("Plan", "Notes", "Budget"):
        paths.append(os.path.join(app.home, name + ".txt"))
        with open(paths[-1], "w") as f:
            f.write(name + "\n")
    for _ in range(2):
        reader.heard_since_now()
        subprocess.run([app.program] + paths, env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        panel = A.window(root, "Add 3 shortcuts")
        wait_until(lambda: A.is_active(panel), "the drop panel to take the keyboard")
        question = "Add 3 shortcuts: Plan, Notes, Budget. To Work."
        reader.wait_to_hear("Add 3 shortcuts frame", question)
        # Said once: by the next stop heard, all of the showing has been.
        steps.tab_to(panel, "button", "Leave out Budget", key="shift+Tab")
        reader.wait_to_hear("Leave out Budget")
        steps.tab_to(panel, "button", "Cancel")
        wait_until(lambda: len([line for line in reader.spoken() if line.startswith("Cancel")]) >= 2,
                   "Cancel heard again")
        # A button's explanation too, said once as the keyboard first
        # comes to it (GTK told it again as changed).
        said = reader.spoken()
        assert len([line for line in said if question in line]) == 1, said
        assert len([line for line in said if line.startswith("Leave this one out")]) == 1, said
        A.keys("Return")
        wait_until(lambda: not A.has_window(root, "Add 3 shortcuts", visible_only=True), "the drop panel to close")


def a_fresh_homes_first_page_says_it_waits_for_its_blocking_rules(context):
    """A fresh home's first page, opened as the program compiles its
    blocking rules: the panel's showing says the page waits, once, with
    where the keyboard is; once the page has loaded, the page is heard
    without it."""
    reader = listening(context)
    if reader is None:
        return
    server, mail, home, _ = steps.a_page_in_a_home_of_its_own(context, 50, name="Mail")
    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar(shortcuts=[mail]))
    wait_until(lambda: "Mail" in steps.tray_titles(), "the shortcut's item in the tray")
    A.app_root(app.process.pid)
    reader.heard_since_now()
    A.click_at(*steps.shortcut_icon_in_tray(context.session))
    wait_until(lambda: A.active_x_window_name() == "Mail", "Mail's panel to take the keyboard")
    waiting = "Preparing content blocking\u2026"
    reader.wait_to_hear("Mail frame", "Page", waiting)
    # Said once: by the address heard, all of the showing has been.
    A.keys("F6")
    reader.wait_to_hear("Address")
    said = reader.spoken()
    assert len([line for line in said if waiting in line]) == 1, said
    assert OWN_PICTURE not in server.requests, "the page loaded before the rules: %s" % server.requests
    # A compile under load takes half a minute, and more.
    wait_until(lambda: OWN_PICTURE in server.requests, "the page loaded once the rules were compiled", 120)
    window = A.window(A.app_root(app.process.pid), "Mail")
    A.find(window, None, "Magenta")
    reader.heard_since_now()
    A.keys("F6")
    reader.wait_to_hear("Magenta", "F6 moves to the toolbar")
    assert waiting not in " ".join(reader.spoken()), reader.spoken()


def a_longer_use_is_heard_with_no_window_activated_from_outside(context):
    """A person's longer use at a person's pace, no window ever activated by
    a tool: the Manager left on a line and opened again from the tray's
    menu, every stop after it heard; a link's panel shown and put away by
    Escape a moment later, an assistant's proposal just after, its review
    heard; Add \u25b8 An App\u2026 by keys heard as it opens. The reader once
    dropped the lines (its view of them gone stale), then kept the closed
    panel for the active window and heard neither the review nor Add Apps."""
    reader = listening(context)
    if reader is None:
        return
    server = LoopbackServer()
    context.cleanups.append(server.close)
    home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
    applications = os.path.join(home, "data", "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "quill-sketch.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Quill Sketch\nExec=true\n")
    mail = {"id": "00000000-0000-4000-8000-000000000051", "name": "Mail", "isInMenuBar": True,
            "target": {"kind": "url", "url": server.url + "/", "openMode": "popover"}}
    notes = {"id": "00000000-0000-4000-8000-000000000052", "name": "Notes", "isInMenuBar": False,
             "target": {"kind": "url", "url": "https://notes.example/"}}
    app = context.app(home=home, settings=steps.ASSISTANTS_ON, files=steps.one_bar(shortcuts=[mail, notes]))
    wait_until(lambda: "Mail" in steps.tray_titles(), "Mail's item in the tray")

    def drawn():
        icons = steps.tray_icons(context.session)
        return len(icons) == 2 and icons
    icons = wait_until(drawn, "the app's icon and Mail's drawn in the tray")
    own = next(icon[:2] for icon in icons if icon[2])
    mail_icon = next(icon[:2] for icon in icons if not icon[2])
    # Listed by the registry before the first click (the panel's showing
    # from a sender the reader did not know went unheard).
    root = A.app_root(app.process.pid)

    def a_moment(seconds):
        until = time.monotonic() + seconds
        wait_until(lambda: time.monotonic() > until, "a person's moment", seconds + 5)

    def heard_at_each_stop(window, count, what):
        for _ in range(count):
            now = A.focused(window)
            reader.heard_since_now()
            A.keys("Tab")
            wait_until(lambda: A.focused(window) not in (None, now), "Tab to move on " + what)
            stop = A.focused(window)
            assert stop.name, "a Tab stop without a name: %s" % steps.describe(stop)
            reader.wait_to_hear(stop.name)

    # The Manager as a launcher opens it, left on Notes's line and closed.
    subprocess.run([app.program], env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    manager = A.window(root, "Work")
    wait_until(lambda: A.is_active(manager), "the Manager to have the keyboard")
    outline = A.find(manager, None, "Shortcuts")
    steps.tab_to(manager, "list item", None, inside=outline)
    steps.tab_to(manager, "list item", "Notes", key="Down", inside=outline)
    reader.wait_to_hear("Notes")
    A.keys("ctrl+w")
    wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "Ctrl+W to close the Manager")

    # Opened again from the tray's menu, by keys once it shows: the
    # window's name and the line are said, then every stop after it.
    for again in ("from the tray's menu", "from the tray's menu once more"):
        # The tray host draws the menu: walked by keys, each row heard.
        A.click_at(*own)
        reader.heard_since_now()
        A.keys("Down")
        reader.wait_to_hear("Work")
        reader.heard_since_now()
        A.keys("Right")
        wait_until(lambda: reader.spoken(), "the bar's submenu heard")
        # Its last row, by End: a walk row by row read each row's words as
        # they came, and a late one from the row before led Return astray.
        reader.heard_since_now()
        A.keys("End")
        reader.wait_to_hear("Edit Work Bar")
        reader.heard_since_now()
        A.keys("Return")
        manager = A.window(root, "Work")
        wait_until(lambda: A.is_active(manager), "the Manager to have the keyboard " + again)
        back = wait_until(lambda: A.focused(manager), "the Manager's focus " + again)
        assert A.matches(back, "list item", "Notes"), "the Manager opened %s on %s" % (again, steps.describe(back))
        reader.wait_to_hear("Work frame", "Notes")
        heard_at_each_stop(manager, 4, again)
        outline = A.find(manager, None, "Shortcuts")
        steps.tab_to(manager, "list item", None, inside=outline)
        steps.tab_to(manager, "list item", "Notes", key="Down", inside=outline)
        A.keys("ctrl+w")
        wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "Ctrl+W to close the Manager")

    # Mail's panel from the tray, put away by Escape two seconds later, and
    # an assistant's proposal within the second after: its review heard as
    # the window manager gives it the keyboard.
    a_moment(0.5)
    reader.heard_since_now()
    A.click_at(*mail_icon)
    wait_until(lambda: A.active_x_window_name() == "Mail", "Mail's panel to take the keyboard")
    reader.wait_to_hear("Mail frame")
    a_moment(2)
    A.keys("Escape")
    wait_until(lambda: A.active_x_window_name() != "Mail", "Escape to put Mail's panel away")
    reader.heard_since_now()
    assistant = mcp.Assistant(context.mcp, app.env)
    context.cleanups.append(assistant.close)
    call = assistant.call_tool("add_shortcuts", {"shortcuts": [
        {"name": n, "target": {"kind": "url", "url": "https://%s.example/" % n.lower()}} for n in ("Wiki", "Blog")]})
    review = A.window(root, "Review")
    A.find(review, "button", "Add 2")
    reader.wait_to_hear("Review", "2 to add.")
    heard_at_each_stop(review, 3, "in the review")
    reader.heard_since_now()
    steps.tab_to(review, "button", "Add 2")
    A.keys("Return")
    assistant.answer(call)
    manager = A.window(root, "Work")
    added = wait_until(lambda: (lambda f: f if f is not None and f.name in ("Wiki", "Blog") else None)(
        A.focused(manager)), "the keyboard on a line added")
    reader.wait_to_hear(added.name, "2 added.")

    # Add \u25b8 An App\u2026 by keys: heard as it opens, at the app that has
    # the keyboard.
    steps.tab_to(manager, "button", "Add")
    A.keys("Return")
    steps.wait_for_focus(manager, "menu item", "A Link")
    reader.heard_since_now()
    steps.choose_in_menu(manager, "An App\u2026")
    apps = A.window(root, "Add Apps")
    first = wait_until(lambda: (lambda f: f if f is not None and A.role_name(f) == "check box" else None)(
        A.focused(apps)), "Add Apps to take the keyboard at an app")
    # The app that has the keyboard is said. Its window's name is not
    # asserted: Orca 43 still passes over it at times, taking the window's
    # activation before its state says active.
    reader.wait_to_hear(first.name, "check box")
    A.keys("Escape")
    wait_until(lambda: not A.has_window(root, "Add Apps", visible_only=True), "Escape to close Add Apps")


if __name__ == "__main__":
    run([the_introduction_is_heard_as_it_appears_and_at_each_step,
         the_manager_a_settings_page_an_alert_and_a_review_are_heard,
         links_panels_are_heard_each_time_stay_under_a_reading_key_and_are_left_by_keys,
         a_days_use_is_heard_from_start_to_end,
         a_longer_use_is_heard_with_no_window_activated_from_outside,
         controls_are_said_as_what_they_are,
         texts_to_copy_are_read_as_their_words,
         apps_are_chosen_by_keys_and_the_outcome_heard,
         the_drop_panel_says_its_question_and_what_each_button_leaves_out,
         a_fresh_homes_first_page_says_it_waits_for_its_blocking_rules], panel=True)
