"""The Manager used as a person uses it: every main flow with the keyboard
alone (adding a link, an app, a file, a folder and a group, editing, moving and
deleting a line, renaming a bar), the real GTK file chooser; Settings ›
Advanced's granted folders; a line deleted with its trash button after its
edit, every way of asking to delete a group or a session answered with
Escape, the focus after Escape in the drawer, a picture icon as it
arrives, a bar exported under a name typed without its extension, a bar
of 2,000 walked to its end, searched and left, the first click on a
Manager opened under a resting pointer, and an edit a full disk refuses."""

import os
import tempfile
import uuid


import atspi as A
import loopback
import mcp
import steps
from harness import run
from session import Failure, Screen, wait_until


def add_a_link_with_the_keyboard_only(context):
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    _, manager = steps.open_manager(app)

    # The sidebar's headings are read, never stopped at: unlike its lines,
    # neither they nor their lines say they take the focus.
    assert A.is_focusable(A.find(manager, "list item", "Settings"))
    for heading in ("Bars", "Sessions"):
        label = A.find(manager, "label", heading)
        assert not [n for n in (label, label.parent) if A.is_focusable(n)], (heading, steps.describe(label.parent))

    # From the sidebar, Tab to the bar's Add button and open its menu.
    steps.tab_to(manager, "button", "Add")
    A.keys("Return")
    steps.choose_in_menu(manager, "A Link")

    # The editor opens with the focus in its Address field.
    steps.wait_for_focus(manager, "text", "Address")
    A.type_text("https://example.org/news")
    steps.name_it_and_finish(manager, "Morning News")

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
    # GTK puts the chooser's first focus on its file list a moment after
    # it shows; keys typed before then went on to the list, not the field.
    wait_until(lambda: A.focused(chooser), "the chooser's first focus")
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


def answer_files_or_a_folder(root, button, press=None):
    """The question "A File or a Folder…" asks first: which the chooser
    takes. Tab to the button and Space, as a person by keys does, or
    press(question, button), the pointer's way."""
    question, showing = steps.question_window(root, "Add files or a folder?")
    # It says what a folder does: it opens in the file manager (this desktop
    # has no app for folders).
    A.find(question, "label", "A folder opens in the file manager, or in the app you choose for it.")
    A.activate_window(A.x_window_for(question))
    if press is not None:
        press(question, button)
    else:
        steps.tab_to(question, "button", button)
        A.keys("space")
    A.gone(showing, "the question")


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
    answer_files_or_a_folder(root, "Files", press=lambda window, name: A.click(A.find(window, "button", name)))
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


HOME = "0C7B3A52-8E51-4F0C-9D0B-3A7E1E6C2B11"


def two_bars(work_shortcuts, home_file="library-0a1b2c3d.json"):
    """Work, showing, with these shortcuts, and an empty Home bar in that
    file (one not of the app's names does not read)."""
    files = steps.one_bar(shortcuts=work_shortcuts)
    files["bars.json"]["bars"].append({"file": home_file, "id": HOME, "name": "Home"})
    files[home_file] = {"schemaVersion": 1, "shortcuts": []}
    return files


def link(name):
    return {"id": str(uuid.uuid4()).upper(), "name": name,
            "target": {"kind": "url", "url": "https://%s.example/" % name.lower()}}


def names_in(app):
    return [s.get("name") for s in steps.shortcuts_in(app)]


def delete_the_edited_line_then_pick_another_bar(context):
    # Home readable, and Home in a file the app does not read: its pane says
    # so, with a text that takes the keyboard as the old pane goes.
    for home_file in ("library-0a1b2c3d.json", "home.json"):
        delete_the_edited_line_then_pick(context, home_file)
        context.check_logs()
        context.close_apps()


def delete_the_edited_line_then_pick(context, home_file):
    app = context.app(settings=steps.SEEN, files=two_bars([link("Docs"), link("News")], home_file))
    _, manager = steps.open_manager(app)

    # Docs opened in the editor and closed with Done, then deleted with its
    # line's trash button.
    A.click(A.find(manager, "list item", "Docs"))
    A.click(A.find(manager, "button", "Done"))
    A.gone(lambda: A.find_all(manager, "button", "Done"), "the editor to close")
    A.click(A.find(manager, "button", "Delete Docs"))
    app.wait_for_file(os.path.join(app.support, "library.json"), lambda d: names_in(app) == ["News"],
                      "Docs deleted")

    # Another bar picked in the sidebar, and back.
    A.click(A.find(manager, "label", "Home"))
    A.window(A.app_root(app.process.pid), "Home")
    A.click(A.find(manager, "label", "Work"))
    A.find(manager, "list item", "News")


TRIPS_SESSION = "9A1B2C3D-5E6F-4A70-8B91-A2B3C4D5E6F7"


def trips_everywhere():
    """A bar, a group inside it and a session, each named Trips; News, on
    the bar, signs in with the session, so deleting it asks first."""
    trips = {"id": str(uuid.uuid4()).upper(), "name": "Trips",
             "target": {"kind": "group", "members": [link("Maps"), link("Trains")]}}
    news = link("News")
    news["target"]["sessionID"] = TRIPS_SESSION
    files = two_bars([trips, news])
    files["bars.json"]["bars"][0]["name"] = "Trips"
    files["sessions.json"] = {"sessions": [{"id": TRIPS_SESSION, "name": "Trips", "colour": 2}]}
    return files


def outline_line(manager, name):
    return A.find(A.find(manager, None, "Shortcuts"), "list item", name)


def sidebar_label(manager, name):
    return A.find(A.find(manager, None, "Sidebar"), "label", name)


def to_outline_line(manager, name):
    outline = A.find(manager, None, "Shortcuts")
    steps.tab_to(manager, "list item", lambda n: n in ("Trips", "News"), inside=outline)
    steps.tab_to(manager, "list item", name, key="Up", inside=outline)


def session_row(manager):
    """The session's row, below the bar's of the same name."""
    rows = A.find_all(A.find(manager, None, "Sidebar"), "list item", "Trips")
    return rows[-1]


def click_line(node, button=1):
    """A click on a line's name, clear of its disclosure and its buttons
    (the drawer may cover its far end)."""
    x, y = A.screen_center(node)
    width = node.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS).width
    A.click_at(x - width // 2 + 120, y, button)


def escape_the_question(root):
    """Escape on the question once it has the keyboard; the keyboard goes
    back to the window it was asked from."""
    question, showing = steps.question_window(root, "Delete “Trips”?")
    A.activate_window(A.x_window_for(question))
    A.keys("Escape")
    A.gone(showing, "the question")
    wait_until(lambda: [w for w in A.windows(root) if A.is_visible(w) and A.is_active(w)],
               "a window of the program to have the keyboard again")


def escape_on_every_delete_question_of_a_group(context):
    app = context.app(settings=steps.SEEN, files=trips_everywhere())
    root, manager = steps.open_manager(app, "Trips")

    def by_trash():
        A.click(A.find(manager, "button", "Delete Trips"))

    def by_delete_key():
        to_outline_line(manager, "Trips")
        A.keys("Delete")

    def by_menu_keys():
        to_outline_line(manager, "Trips")
        A.keys("shift+F10")
        steps.choose_in_menu(manager, "Delete")

    def by_menu_pointer():
        click_line(outline_line(manager, "Trips"), button=3)
        A.click_in_menu(A.find(manager, "menu item", "Delete"))

    def by_menu_with_the_drawer_open():
        click_line(outline_line(manager, "Trips"))
        A.find(manager, "button", "Done")
        by_menu_pointer()

    # Each way of asking, answered with Escape: the group stays.
    for ask in (by_trash, by_delete_key, by_menu_keys, by_menu_pointer, by_menu_with_the_drawer_open):
        ask()
        escape_the_question(root)
        outline_line(manager, "Trips")
    A.click(A.find(manager, "button", "Done"))
    A.gone(lambda: A.find_all(manager, "button", "Done"), "the editor to close")
    assert names_in(app) == ["Trips", "News"], names_in(app)

    # Escape and at once another bar, and back.
    by_trash()
    question, showing = steps.question_window(root, "Delete “Trips”?")
    home = sidebar_label(manager, "Home")
    A.activate_window(A.x_window_for(question))
    A.keys("Escape")
    A.click(home)
    A.gone(showing, "the question")
    A.window(root, "Home")
    A.click(A.find(A.find(manager, None, "Sidebar"), "list item", "Trips"))
    outline_line(manager, "News")
    assert names_in(app) == ["Trips", "News"], names_in(app)


def escape_on_a_sessions_delete_question(context):
    app = context.app(settings=steps.ASSISTANTS_ON, files=trips_everywhere())
    root, manager = steps.open_manager(app, "Trips")
    sessions = os.path.join(app.support, "sessions.json")

    def session_named():
        return [s["name"] for s in (app.read_json(sessions) or {}).get("sessions", [])]

    # From the sidebar's menu, by pointer and by keys, and from the
    # session's own page.
    A.click(A.find(session_row(manager), "label", "Trips"), button=3)
    A.click_in_menu(A.find(manager, "menu item", "Delete"))
    escape_the_question(root)
    A.click(A.find(session_row(manager), "label", "Trips"))
    steps.wait_for_focus(manager, "list item", "Trips")
    A.keys("shift+F10")
    steps.choose_in_menu(manager, "Delete")
    escape_the_question(root)
    A.click(A.find(manager, "button", "Delete Session"))
    escape_the_question(root)
    assert session_named() == ["Trips"], session_named()

    # Asked again, and an assistant's removal of the account comes up for
    # review meanwhile: Escape on the question, then the review applied.
    A.click(A.find(manager, "button", "Delete Session"))
    question, showing = steps.question_window(root, "Delete “Trips”?")
    assistant = mcp.Assistant(context.mcp, app.env)
    try:
        call = assistant.call_tool("remove_session", {"session": "Trips"})
        apply = A.find(manager, "button", "Apply 1")
        assert showing()
        A.activate_window(A.x_window_for(question))
        A.keys("Escape")
        A.gone(showing, "the question")
        A.click(apply)
        answer = assistant.answer(call)
        assert '"status" : "applied"' in answer["content"][0]["text"], answer
    finally:
        assistant.close()
    app.wait_for_file(sessions, lambda d: "Trips" not in [s["name"] for s in d.get("sessions", [])],
                      "the account removed")
    A.click(sidebar_label(manager, "Home"))
    A.window(root, "Home")


def escape_in_the_drawer_then_tab(context):
    """A line opened from the outline with Enter, Escape in its Address
    field: the keyboard goes back to that line, and the Tabs after it move
    the focus and nothing else; the showing bar stays the one on disk."""
    app = context.app(settings=steps.SEEN, files=two_bars([link("Docs"), link("News")]))
    root, manager = steps.open_manager(app)
    outline = A.find(manager, None, "Shortcuts")

    for turn in range(3):
        steps.tab_to(manager, "list item", "Docs", inside=outline)
        A.keys("Return")
        A.find(manager, "button", "Done")
        steps.tab_to(manager, "text", "Address")
        A.keys("Escape")
        A.gone(lambda: A.find_all(manager, "button", "Done"), "the drawer to close")
        steps.wait_for_focus(manager, "list item", "Docs", "the focus back on the line edited (round %d)" % turn)
        # Tab on through the window: whatever the focus passes, the showing
        # bar stays.
        for _ in range(4):
            now = A.focused(manager)
            A.keys("Tab")
            wait_until(lambda: A.focused(manager) is not now, "the focus to move")
            A.find(A.find(manager, None, "Sidebar"), "list item", "Work, showing")
            assert not A.find_all(A.find(manager, None, "Sidebar"), "list item", "Home, showing")
        A.window(root, "Work")
    app.quit()
    document = app.read_json(app.library_path())
    assert document and document.get("activeID") == steps.WORK, document


def a_picture_icon_shows_in_the_manager_as_it_arrives(context):
    """Icon › Image with the address of a picture on a loopback server: the
    outline's line and the Icon button show the picture as soon as it
    arrives, as the tray does, without the drawer opened again."""
    server = loopback.LoopbackServer()
    context.cleanups.append(server.close)
    docs = link("Docs")
    docs["isInMenuBar"] = True
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[docs]))
    _, manager = steps.open_manager(app)

    click_line(outline_line(manager, "Docs"))
    A.click(A.find(manager, "button", lambda name: name.startswith("Icon: ")))
    # In the picker, by keys: its page buttons and field are in a popover.
    steps.tab_to(manager, None, "Image")
    A.keys("space")
    steps.tab_to(manager, "text", "Picture address")
    address = server.url.rstrip("/") + loopback.PICTURE
    A.type_text(address)
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: address in str(d.get("shortcuts", [{}])[0].get("icon")), "the picture's address saved")
    A.keys("Escape")
    A.gone(lambda: A.find_all(manager, "text", "Picture address"), "the icon picker to close")

    def shows_the_picture(node):
        x, y, _, _ = A.x_geometry(A.x_window_for(node))
        box = node.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS)
        return Screen(context.session).count(loopback.PICTURE_COLOUR, (x + box.x, y + box.y, box.width, box.height),
                                             tolerance=24) > 40
    wait_until(lambda: shows_the_picture(A.find(manager, "button", lambda name: name.startswith("Icon: "))), "the picture on the Icon button")
    wait_until(lambda: shows_the_picture(outline_line(manager, "Docs")), "the picture on the outline's line")


def export_a_bar_under_a_name_typed_without_the_extension(context):
    """Export Bar… from a bar's menu: GTK's save dialog fits the screen, and
    a name typed without the documents' extension is written with it, so
    Import lists it."""
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[link("Docs")]))
    root, manager = steps.open_manager(app)
    A.click(sidebar_label(manager, "Work"), button=3)
    A.click_in_menu(A.find(manager, "menu item", "Export Bar…"))
    dialog = A.window(root, "Export")
    x, _, width, _ = A.x_geometry(A.x_window_for(dialog))
    screen = Screen(context.session)
    assert 0 <= x and x + width <= screen.width, "the dialog at x %d, %d wide, on a screen %d wide" % (
        x, width, screen.width)
    choose_in_gtk_save_dialog(root, "Export", os.path.join(app.home, "Trip plan"))
    written = os.path.join(app.home, "Trip plan.vellquin")
    wait_until(lambda: app.read_json(written), "the document written as %s" % written)
    assert not os.path.exists(os.path.join(app.home, "Trip plan"))


def choose_in_gtk_save_dialog(root, title, path):
    """In GTK's save dialog: the name field, which has the focus, emptied
    and the whole path typed into it, then Return."""
    dialog = A.window(root, title)
    A.activate_window(A.x_window_for(dialog))
    field = steps.wait_for_focus(dialog, "text", None, "the name field's focus")
    A.keys("ctrl+a")
    A.type_text(path)
    wait_until(lambda: A.text_of(field) == path, "the path in the name field")
    A.keys("Return")
    wait_until(lambda: not A.has_window(root, title), "the save dialog to close")


APP_ENTRY = """[Desktop Entry]
Type=Application
Name=Quill Notes
Exec=true
"""


def add_from_the_menu(manager, entry):
    """From the sidebar, Tab to the bar's Add button, open its menu with
    Return and take the entry."""
    steps.tab_to(manager, "button", "Add")
    A.keys("Return")
    steps.choose_in_menu(manager, entry)


def add_a_folder_from_the_add_menu_by_keys(context):
    app = context.app(settings=steps.SEEN, files=steps.one_bar())
    reports = os.path.join(app.home, "Documents", "Reports")
    os.makedirs(reports)
    with open(os.path.join(reports, "May.txt"), "w") as f:
        f.write("may\n")
    root, manager = steps.open_manager(app)

    # The row asks which; "A Folder" opens GTK's chooser in its folder mode,
    # where the folder's path is typed as a person who knows it does.
    add_from_the_menu(manager, "A File or a Folder…")
    answer_files_or_a_folder(root, "A Folder")
    choose_in_gtk_chooser(root, "Add a Folder", "~/Documents/Reports/")

    def has_folder(document):
        return [s.get("name") for s in document.get("shortcuts", [])
                if s["target"].get("kind") == "folder"
                and s["target"].get("bookmark", {}).get("displayPath") == reports] == ["Reports"]
    app.wait_for_file(os.path.join(app.support, "library.json"), has_folder, "the folder shortcut")
    wait_until(lambda: "Reports" in steps.tray_titles(), "the folder's item in the tray")


def every_main_flow_of_a_bar_with_the_keyboard_only(context):
    # The app is installed before the program starts, which looks for apps
    # once at its start.
    home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
    applications = os.path.join(home, "data", "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "quill-notes.desktop"), "w") as f:
        f.write(APP_ENTRY)
    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar())
    plan = os.path.join(app.home, "Documents", "Plan.txt")
    os.makedirs(os.path.dirname(plan))
    with open(plan, "w") as f:
        f.write("plan\n")
    root, manager = steps.open_manager(app)
    library = os.path.join(app.support, "library.json")

    def names(document, shortcuts=None):
        return [(s.get("name"), names(document, s["target"].get("members", [])))
                if s["target"].get("kind") == "group" else s.get("name")
                for s in (document.get("shortcuts", []) if shortcuts is None else shortcuts)]

    # An app: the list of apps walked with the arrows, and Return.
    add_from_the_menu(manager, "An App…")
    apps = A.window(root, "Add Apps")
    # Read as a window, showing and active: GTK 4.8 tells neither of a dialog.
    assert A.matches(apps, "frame", None), steps.describe(apps)
    A.activate_window(A.x_window_for(apps))
    steps.tab_to(apps, "check box", None)
    steps.tab_to(apps, "check box", "Quill Notes", key="Down")
    A.keys("Return")
    app.wait_for_file(library, lambda d: any(s.get("name") == "Quill Notes" and "quill-notes" in str(s.get("target"))
                                             for s in d.get("shortcuts", [])), "the app")

    # A file: GTK's chooser, by its location field.
    A.activate_window(A.x_window_for(manager))
    add_from_the_menu(manager, "A File or a Folder…")
    answer_files_or_a_folder(root, "Files")
    choose_in_gtk_chooser(root, "Add Files", "~/Documents/Plan.txt")
    document = app.wait_for_file(library, lambda d: any(s["target"].get("bookmark", {}).get("displayPath") == plan
                                                        for s in d.get("shortcuts", [])), "the file")
    file_name = names(document)[-1]

    # A group: its editor opens with the keyboard in its name, the one
    # thing it asks for.
    A.activate_window(A.x_window_for(manager))
    add_from_the_menu(manager, "A Group")
    steps.wait_for_focus(manager, "text", "Name", "the keyboard in the new group's Name")
    A.type_text("Reading")
    wait_until(lambda: A.text_of(A.focused(manager)) == "Reading", "the name typed")
    A.keys("Escape")
    app.wait_for_file(library, lambda d: names(d) == ["Quill Notes", file_name, ("Reading", [])], "the group")

    # Edit: into the outline, up its lines to the app's, Enter, a new name,
    # Done.
    steps.tab_to(manager, "list item", lambda name: name in ("Quill Notes", file_name, "Reading"))
    steps.tab_to(manager, "list item", "Quill Notes", key="Up")
    A.keys("Return")
    steps.name_it_and_finish(manager, "Notes")
    app.wait_for_file(library, lambda d: names(d) == ["Notes", file_name, ("Reading", [])], "the new name")

    # Move: down to the file's line, its context menu, Move to › Reading.
    steps.wait_for_focus(manager, "list item", "Notes")
    steps.tab_to(manager, "list item", file_name, key="Down")
    A.keys("shift+F10")
    steps.choose_in_menu(manager, "Move to")
    steps.choose_in_menu(manager, "Reading")
    app.wait_for_file(library, lambda d: names(d) == ["Notes", ("Reading", [file_name])], "the file in Reading")

    # Delete: up to the group's line, Delete, and the question's Delete.
    steps.wait_for_focus(manager, "list item", file_name)
    steps.tab_to(manager, "list item", "Reading", key="Up")
    A.keys("Delete")
    question, _ = steps.question_window(root, "Delete “Reading”?")
    steps.tab_to(question, "button", "Delete")
    A.keys("Return")
    app.wait_for_file(library, lambda d: names(d) == ["Notes"], "the group deleted")

    # A bar renamed from its menu: the name field takes the keys at once.
    steps.tab_to(manager, "list item", "Work, showing", key="shift+Tab")
    A.keys("shift+F10")
    steps.choose_in_menu(manager, "Rename")
    steps.wait_for_focus(manager, "text", "Bar name")
    A.keys("ctrl+a")
    A.type_text("Office")
    A.keys("Return")
    app.wait_for_file(app.library_path(), lambda d: [b["name"] for b in d.get("bars", [])] == ["Office"], "the new name")
    steps.wait_for_focus(manager, "list item", "Office, showing")

def a_big_bar_walked_to_its_end_searched_and_another_picked(context):
    """Two bars of 2,000 links, three of each in the panel: the first shown,
    its last line reached with End, another picked, and one line found by
    searching it."""
    def pages(prefix):
        return [{"id": str(uuid.uuid4()).upper(), "name": "%s %d" % (prefix, n), "isInMenuBar": n < 3,
                 "target": {"kind": "url", "url": "https://site-%d.example/%s" % (n, prefix.lower())}}
                for n in range(2000)]
    files = two_bars(pages("Page"))
    files["library-0a1b2c3d.json"]["shortcuts"] = pages("Home")
    app = context.app(settings=steps.SEEN, files=files)
    _, manager = steps.open_manager(app)

    outline = A.find(manager, None, "Shortcuts")
    steps.tab_to(manager, "list item", "Page 0", inside=outline)
    A.keys("End")
    steps.wait_for_focus(manager, "list item", "Page 1999")

    A.click(sidebar_label(manager, "Home"))
    A.window(A.app_root(app.process.pid), "Home")
    A.find(outline, "list item", "Home 0")
    A.keys("ctrl+f")
    steps.wait_for_focus(manager, "entry", "Search this bar")
    A.type_text("Home 1999")
    wait_until(lambda: [n.name for n in A.find_all(outline, "list item")] == ["Home 1999"], "the one line found")


def a_link_added_by_the_pointer_keeps_the_keyboard_on_its_line(context):
    """Add › A Link, the address typed, Done clicked: the keyboard stays on
    the new link's line, not on the bar's first."""
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[link("Docs"), link("Wiki")]))
    _, manager = steps.open_manager(app)
    A.click(A.find(manager, "button", "Add"))
    A.click_in_menu(A.find(manager, "menu item", "A Link"))
    steps.wait_for_focus(manager, "text", "Address")
    A.type_text("https://example.org/news")
    A.click(A.find(manager, "button", "Done"))
    A.gone(lambda: A.find_all(manager, "button", "Done"), "the editor to close")
    app.wait_for_file(os.path.join(app.support, "library.json"),
                      lambda d: len(d.get("shortcuts", [])) == 3, "the new link")
    steps.wait_for_focus(manager, "list item", lambda name: name not in ("Docs", "Wiki"),
                         "the keyboard on the new line")


def a_bar_comes_back_at_its_top_after_a_group_was_opened(context):
    """A bar with a group of 60 and 80 links: the group opened, the list
    walked to its end, Settings, and the bar again, twice: the group is
    closed and the list scrolls back to its first line, where GTK once
    refused the scroll ("failed to scroll to given position") and left the
    list partway down (its top in view is checked in app_tests, where the
    list's scroll position can be read)."""
    def page(name, n):
        return {"id": str(uuid.uuid4()).upper(), "name": name, "isInMenuBar": False,
                "target": {"kind": "url", "url": "https://site-%d.example/" % n}}
    big = {"id": str(uuid.uuid4()).upper(), "name": "Big", "isInMenuBar": True,
           "target": {"kind": "group", "members": [page("Big %05d" % n, n) for n in range(60)]}}
    app = context.app(settings=steps.SEEN,
                      files=steps.one_bar(shortcuts=[big] + [page("Page %03d" % n, 1000 + n) for n in range(80)]))
    root, manager = steps.open_manager(app)
    outline = A.find(manager, "list", "Shortcuts")
    for trip in range(2):
        # Into the outline, onto whichever line it kept, then its first.
        steps.tab_to(manager, "list item", None, inside=outline)
        A.keys("Home")
        steps.wait_for_focus(manager, "list item", "Big")
        A.keys("Right")
        A.find(outline, "list item", "Big 00000")
        A.keys("End")
        steps.wait_for_focus(manager, "list item", "Page 079")
        steps.open_page(manager, "Settings")
        A.window(root, "Settings")
        A.click(sidebar_label(manager, "Work"))
        A.window(root, "Work")
        A.gone(lambda: A.find_all(outline, "list item", "Big 00000"), "the group closed again (trip %d)" % trip)
    assert "failed to scroll" not in app.log(), app.log()[-2000:]


def begin_drag(line):
    """The pointer pressed on a line's name and moved past GTK's drag
    threshold until the drag begins: its picture is a window of the app's
    own. Answers where the press was, and a finder of whether the drag's
    picture is still shown (the drag under way)."""
    x0, y0 = A.screen_center(line)
    width = line.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS).width
    x0 -= width // 2 - 120
    pid = line.get_process_id()
    before = set(A.x_windows(pid))
    A.move_pointer(x0, y0)
    A.xdotool("mousedown", 1)
    nudge = [0]

    def dragging():
        nudge[0] += 1
        # Past GTK's drag threshold (8 pixels).
        A.xdotool("mousemove", "--sync", x0, y0 + 12 + nudge[0] % 2)
        return set(A.x_windows(pid)) - before
    wait_until(dragging, "the drag to begin")
    return (x0, y0), lambda: set(A.x_windows(pid)) - before


def drag_line(context, line, onto, fraction):
    """A line's name dragged with the pointer, the button held, onto
    another line at that fraction of its height; released once the place
    it would land is drawn there (the theme's selection colour in the line)."""
    (x0, y0), _ = begin_drag(line)
    nudge = [0]
    ox, oy, _, _ = A.x_geometry(A.x_window_for(onto))
    e = onto.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS)
    x1, y1 = ox + e.x + 120, oy + e.y + int(e.height * fraction)
    hops = 6
    for i in range(1, hops + 1):
        A.xdotool("mousemove", "--sync", x0 + (x1 - x0) * i // hops, y0 + (y1 - y0) * i // hops)
    band = (ox + e.x, oy + e.y, 300, e.height)

    def marked():
        A.xdotool("mousemove", "--sync", x1 + nudge[0] % 2, y1)
        nudge[0] += 1
        return Screen(context.session).count(SELECTION_BLUE, band, tolerance=40) > 60
    wait_until(marked, "the place it lands drawn on %r" % onto.name)
    A.xdotool("mouseup", 1)


# Adwaita's selection colour, which draws where a dragged line lands.
SELECTION_BLUE = (53, 132, 228)


def a_line_dragged_onto_a_group_goes_into_it(context):
    """Docs dragged onto the middle of the empty group's line goes into the
    group, at its end; News dragged onto the top of the group's line goes
    before it. Where each lands is drawn before the button is let go: the
    group's line framed, or a line above it."""
    tools = {"id": str(uuid.uuid4()).upper(), "name": "Tools", "isInMenuBar": True,
             "target": {"kind": "group", "members": []}}
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[link("Docs"), tools, link("News")]))
    _, manager = steps.open_manager(app)
    library = os.path.join(app.support, "library.json")

    def shape(document):
        return [(s["name"], [m["name"] for m in s["target"].get("members", [])])
                if s["target"].get("kind") == "group" else s["name"] for s in document.get("shortcuts", [])]

    drag_line(context, outline_line(manager, "Docs"), outline_line(manager, "Tools"), 0.5)
    app.wait_for_file(library, lambda d: shape(d) == [("Tools", ["Docs"]), "News"], "Docs in Tools")
    # Opened, so the line dropped in stays in view.
    A.find(A.find(manager, None, "Shortcuts"), "list item", "Docs")

    drag_line(context, outline_line(manager, "News"), outline_line(manager, "Tools"), 0.1)
    app.wait_for_file(library, lambda d: shape(d) == ["News", ("Tools", ["Docs"])], "News before Tools")


def the_first_click_after_the_manager_opens_under_a_still_pointer(context):
    """Closed with Ctrl+W, the pointer left resting where a line will be,
    opened again by the launcher: the first click, without a move, opens
    the line's editor."""
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[link("Docs"), link("Wiki")]))
    root, manager = steps.open_manager(app)
    x, y = A.screen_center(outline_line(manager, "Wiki"))
    A.keys("ctrl+w")
    wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "the Manager hidden")
    A.move_pointer(x - 60, y)
    root, manager = steps.open_manager(app)
    A.find(manager, "list item", "Wiki")
    A.xdotool("click", 1)
    A.find(manager, "button", "Done")
    wait_until(lambda: len(A.find_all(manager, "label", "Wiki")) > 1, "the drawer titled Wiki")


def names_of(document):
    return [s.get("name") for s in (document or {}).get("shortcuts", [])]


NOT_SAVED = "The file \u201clibrary.json\u201d couldn\u2019t be saved because the disk is full."


def an_edit_a_full_disk_refuses_is_told_kept_and_asked_about_at_quit(context):
    """The support folder on a full disk under the running program: a line
    renamed in the Manager is told at once as not saved, with Try Again; a
    quit asks first; once there is room, Try Again writes it, and a restart
    shows it."""
    home = tempfile.mkdtemp(prefix="home-", dir=context.session.root)
    support = os.path.join(home, "data", "Vellquin")
    os.makedirs(support)
    if not steps.small_disk(context, support):
        print("   skipped: this user cannot mount a small disk")
        return
    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar(shortcuts=[link("Docs")]))
    root, manager = steps.open_manager(app)
    library = os.path.join(support, "library.json")
    filler = steps.fill(support)

    steps.tab_to(manager, "list item", "Docs")
    A.keys("Return")
    steps.tab_to(manager, "text", "Name")
    A.keys("ctrl+a")
    A.type_text("Handbook")
    wait_until(lambda: A.text_of(A.focused(manager)) == "Handbook", "the name typed")
    A.click(A.find(manager, "button", "Done"))
    A.find(manager, "label", lambda name: name.startswith(NOT_SAVED))
    A.find(manager, "list item", "Handbook")
    assert names_of(app.read_json(library)) == ["Docs"]

    # Quitting now would lose it: asked first, and Escape stays.
    A.activate_window(A.x_window_for(manager))
    A.keys("ctrl+q")
    question, showing = steps.question_window(root, "Quit Without Saving?")
    A.activate_window(A.x_window_for(question))
    A.keys("Escape")
    wait_until(lambda: not showing(), "the question answered")
    assert app.process.poll() is None, "quit with the change unwritten"

    # Room again: Try Again writes it (or the store's own retry, after 1, 2,
    # 4 s..., does) and the notice goes; either way the name reaches the disk.
    os.remove(filler)
    steps.press_try_again(manager)
    app.wait_for_file(library, lambda d: names_of(d) == ["Handbook"], "the new name")
    wait_until(lambda: not A.find_all(manager, "button", "Try Again"), "the notice gone")
    app.restart()
    assert names_of(app.read_json(library)) == ["Handbook"]


if __name__ == "__main__":
    run([add_a_file_in_the_chooser_and_grant_a_folder, add_a_link_with_the_keyboard_only,
         add_a_folder_from_the_add_menu_by_keys,
         every_main_flow_of_a_bar_with_the_keyboard_only,
         delete_the_edited_line_then_pick_another_bar, escape_on_every_delete_question_of_a_group,
         escape_on_a_sessions_delete_question, escape_in_the_drawer_then_tab,
         a_picture_icon_shows_in_the_manager_as_it_arrives, export_a_bar_under_a_name_typed_without_the_extension,
         a_big_bar_walked_to_its_end_searched_and_another_picked,
         a_link_added_by_the_pointer_keeps_the_keyboard_on_its_line,
         the_first_click_after_the_manager_opens_under_a_still_pointer,
         an_edit_a_full_disk_refuses_is_told_kept_and_asked_about_at_quit,
         a_bar_comes_back_at_its_top_after_a_group_was_opened, a_line_dragged_onto_a_group_goes_into_it], panel=True)
