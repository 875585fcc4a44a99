"""The Manager used as a person uses it: with the keyboard alone, and with
the real GTK file chooser; Settings › Advanced's granted folders."""

import os

import atspi as A
import steps
from harness import run
from session import Failure, wait_until


def add_a_link_with_the_keyboard_only(context):
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    _, manager = steps.open_manager(app)

    # From the sidebar, Tab to the bar's Add button and open its menu.
    steps.tab_to(manager, "button", "Add")
    A.keys("Return")
    steps.choose_in_menu(manager, "A Link")

    # The editor opens with the focus in its Address field.
    steps.wait_for_focus(manager, "text", "Address")
    A.type_text("https://example.org/news")
    steps.tab_to(manager, "text", "Name")
    A.keys("ctrl+a")
    A.type_text("Morning News")
    wait_until(lambda: A.text_of(A.focused(manager)) == "Morning News", "the name typed")
    steps.tab_to(manager, "button", "Done")
    A.keys("Return")

    def saved(document):
        return any(s.get("name") == "Morning News" and "example.org/news" in str(s.get("target"))
                   for s in document.get("shortcuts", []))
    app.wait_for_file(os.path.join(app.support, "library.json"), saved, "the link")
    wait_until(lambda: "Morning News" in steps.tray_titles(), "the link's item in the tray")


def choose_in_gtk_chooser(root, title, typed):
    """In GTK's own chooser: Ctrl+L, the path typed from the home folder,
    Return, as a person who knows where the file is does."""
    chooser = A.window(root, title)
    A.activate_window(A.x_window_for(chooser))
    A.keys("ctrl+l")
    steps.wait_for_focus(chooser, "text", None, "the chooser's location field")
    A.type_text(typed)
    # Return once the field reads the whole path, as a person who looks
    # before pressing it: the keys reach the chooser some time after they
    # are sent, and its completion works on the text as it arrives.
    def field_text():
        return A.text_of(A.focused(chooser)) if A.focused(chooser) is not None else ""
    try:
        wait_until(lambda: field_text() == typed, "the path in the location field")
    except Failure as failure:
        raise Failure("%s; it reads %r" % (failure, field_text())) from None
    A.keys("Return")
    wait_until(lambda: not A.has_window(root, title), "the chooser to close")


def add_a_file_in_the_chooser_and_grant_a_folder(context):
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    files = os.path.join(app.home, "Documents")
    # Names that differ in their first letter: a person's typing is not met
    # by the completion's list of several matches.
    os.makedirs(os.path.join(files, "Reports"))
    with open(os.path.join(files, "Plan.txt"), "w") as f:
        f.write("plan\n")
    root, manager = steps.open_manager(app)

    # Add › A File or a Folder… and the file chosen in GTK's chooser.
    A.click(A.find(manager, "button", "Add"))
    steps.choose_in_menu(manager, "A File or a Folder…")
    choose_in_gtk_chooser(root, "Add Files", "~/Documents/Plan.txt")

    def has_file(document):
        return any(s.get("target", {}).get("kind") == "file"
                   and s["target"].get("bookmark", {}).get("displayPath") == os.path.join(files, "Plan.txt")
                   for s in document.get("shortcuts", []))
    app.wait_for_file(os.path.join(app.support, "library.json"), has_file, "the chosen file")

    # Settings › Advanced: assistants on, then a folder granted in the chooser.
    A.click(A.find(manager, "label", "Advanced"))
    connect = A.find(manager, "check box", "Let an assistant connect")
    if not A.is_checked(connect):
        A.click(connect)
    A.click(A.find(manager, "button", "Add Folder…"))
    choose_in_gtk_chooser(root, "Grant Access to Folders", "~/Documents/Reports/")

    def has_grant(document):
        return [r.get("displayPath") for r in document.get("roots", [])] == [os.path.join(files, "Reports")]
    app.wait_for_file(app.grants_path(), has_grant, "the granted folder")
    A.find(manager, "label", os.path.join(files, "Reports"))


if __name__ == "__main__":
    run([add_a_file_in_the_chooser_and_grant_a_folder, add_a_link_with_the_keyboard_only], panel=True)
