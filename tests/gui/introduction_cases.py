"""The first-run introduction walked to its end as a new person walks it,
adding through each of its kinds on the way, with the pointer and with the
keyboard alone."""

import os

import atspi as A
import steps
from harness import run
from manager_cases import answer_files_or_a_folder, choose_in_gtk_chooser
from session import Failure, wait_until


KINDS = ("Skip", "Back", "Continue", "Zoom", "", "A website", "An app", "A file or a folder", "A group",
         "Into an app")


class Pointer:
    def press(self, window, name):
        A.click(A.find(window, "button", name))

    def field(self, window, name):
        A.click(A.find(window, "text", name))

    def next(self, intro):
        A.click(A.find(intro, "button", lambda name: name in ("Continue", "Done")))

    def close(self, intro):
        A.click(A.find(intro, "button", "Close"))


class Keyboard:
    """Return is the introduction's Continue from anywhere but another
    button, which Return presses as Space does, as GTK's buttons do."""

    def press(self, window, name):
        steps.tab_to(window, "button", name)
        A.keys("space")

    def field(self, window, name):
        steps.tab_to(window, "text", name)

    def next(self, intro):
        focus = A.focused(intro)
        if focus is not None and A.role_name(focus) == "push button" and focus.name not in ("Continue", "Done"):
            steps.tab_to(intro, "button", "Continue" if A.find_all(intro, "button", "Continue") else "Done")
        A.keys("Return")

    def close(self, intro):
        A.keys("Escape")


def screen_box(node):
    x, y, _, _ = A.x_geometry(A.x_window_for(node))
    e = node.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS)
    return x + e.x, y + e.y, e.width, e.height


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def wait_clear_of(intro, window):
    """The introduction stands clear of the window it sent the person to,
    the drawer's fields and their labels with it: beside it, or the window
    beside the introduction where the screen has no room for both."""
    def boxes():
        return A.x_geometry(A.x_window_for(intro)), A.x_geometry(A.x_window_for(window))
    try:
        wait_until(lambda: not overlaps(*boxes()), "the introduction clear of %r" % window.name)
    except Exception:
        raise AssertionError("the introduction at %s, the window at %s" % boxes()) from None


def walk_the_introduction_to_its_end(context, way):
    app = context.app()  # a fresh home: the first launch
    plan = os.path.join(app.home, "Plan.txt")
    with open(plan, "w") as f:
        f.write("plan\n")
    root = A.app_root(app.process.pid)
    intro = A.window(root, "Vellquin")
    A.find(intro, "button", "Skip")
    A.activate_window(A.x_window_for(intro))
    way.next(intro)

    # A website: a blank link on the bar, its editor open in the Manager on
    # its Address field.
    way.press(intro, "A website")
    manager = A.window(root, "Work")
    A.find(manager, "text", "Address")
    wait_clear_of(intro, manager)
    for label in ("Address", "Name", "Icon"):
        box = screen_box(A.find(manager, "label", label))
        assert not overlaps(box, A.x_geometry(A.x_window_for(intro))), (label, box)
    way.field(manager, "Address")
    A.type_text("https://example.net/")
    way.field(manager, "Name")
    A.keys("ctrl+a")
    A.type_text("Example")
    way.press(manager, "Done")
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: any(s.get("name") == "Example" and s["target"].get("url") == "https://example.net/"
                                    for s in d.get("shortcuts", [])), "the website")

    # A file, through GTK's chooser; a folder, the row says, opens in the
    # file manager (this desktop has no app for folders).
    A.activate_window(A.x_window_for(intro))
    A.find(intro, "label", "One document, or a folder to open in the file manager")
    way.press(intro, "A file or a folder")
    answer_files_or_a_folder(root, "Files", press=way.press)
    choose_in_gtk_chooser(root, "Add Files", "~/Plan.txt")
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: any(s["target"].get("bookmark", {}).get("displayPath") == plan
                                    for s in d.get("shortcuts", [])), "the file")

    # A group, which says it is empty.
    A.activate_window(A.x_window_for(intro))
    way.press(intro, "A group")
    A.find(intro, "label", lambda name: name.startswith("Your group is empty"))
    # The starter bar's own group has members; the new one has none. (The
    # starter bar itself may still be on its way to the disk.)
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: any(s["target"].get("kind") == "group" and not s["target"].get("members")
                                    for s in d.get("shortcuts", [])), "the empty group")

    # Into an app: the app, then one of its screens. (The group went to the
    # Manager's editor, which took the keyboard.)
    A.activate_window(A.x_window_for(intro))
    count = len(steps.shortcuts_in(app))
    way.press(intro, "Into an app")
    way.press(intro, "Zoom")
    A.find(intro, "label", "Zoom")
    way.press(intro, lambda name: name not in KINDS and not name.startswith("gtkmm"))
    wait_until(lambda: len(steps.shortcuts_in(app)) == count + 1, "the app's screen on the bar")

    # On to the keys and the finish, which counts what the bar holds.
    A.activate_window(A.x_window_for(intro))
    def heading():
        # None while a step's content is being replaced and has no labels yet.
        return next((l.name for l in A.find_all(intro, "label")), None)

    # Each input starts the case's deadline again: a Continue that never
    # reaches the end is cut by the count of steps instead.
    for _ in range(20):
        if A.find_all(intro, "button", "Manage Shortcuts"):
            break
        title = wait_until(heading, "the step's heading")
        way.next(intro)
        wait_until(lambda: heading() not in (None, title), "the next step")
    else:
        raise Failure("Continue never reached the introduction's end")
    total = len(steps.shortcuts_in(app))
    A.find(intro, "label", lambda name: name.startswith("%d shortcuts in this bar" % total))
    way.close(intro)
    wait_until(lambda: not A.has_window(root, "Vellquin", visible_only=True), "the introduction to close")
    app.wait_for_file(app.settings_path(), lambda d: d.get("welcomeShown") == {"bool": True}, "the introduction seen")


def drag_window_by_its_title(window, dx):
    """The window dragged by its title bar with the pointer, dx to the
    right, as a person moves it; answers where it then is."""
    x_window = A.x_window_for(window)
    x, y, _, _ = A.x_geometry(x_window)
    A.move_pointer(x + 200, y - 12)
    A.xdotool("mousedown", 1)
    for step in range(1, 11):
        A.xdotool("mousemove", "--sync", x + 200 + dx * step // 10, y - 12 + step % 2)
    A.xdotool("mouseup", 1)
    return wait_until(lambda: (lambda at: at[0] != x and at)(A.x_geometry(x_window)), "the window moved")


def a_website_from_the_introduction(context):
    """A first launch, its introduction on to "A website": the introduction
    and the Manager it opened on the link's Address, clear of each other."""
    app = context.app()
    root = A.app_root(app.process.pid)
    intro = A.window(root, "Vellquin")
    A.find(intro, "button", "Skip")
    A.activate_window(A.x_window_for(intro))
    Pointer().next(intro)
    Pointer().press(intro, "A website")
    manager = A.window(root, "Work")
    A.find(manager, "text", "Address")
    wait_clear_of(intro, manager)
    return intro, manager


def drag_under_the_introduction(intro, manager):
    """The Manager dragged by its title bar under the introduction, which
    stands at the screen's right end; answers where the Manager then is."""
    x, _, _, _ = A.x_geometry(A.x_window_for(manager))
    panel = A.x_geometry(A.x_window_for(intro))
    placed = drag_window_by_its_title(manager, 300 - x)
    assert overlaps(placed, panel), ("not moved under the introduction", placed, panel)
    return placed


def covered_controls(intro, manager):
    """The Manager's controls the introduction stands over."""
    panel = A.x_geometry(A.x_window_for(intro))
    mx, my, mw, _ = A.x_geometry(A.x_window_for(manager))
    parts = {"the title bar's buttons": (mx + mw - 120, my - 24, 120, 20)}
    for role, name in (("entry", "Search this bar"), ("button", "Import"),
                       (None, lambda n: (n or "").startswith("Preview of the panel"))):
        node = A.find(manager, role, name)
        parts[node.name] = screen_box(node)
    return [what for what, box in parts.items() if overlaps(box, panel)]


def a_click_on_continue_right_after_a_drag_of_the_manager_goes_to_the_introduction(context):
    """The Manager dragged under the introduction, and the introduction's
    Continue clicked as soon as the drag ends and the introduction has
    moved off it, the pointer left where the drag let go: the introduction
    moved as the drag ended (it stayed over the Manager until the pointer
    came to it, then moved a quarter of a second later, so the click went
    to the Manager behind it), and the click takes it to its next step."""
    intro, manager = a_website_from_the_introduction(context)
    def heading():
        return next((l.name for l in A.find_all(intro, "label")), None)
    kinds = wait_until(heading, "the step's heading")
    if os.environ.get("VELLQUIN_GUI_SHOT"):
        context.session.screenshot(os.path.join(os.environ["VELLQUIN_GUI_SHOT"], "introduction-kinds.png"))

    placed = drag_under_the_introduction(intro, manager)
    wait_until(lambda: not covered_controls(intro, manager), "the introduction off the Manager's controls")

    Pointer().next(intro)
    wait_until(lambda: heading() not in (None, kinds), "the introduction's next step")
    assert A.x_geometry(A.x_window_for(manager))[:2] == placed[:2], "the click moved the Manager"
    # The Manager took no click: its editor is still the website's.
    A.find(manager, "text", "Address")


def the_manager_moved_under_the_introduction_stays_where_the_person_put_it(context):
    """The Manager, placed beside the introduction by the app, dragged by
    the person under it: the introduction moves off its title bar, its
    search field, Import and the preview at once, and the next step leaves
    the Manager where the person put it."""
    intro, manager = a_website_from_the_introduction(context)

    placed = drag_under_the_introduction(intro, manager)

    covered = lambda: covered_controls(intro, manager)
    wait_until(lambda: not covered(), "the introduction off the Manager's controls")

    # The next step: the Manager stays where the person put it.
    A.activate_window(A.x_window_for(intro))
    Pointer().press(intro, "A group")
    A.find(intro, "label", lambda name: name.startswith("Your group is empty"))
    wait_until(lambda: A.find_all(manager, "text", "Name"), "the group's editor")
    assert A.x_geometry(A.x_window_for(manager))[:2] == placed[:2], (
        "the Manager moved from where the person put it", placed, A.x_geometry(A.x_window_for(manager)))
    assert not covered(), covered()


def walk_the_introduction_to_its_end_with_the_pointer(context):
    walk_the_introduction_to_its_end(context, Pointer())


def walk_the_introduction_to_its_end_with_the_keyboard_only(context):
    walk_the_introduction_to_its_end(context, Keyboard())


if __name__ == "__main__":
    run([walk_the_introduction_to_its_end_with_the_pointer, walk_the_introduction_to_its_end_with_the_keyboard_only,
         the_manager_moved_under_the_introduction_stays_where_the_person_put_it,
         a_click_on_continue_right_after_a_drag_of_the_manager_goes_to_the_introduction], panel=True)
