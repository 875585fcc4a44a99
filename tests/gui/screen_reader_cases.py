"""What a person who cannot see the screen hears: each window and page a
person reaches checked for what a screen reader relies on (listening.py).
orca_cases.py walks the same way with Debian's own screen reader."""

import os
import subprocess

import atspi as A
import listening
import steps
from harness import run
from session import DEFAULT_TIMEOUT, wait_until

BAD_HEADING = "“Broken.vellquin” could not be read."


def hand_a_bad_document(app):
    """A malformed document handed to the running program, as the file
    manager's Open With does."""
    path = os.path.join(app.home, "Broken.vellquin")
    with open(path, "w") as f:
        f.write("{ this is not a document")
    subprocess.run([app.program, path], env=app.env, timeout=DEFAULT_TIMEOUT, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def the_alert(root):
    """The alert once it shows, and a finder of it while it does."""
    return steps.question_window(root, BAD_HEADING)


def settings_page(manager, name):
    steps.open_page(manager, name)
    return manager


def every_window_and_page_a_person_reaches_reads_well(context):
    faults = []
    mail = {"id": "00000000-0000-4000-8000-000000000041", "name": "Mail", "isInMenuBar": False,
            "target": {"kind": "url", "url": "https://mail.example/"}}
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar(shortcuts=[mail]))
    # Past the introduction the program makes no window, and is not in the
    # tree, until the Manager opens.
    root, manager = steps.open_manager(app)
    faults += listening.heard_faults(manager, "the Manager on a bar")
    toggle = A.find(manager, None, "Show Mail in the panel")
    faults += listening.toggle_faults(toggle, "the outline's “Show Mail in the panel”")
    was = A.is_checked(toggle)
    A.click(toggle)
    try:
        wait_until(lambda: A.is_checked(A.find(manager, None, "Show Mail in the panel")) != was,
                   "the toggle's state to follow", 5)
    except Exception:
        faults.append("the outline's toggle does not say it turned %s" % ("off" if was else "on"))

    for page, must_reach in (("Settings", ["Launch at login", "Show Again"]),
                             ("Advanced", ["Let an assistant connect", "Add Folder…"]),
                             ("About", ["vellquin.tessaloven.com", "Send Feedback"])):
        settings_page(manager, page)
        A.find(manager, None, must_reach[0])
        steps.tab_to(manager, None, must_reach[0])
        faults += listening.heard_faults(manager, "Settings › " + page, must_reach=must_reach)

    # A document that cannot be read: its alert over the Manager.
    hand_a_bad_document(app)
    alert, showing = the_alert(root)
    wait_until(lambda: A.is_active(alert), "the alert to have the keyboard")
    faults += listening.heard_faults(alert, "the document's alert", must_reach=["OK"])
    faults += listening.described_faults(alert, [BAD_HEADING], "the document's alert")
    ok = A.find(alert, "button", "OK")
    faults += listening.described_faults(ok, [BAD_HEADING], "the alert's OK")
    A.keys("Return")
    wait_until(lambda: not showing(), "the alert to close")

    assert not faults, "\n".join(faults)


def the_introduction_reads_well(context):
    faults = []
    app = context.app(files=steps.one_bar())  # a first launch
    root = A.app_root(app.process.pid)
    intro = A.window(root, "Vellquin")
    A.activate_window(A.x_window_for(intro))
    wait_until(lambda: A.is_active(intro), "the introduction to have the keyboard")
    faults += listening.heard_faults(intro, "the introduction's first step", must_reach=["Continue", "Skip"])
    faults += listening.described_faults(A.find(intro, "button", "Continue"), ["You are in the panel now"],
                                         "the introduction's Continue")
    A.keys("Return")
    wait_until(lambda: A.find_all(intro, "label", "What can go in it"), "the second step")
    kinds = A.find(intro, "button", "A website")
    faults += listening.heard_faults(intro, "the introduction's kinds", must_reach=["A website", "A group"])
    faults += listening.described_faults(A.find(intro, "button", "Continue"), ["What can go in it"],
                                         "the introduction's Continue on the kinds")
    assert kinds is not None
    assert not faults, "\n".join(faults)


if __name__ == "__main__":
    run([every_window_and_page_a_person_reaches_reads_well, the_introduction_reads_well], panel=True)
