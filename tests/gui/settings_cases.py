"""Every Settings control changed with the pointer and the keyboard, and
each one as it was left after the program starts again."""

import os


import atspi as A
import steps
from harness import run
from session import wait_until

SWITCHES = {  # the switch's row title: where it is left
    "Launch at login": True,
    "Scroll to switch bars": False,
    "Block ads and trackers": False,
    "Ask where to save downloads": False,
}
PICKERS = {"Number keys": "Shift+Ctrl", "Links that open a new window": "In a new window"}
HOT_KEYS = {"Open the menu": ("ctrl+alt+m", "Ctrl+Alt+M"), "Open this bar's shortcuts": ("ctrl+alt+b", "Ctrl+Alt+B")}
STORED = {
    "appearance": {"string": "dark"},
    "wheelSwitchesBars": {"bool": False},
    "blocksAds": {"bool": False},
    "asksWhereToSaveDownloads": {"bool": False},
    "shortcutKeys": {"string": "shiftControl"},
    "newWindowLinks": {"string": "newWindow"},
    "assistantsEnabled": {"bool": True},
    "assistantWritesEnabled": {"bool": False},
}


def switch(manager, title):
    return A.find(manager, "check box", title)


def set_switch(manager, title, on):
    control = switch(manager, title)
    if A.is_checked(control) != on:
        A.click(control)
        wait_until(lambda: A.is_checked(control) == on, "%r %s" % (title, "on" if on else "off"))


def control(manager, title):
    """The control a row's title names (not the title's own label)."""
    def named(name):  # a picker may be read with its choice: "Number keys: Ctrl+Super"
        return name == title or name.startswith(title + ": ")
    return A.wait_until(lambda: next((n for n in A.find_all(manager, None, named)
                                      if not A.matches(n, "label", None)), None), "the control %r" % title)


def row(manager, title):
    """The row a setting's title heads, found as a person reads the page."""
    node = A.find(manager, "label", title)
    while node is not None and not A.matches(node, "list item", None):
        node = node.parent
    assert node is not None, "no row for %r" % title
    return node


def picker(manager, title):
    named = control(manager, title)
    return named if A.matches(named, "combo box", None) else A.find(named, "combo box")


def recorder(manager, title):
    return A.find(row(manager, title), "button")  # the keys' button, before the one that clears them


class Pointer:
    """Settings changed as a person with a mouse does: pages picked in the
    sidebar, controls clicked."""

    def page(self, manager, name):
        steps.open_page(manager, name)

    def switch(self, manager, title, on):
        set_switch(manager, title, on)

    def theme(self, manager, name):
        choice = A.find(row(manager, "Theme"), "choice", name)
        A.click(choice)
        return choice

    def pick(self, manager, title, label):
        steps.choose_in_dropdown(manager, picker(manager, title), label)

    def record(self, manager, title, keys):
        A.click(recorder(manager, title))
        A.keys(keys)


class Keyboard:
    """Settings changed with the keyboard alone: the sidebar walked with the
    arrows, each control reached with Tab and changed with Space, the
    arrows or Return."""

    def page(self, manager, name):
        steps.tab_to(manager, "list item", lambda n: n == "Settings" or n.startswith("Work"))
        steps.tab_to(manager, "list item", name, key="Up" if name == "Settings" else "Down")

    def switch(self, manager, title, on):
        control = steps.tab_to(manager, "check box", title)
        if A.is_checked(control) != on:
            A.keys("space")
            wait_until(lambda: A.is_checked(control) == on, "%r %s" % (title, "on" if on else "off"))

    def theme(self, manager, name):
        choice = steps.tab_to(manager, "choice", name, inside=row(manager, "Theme"))
        A.keys("space")
        return choice

    def pick(self, manager, title, label):
        steps.tab_to(manager, "combo box", None, inside=picker(manager, title))
        steps.choose_in_dropdown(manager, picker(manager, title), label, open_with_keys=True)

    def record(self, manager, title, keys):
        steps.tab_to(manager, "button", None, inside=recorder(manager, title))
        A.keys("Return")
        wait_until(lambda: "Press keys…" in steps.labels_in(row(manager, title)), "the recorder listening")
        A.keys(keys)


def every_setting_changed_and_kept_after_a_restart(context, way):
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    _, manager = steps.open_manager(app)

    # In the page's order, so that the keyboard goes forward through it.
    way.page(manager, "Settings")
    way.switch(manager, "Launch at login", SWITCHES["Launch at login"])
    dark = way.theme(manager, "Dark")
    wait_until(lambda: A.is_checked(dark), "the Dark theme chosen")
    for title, (keys, shown) in HOT_KEYS.items():
        way.record(manager, title, keys)
        wait_until(lambda: shown in steps.labels_in(row(manager, title)), "%r recorded" % shown)
    way.pick(manager, "Number keys", PICKERS["Number keys"])
    for title in ("Scroll to switch bars", "Block ads and trackers"):
        way.switch(manager, title, SWITCHES[title])
    way.pick(manager, "Links that open a new window", PICKERS["Links that open a new window"])
    way.switch(manager, "Ask where to save downloads", SWITCHES["Ask where to save downloads"])

    way.page(manager, "Advanced")
    way.switch(manager, "Let an assistant connect", True)
    way.switch(manager, "Let it propose changes and act", False)

    def all_stored(document):
        return all(document.get(key) == value for key, value in STORED.items()) \
            and "menuHotKey" in document and "activeBarHotKey" in document
    stored = app.wait_for_file(app.settings_path(), all_stored, "every setting")
    autostart = os.path.join(app.config, "autostart")
    wait_until(lambda: os.path.isdir(autostart) and os.listdir(autostart), "the autostart entry")

    app.restart()
    _, manager = steps.open_manager(app)
    steps.open_page(manager, "Settings")
    for title, on in SWITCHES.items():
        assert A.is_checked(switch(manager, title)) == on, title
    for title, label in PICKERS.items():
        assert steps.picker_reads(picker(manager, title), label), (title, picker(manager, title).name)
    for title, (_, shown) in HOT_KEYS.items():
        assert shown in steps.labels_in(row(manager, title)), title
    dark = A.find(row(manager, "Theme"), "choice", "Dark")
    assert A.is_checked(dark), "the Dark theme is not shown chosen"
    # How Vellquin is updated, in words, and no switch that would do nothing:
    # the program the cases run is a build from source, in its build tree,
    # which no package updates.
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    A.find(manager, "label", "This copy of Vellquin was built from its source in %s, so no package updates it: to "
                             "update it, bring that folder up to date (with git pull, in a clone) and build it again "
                             "with ./run." % source)
    assert not A.find_all(manager, "label", "Check for updates automatically")
    steps.open_page(manager, "Advanced")
    assert A.is_checked(switch(manager, "Let an assistant connect"))
    assert not A.is_checked(switch(manager, "Let it propose changes and act"))
    again = app.read_json(app.settings_path())
    assert all(again.get(key) == value for key, value in stored.items()), again


def every_setting_changed_with_the_pointer_and_kept_after_a_restart(context):
    every_setting_changed_and_kept_after_a_restart(context, Pointer())


def every_setting_changed_with_the_keyboard_and_kept_after_a_restart(context):
    every_setting_changed_and_kept_after_a_restart(context, Keyboard())


def a_setting_a_read_only_folder_refuses_names_that_folder_with_try_again(context):
    """The settings folder made read-only under the running program: a
    setting changed is told at once as not saved, naming the settings
    folder (not the support folder), with Try Again; a quit asks first in
    the same words; once the folder can be written, Try Again writes it."""
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    root, manager = steps.open_manager(app)
    folder = os.path.dirname(app.settings_path())
    if not steps.read_only(context, folder):
        print("   skipped: this user cannot mount")
        return
    steps.open_page(manager, "Settings")
    set_switch(manager, "Scroll to switch bars", False)
    said = "The file \u201csettings.json\u201d couldn\u2019t be saved"
    notice = wait_until(lambda: next(iter(A.find_all(manager, "label", lambda n: n.startswith(said))), None),
                        "the notice")
    wanted = "make sure the folder %s and the files in it can be written" % folder
    assert wanted in notice.name and app.support not in notice.name, notice.name
    A.find(manager, "button", "Try Again")

    A.activate_window(A.x_window_for(manager))
    A.keys("ctrl+q")
    question, showing = steps.question_window(root, "Quit Without Saving?")
    texts = [text for text in steps.labels_in(question) if text.startswith(said)]
    assert texts and wanted in texts[0] and app.support not in texts[0], steps.labels_in(question)
    A.activate_window(A.x_window_for(question))
    A.keys("Escape")
    wait_until(lambda: not showing(), "the question answered")
    assert app.process.poll() is None, "quit with the setting unwritten"

    # Writable again: Try Again writes it (or the store's own retry does,
    # and the button is gone before the click), and the notice goes.
    steps.unmount(folder)
    steps.press_try_again(manager)
    app.wait_for_file(app.settings_path(), lambda d: d.get("wheelSwitchesBars") == {"bool": False},
                      "the setting written")
    wait_until(lambda: not A.find_all(manager, "button", "Try Again"), "the notice gone")


if __name__ == "__main__":
    run([every_setting_changed_with_the_pointer_and_kept_after_a_restart,
         every_setting_changed_with_the_keyboard_and_kept_after_a_restart,
         a_setting_a_read_only_folder_refuses_names_that_folder_with_try_again])
