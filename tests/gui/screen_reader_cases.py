"""What a person who cannot see the screen hears: each window and page a
person reaches checked for what a screen reader relies on (listening.py).
orca_cases.py walks the same way with Debian's own screen reader."""

import json
import os
import subprocess
import tempfile

import atspi as A
import listening
import steps
from harness import run
from session import DEFAULT_TIMEOUT, wait_until

BAD_HEADING = "“Broken.vellquin” could not be read."
PROPOSAL_TITLE = "Tools for work"
REVIEW_CHECK_TOOLTIP = "Unchecked, it is left out when you apply"


def hand_a_bad_document(app):
    """A malformed document handed to the running program, as the file
    manager's Open With does."""
    path = os.path.join(app.home, "Broken.vellquin")
    with open(path, "w") as f:
        f.write("{ this is not a document")
    subprocess.run([app.program, path], env=app.env, timeout=DEFAULT_TIMEOUT, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def hand_a_proposal(app):
    """A document adding Wiki and Blog to the showing bar, handed to the
    running program; its review is titled PROPOSAL_TITLE."""
    path = os.path.join(app.home, "tools.vellquin")
    links = [{"name": n, "target": {"kind": "url", "url": "https://%s.example/" % n.lower()}} for n in ("Wiki", "Blog")]
    with open(path, "w") as f:
        json.dump({"formatVersion": 1, "title": PROPOSAL_TITLE, "source": "A colleague",
                   "bars": [{"destination": {"kind": "active"}, "shortcuts": links}]}, f)
    subprocess.run([app.program, path], env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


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
                   "the toggle's state to follow")
    except Exception:
        faults.append("the outline's toggle does not say it turned %s" % ("off" if was else "on"))

    for page, must_reach in (("Settings", ["Launch at login", "Show Again"]),
                             ("Advanced", ["Let an assistant connect", "Add Folder…"]),
                             ("About", ["vellquin.tessaloven.com", "Send Feedback"])):
        settings_page(manager, page)
        A.find(manager, None, must_reach[0])
        steps.tab_to(manager, None, must_reach[0])
        faults += listening.heard_faults(manager, "Settings › " + page, must_reach=must_reach)
        for picker in [node for node in A.walk(manager) if listening.is_picker(node)]:
            faults += listening.popup_faults(manager, picker, "Settings › %s › %s" % (page, picker.name))

    # An account's page, a new one.
    A.click(A.find(A.find(manager, None, "Sidebar"), "push button", "Add New Session"))
    A.find(manager, "button", "Delete Session")
    faults += listening.heard_faults(manager, "an account's page")
    # The texts under the controls are said with the control that takes the
    # keyboard: the mark's with each swatch, the warning with Clear Data.
    faults += listening.described_faults(A.find(manager, "choice", "Blue"), ["The circle beside this account"],
                                         "the account's Blue mark")
    faults += listening.described_faults(A.find(manager, "button", "Clear Data"), ["Everything the sites left here"],
                                         "the account's Clear Data")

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


def the_editor_and_its_pickers_read_well(context):
    """A link's editor and a group's, every picker and menu opened, the
    icon picker's grids, and the list of apps to add."""
    faults = []
    mail = {"id": "00000000-0000-4000-8000-000000000041", "name": "Mail", "isInMenuBar": True,
            "target": {"kind": "url", "url": "https://mail.example/"}}
    notes = {"id": "00000000-0000-4000-8000-000000000042", "name": "Notes", "isInMenuBar": True,
             "target": {"kind": "group", "members": []}}
    # An app to list, there before the program looks for apps at its start.
    home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
    os.makedirs(os.path.join(home, "data", "applications"))
    with open(os.path.join(home, "data", "applications", "quill-notes.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Quill Notes\nExec=true\n")
    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar(shortcuts=[mail, notes]))
    root, manager = steps.open_manager(app)
    outline = A.find(manager, None, "Shortcuts")
    for name in ("Mail", "Notes"):
        steps.tab_to(manager, "list item", None, inside=outline)
        steps.tab_to(manager, "list item", name, key="Down", inside=outline)
        A.keys("Return")
        A.find(manager, "button", "Done")
        steps.tab_to(manager, "text", "Name")
        what = "the editor of %s" % name
        faults += listening.heard_faults(manager, what)
        for picker in [node for node in A.walk(manager) if listening.is_picker(node)]:
            faults += listening.popup_faults(manager, picker, "%s › %s" % (what, picker.name))
        A.click(A.find(manager, "button", lambda name: name.startswith("Icon: ")))
        # The tabs whose pages hold a grid of choices.
        for tab in ("Symbol", "Emoji"):
            A.click(A.find(manager, "radio button", tab))
            try:
                wait_until(lambda: len(A.find_all(manager, None, tab)) >= 2, "the %s page" % tab)
            except Exception:
                faults.append("%s › Icon: no page reads as %r once its tab is pressed" % (what, tab))
            faults += listening.tree_faults(manager, "%s › Icon › %s" % (what, tab))
            faults += listening.choice_faults(manager, "%s › Icon › %s" % (what, tab))
        A.keys("Escape")
        A.gone(lambda: A.find_all(manager, "radio button", "Symbol"), "the icon picker to close")
        A.click(A.find(manager, "button", "Done"))
        A.gone(lambda: A.find_all(manager, "button", "Done"), "the drawer to close")

    steps.tab_to(manager, "button", "Add")
    A.keys("Return")
    steps.choose_in_menu(manager, "An App…")
    apps = A.window(root, "Add Apps")
    A.activate_window(A.x_window_for(apps))
    wait_until(lambda: A.is_active(apps), "the list of apps to have the keyboard")
    faults += listening.heard_faults(apps, "the list of apps to add")
    A.keys("Escape")
    assert not faults, "\n".join(faults)


def the_review_says_its_heading_and_summary_where_the_focus_lands(context):
    faults = []
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    hand_a_proposal(app)
    root = A.app_root(app.process.pid)
    review = A.window(root, "Review")
    A.find(review, "button", "Add 2")
    A.activate_window(A.x_window_for(review))
    wait_until(lambda: A.is_active(review), "the review to have the keyboard")
    # The page opens with the focus on its first line, which says the page's
    # heading and summary.
    first = wait_until(lambda: A.focused(review), "the focus on the review's first line")
    # GTK 4.8 tells a screen reader neither a list's row count nor a row's
    # place (it counts the rows it has made): the list's name says the
    # whole size and each line its place in it.
    lines = A.find(review, "list", lambda n: n.startswith("Tools for work, "))
    total = lines.name.split(", ")[-1].split(" ")[0]
    words = ["Tools for work", "From a colleague", "2 to add.", "1 of %s" % total]
    faults += listening.described_faults(first, words, "the review's first stop")
    # Its Tab order is the Manager's (a list entered again lands on the line
    # it left), walked in the Manager's own cases.
    faults += listening.heard_faults(review, "the review")
    # The summary follows what is left out.
    first_stop = listening.stop_of(first)
    A.click(A.find(review, "check box", "Wiki"))
    A.find(review, "button", "Add 1")
    again = next(node for node in A.walk(review) if listening.stop_of(node) == first_stop)
    faults += listening.described_faults(again, ["1 to add, 1 left out."], "the review's first stop, Wiki left out")
    # The pointer rests on a line's check box: its tooltip shows, and the
    # review keys read it with the window while it does. GTK hides a tooltip
    # still shown for another control (the one clicked) at the first motion
    # over this one and starts this one's at the next, as a person's hand
    # makes it: two motions.
    check = A.find(review, "check box", "Blog")
    x, y = A.screen_center(check)
    A.move_pointer(x, y)
    A.move_pointer(x + 1, y + 1)
    wait_until(lambda: A.find_all(review, "label", REVIEW_CHECK_TOOLTIP), "the check box's tooltip")
    faults += listening.tree_faults(review, "the review with a tooltip shown")
    A.keys("Escape")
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
    run([every_window_and_page_a_person_reaches_reads_well, the_editor_and_its_pickers_read_well,
         the_review_says_its_heading_and_summary_where_the_focus_lands, the_introduction_reads_well], panel=True)
