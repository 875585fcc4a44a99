"""The first-run introduction walked to its end as a new person walks it,
adding through each of its kinds on the way."""

import os

import atspi as A
import steps
from harness import run
from manager_cases import choose_in_gtk_chooser
from session import wait_until


def walk_the_introduction_to_its_end(context):
    app = context.app()  # a fresh home: the first launch
    plan = os.path.join(app.home, "Plan.txt")
    with open(plan, "w") as f:
        f.write("plan\n")
    root = A.app_root(app.process.pid)
    intro = A.window(root, "Vellquin")
    A.find(intro, "button", "Skip")
    A.click(A.find(intro, "button", "Continue"))

    # A website: a blank link on the bar, its editor open in the Manager.
    A.click(A.find(intro, "button", "A website"))
    manager = A.window(root, "Work")
    address = A.find(manager, "text", "Address")
    # The introduction stays above the Manager and covers the fields' ends.
    A.click(address, near_start=True)
    A.type_text("https://example.net/")
    A.click(A.find(manager, "text", "Name"), near_start=True)
    A.keys("ctrl+a")
    A.type_text("Example")
    A.click(A.find(manager, "button", "Done"))
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: any(s.get("name") == "Example" and s["target"].get("url") == "https://example.net/"
                                    for s in d.get("shortcuts", [])), "the website")

    # A file, through GTK's chooser.
    A.activate_window(A.x_window_for(intro))
    A.click(A.find(intro, "button", "A file or a folder"))
    choose_in_gtk_chooser(root, "Add Files", "~/Plan.txt")
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: any(s["target"].get("bookmark", {}).get("displayPath") == plan
                                    for s in d.get("shortcuts", [])), "the file")

    # A group, which says it is empty.
    A.activate_window(A.x_window_for(intro))
    A.click(A.find(intro, "button", "A group"))
    A.find(intro, "label", lambda name: name.startswith("Your group is empty"))
    # The starter bar's own group has members; the new one has none. (The
    # starter bar itself may still be on its way to the disk.)
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: any(s["target"].get("kind") == "group" and not s["target"].get("members")
                                    for s in d.get("shortcuts", [])), "the empty group")

    # Into an app: the app, then one of its screens.
    count = len(steps.shortcuts_in(app))
    A.click(A.find(intro, "button", "Into an app"))
    A.click(A.find(intro, "button", "Zoom"))
    A.find(intro, "label", "Zoom")
    screens = [b for b in A.find_all(intro, "button")
               if b.name not in ("Skip", "Back", "Continue", "Zoom", "") and not b.name.startswith("gtkmm")
               and b.name not in ("A website", "An app", "A file or a folder", "A group", "Into an app")]
    assert screens, A.dump(intro)
    A.activate_window(A.x_window_for(intro))
    A.click(screens[0])
    wait_until(lambda: len(steps.shortcuts_in(app)) == count + 1, "the app's screen on the bar")

    # On to the keys and the finish, which counts what the bar holds.
    A.activate_window(A.x_window_for(intro))
    while not A.find_all(intro, "button", "Manage Shortcuts"):
        step = A.find(intro, "button", lambda name: name in ("Continue", "Done"))
        title = [l.name for l in A.find_all(intro, "label")][0]
        A.click(step)
        wait_until(lambda: [l.name for l in A.find_all(intro, "label")][0] != title, "the next step")
    total = len(steps.shortcuts_in(app))
    A.find(intro, "label", lambda name: name.startswith("%d shortcuts in this bar" % total))
    A.click(A.find(intro, "button", "Close"))
    wait_until(lambda: not A.has_window(root, "Vellquin", visible_only=True), "the introduction to close")
    app.wait_for_file(app.settings_path(), lambda d: d.get("welcomeShown") == {"bool": True}, "the introduction seen")


if __name__ == "__main__":
    run([walk_the_introduction_to_its_end], panel=True)
