"""What a sighted person sees in the tray and the Manager: every tray icon
reads on a light and a dark panel, the app's own icon stays on screen
beside a long bar, a long name beside the open
editor ends at its edge, the panel's preview of a long bar shows the bar's
first icons and says how many more there are, a drop that cannot land draws
no place, an export that fails names the bar, the file and why, the first launch
into a large library opens on the showing bar, the files-or-folder question
names the app folders open in, and a notice has no caret. Each checks the
screen where the fault was seen."""

import os
import tempfile
import uuid

import atspi as A
import steps
from harness import run
from introduction_cases import overlaps, screen_box
from manager_cases import SELECTION_BLUE, begin_drag, choose_in_gtk_save_dialog, outline_line, sidebar_label
from session import Screen, wait_until

LONG = "Weekly planning notes for the Assistant for research and writing"
MAGENTA = (255, 0, 255)
GREEN = (0, 255, 0)


def link(name, in_panel=True, tint=None):
    shortcut = {"id": str(uuid.uuid4()).upper(), "name": name, "isInMenuBar": in_panel,
                "target": {"kind": "url", "url": "https://%s.example/" % name.lower().replace(" ", "-")}}
    if tint:
        shortcut["icon"] = {"kind": "symbol", "value": "star.fill"}
        shortcut["iconTint"] = {"kind": "colour", "value": tint}
    return shortcut


def group(name, members, in_panel=True, tint=None):
    shortcut = {"id": str(uuid.uuid4()).upper(), "name": name, "isInMenuBar": in_panel,
                "target": {"kind": "group", "members": members}}
    if tint:
        shortcut["icon"] = {"kind": "symbol", "value": "star.fill"}
        shortcut["iconTint"] = {"kind": "colour", "value": tint}
    return shortcut


def drawer_edge(manager):
    """The open editor's left edge on screen: its Revert button's, less the
    header's inset."""
    revert = A.find(manager, "button", "Revert")
    x, _, _, _ = screen_box(revert)
    return x - 12


def relative_luminance(pixel):
    def channel(value):
        value /= 255.0
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in pixel)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(one, other):
    a, b = sorted((relative_luminance(one), relative_luminance(other)), reverse=True)
    return (a + 0.05) / (b + 0.05)


PANEL_HEIGHT = 28


def panel_icons(screen):
    """The icons drawn in the panel, left to right: runs of columns with
    pixels unlike the panel's own at its right end, each as the list of its
    pixels that differ, and the panel's colour."""
    background = screen.pixel(screen.width - 1, PANEL_HEIGHT // 2)
    icons, run = [], []
    for x in range(0, screen.width + 1):
        inked = [] if x == screen.width else [
            screen.pixel(x, y) for y in range(3, PANEL_HEIGHT - 3)
            if sum(abs(a - b) for a, b in zip(screen.pixel(x, y), background)) > 12]
        if inked:
            run.extend(inked)
            continue
        if len(run) > 40:  # an icon, not the separator's line
            icons.append(run)
        run = []
    return icons, background


def readable(icon, background):
    """At least a stroke's worth of the icon's pixels stand 3:1 from the
    panel, as icons must (the GNOME guidelines ask that of graphics)."""
    return sum(1 for pixel in icon if contrast(pixel, background) >= 3.0) >= 20


def set_dark_panel(session, dark):
    import subprocess
    subprocess.run(["xfconf-query", "-c", "xfce4-panel", "-p", "/panels/dark-mode", "-n", "-t", "bool", "-s",
                    "true" if dark else "false"], env=session.env, check=True)


def every_tray_icon_reads_on_a_light_and_a_dark_panel(context):
    """Twelve links to one site: xfce4-panel drew the symbolic icons of
    the items it took in while they waited hidden in white on its light
    panel (1.09:1), the first three dark. Each icon stands 3:1 from the
    panel, light and dark."""
    shortcuts = [dict(link("Page %d" % n), target={"kind": "url", "url": "https://one.example/%d" % n})
                 for n in range(12)]
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=shortcuts))
    wait_until(lambda: len(steps.tray_titles()) == 13, "the twelve links and the app's icon in the tray")
    for dark in (False, True):
        set_dark_panel(context.session, dark)
        try:
            def all_drawn():
                icons, background = panel_icons(Screen(context.session))
                # The panel as asked: light, or dark.
                if (relative_luminance(background) < 0.2) != dark or len(icons) != 13:
                    return None
                return icons, background
            icons, background = wait_until(all_drawn, "thirteen icons on the %s panel" % ("dark" if dark else "light"))
            faint = [n for n, icon in enumerate(icons) if not readable(icon, background)]
            assert not faint, "icons %s of 13 unseen on the %s panel %s" % (faint, "dark" if dark else "light",
                                                                           background)
        finally:
            set_dark_panel(context.session, False)


def the_apps_own_icon_stays_on_screen_beside_a_long_bar(context):
    """Eighty links in the panel on a 1,280-pixel screen: the tray holds as
    many as the panel has room for, and the app's own icon, which the host
    puts last, is on the screen, where a person reaches the Manager."""
    shortcuts = [link("Site %d" % n) for n in range(80)]
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=shortcuts))
    wait_until(lambda: len(steps.tray_titles()) > 18, "the links in the tray")

    def links_shown_and_own_icon_on_screen():
        icons, _ = panel_icons(Screen(context.session))
        return len(icons) >= 30 and any(own for _, _, own in steps.tray_icons(context.session))
    wait_until(links_shown_and_own_icon_on_screen, "the links shown and the app's own icon on the screen")


def a_long_name_and_the_warning_end_at_the_open_editors_edge(context):
    """A wide editor open over a bar with a long name: the name's line ends
    at the editor's edge (its text with "…"), its buttons stay in sight, and
    the panel's warning wraps there rather than running under the editor."""
    settings = dict(steps.SEEN, managerDrawerWidth={"double": 460.0})
    shortcuts = [link(LONG)] + [link("Site %d" % n) for n in range(12)]
    app = context.app(settings=settings, files=steps.one_bar(shortcuts=shortcuts))
    _, manager = steps.open_manager(app)
    A.click(sidebar_label(manager, "Work"))
    A.click(A.find(manager, "button", "Settings for Site 0"))
    A.find(manager, "button", "Done")
    edge = wait_until(lambda: drawer_edge(manager), "the editor open")
    screen = Screen(context.session)
    assert 0 < edge < screen.width

    # The line's name, its gear and its trash end left of the editor.
    def clear_of_the_editor(node):
        x, _, width, _ = screen_box(node)
        return x + width <= edge + 1
    wait_until(lambda: clear_of_the_editor(A.find(manager, "button", "Delete " + LONG)),
               "the long line's trash button left of the editor")
    name = A.find(outline_line(manager, LONG), "label", LONG)
    assert clear_of_the_editor(name), ("the name runs under the editor", screen_box(name), edge)
    x, y, width, height = screen_box(name)
    assert width < 400, ("the name is drawn whole, not ended in its ellipsis", width)

    # The warning wraps into the room left of the editor.
    warning = A.find(manager, "label", "The panel may not have room for all of these.")
    assert clear_of_the_editor(warning), ("the warning runs under the editor", screen_box(warning), edge)


def a_bar_longer_than_the_panel_shows_its_first_icons_and_counts_the_rest(context):
    """Forty links after a magenta group and before a green one: the
    preview draws the group first and says how many more there are, not the
    bar's end alone."""
    shortcuts = ([group("Tools", [link("Maps", False)], tint="#FF00FF")] + [link("Site %d" % n) for n in range(40)]
                 + [link("Last", tint="#00FF00")])
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=shortcuts))
    _, manager = steps.open_manager(app)
    preview = A.find(manager, None, "Preview of the panel: 42 icons")

    def drawn(colour):
        return Screen(context.session).count(colour, screen_box(preview), tolerance=40)
    wait_until(lambda: drawn(MAGENTA) > 20, "the bar's first icon, the magenta group, in the preview")
    assert drawn(GREEN) < 5, "the bar's last icon drawn, though the row has no room for those before it"


def a_group_dragged_onto_its_own_member_draws_no_place_and_moves_nothing(context):
    """Tools, open, dragged over its member Maps: no line is drawn where it
    would land, as it cannot; over News, below, the line is drawn; back over
    Maps it goes, and the drop there changes nothing."""
    tools = group("Tools", [link("Maps", False), link("Trains", False)])
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[tools, link("News")]))
    _, manager = steps.open_manager(app)
    library = os.path.join(app.support, "library.json")
    before = app.read_json(library)
    A.click(A.find(manager, "button", "Expand group"))
    maps = outline_line(manager, "Maps")
    news = outline_line(manager, "News")

    _, dragging = begin_drag(outline_line(manager, "Tools"))
    nudge = [0]

    def over(node, fraction):
        x, y, width, height = screen_box(node)
        nudge[0] += 1
        A.xdotool("mousemove", "--sync", x + 120 + nudge[0] % 2, y + int(height * fraction))
        return x, y, 300, height

    def marked(band):
        return Screen(context.session).count(SELECTION_BLUE, band, tolerance=40) > 60

    def news_band():
        x, y, _, height = screen_box(news)
        return x, y, 300, height

    def refused_on(node, fraction):
        """Over a line where the drop lands (News' lower half), drawn; then
        over the node: once News is no longer marked, that same move has
        been drawn, and the node shows no place."""
        wait_until(lambda: marked(over(news, 0.8)), "the place after News drawn")
        band = over(node, fraction)
        wait_until(lambda: not marked(news_band()), "the mark on News gone")
        return not marked(band)

    outline = A.find(manager, None, "Shortcuts")
    names = [n.name for n in A.find_all(outline, "list item")]
    try:
        assert refused_on(maps, 0.2), "a place drawn above Maps, inside the group dragged"
        assert refused_on(maps, 0.8), "a place drawn below Maps, inside the group dragged"
    finally:
        A.xdotool("mouseup", 1)
    wait_until(lambda: not dragging(), "the drag to end")
    assert [n.name for n in A.find_all(outline, "list item")] == names, "the refused drop moved a line"
    assert app.read_json(library) == before


def an_export_that_cannot_be_written_names_the_bar_and_the_file(context):
    """Export Bar… into a folder that cannot be written (read-only, as a
    read-only disk is): the alert names the bar, the file and its folder,
    and why, not only the system's words."""
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[link("Docs")]))
    shelf = os.path.join(app.home, "Shelf")
    os.makedirs(shelf)
    if not steps.read_only(context, shelf):
        print("   skipped: this user cannot mount a folder read-only")
        return
    root, manager = steps.open_manager(app)
    A.click(sidebar_label(manager, "Work"), button=3)
    A.click_in_menu(A.find(manager, "menu item", "Export Bar…"))
    choose_in_gtk_save_dialog(root, "Export", os.path.join(shelf, "Trip plan"))
    alert, _ = steps.question_window(root, "\u201cWork\u201d could not be exported.")
    A.find(alert, "label", "The file \u201cTrip plan.vellquin\u201d couldn\u2019t be saved in \u201c%s\u201d because "
                           "that folder can\u2019t be written." % shelf)


def the_first_launch_into_a_large_library_opens_on_the_showing_bar(context):
    """A home whose bar is over a megabyte (read off the main loop), the
    program started by `vellquin vellquin:`: the Manager opens on the
    showing bar, as it does over a small one, once the library is read."""
    pages = [link("Page %d" % n, n < 3) for n in range(6000)]
    for page in pages:
        page["target"]["url"] += "x" * 120
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=pages), arguments=["vellquin:"])
    root = A.app_root(app.process.pid)
    manager = A.window(root, "Work", timeout=60)
    A.find(manager, "list item", "Page 0", timeout=60)
    assert not A.find_all(manager, "label", "Nothing selected")


FOLDER_APP = """[Desktop Entry]
Type=Application
Name=Quill Folders
Exec=true %U
MimeType=inode/directory;
"""


def the_files_or_folder_question_names_the_app_folders_open_in(context):
    """Add › A File or a Folder…: the question says a folder opens in the
    app the desktop opens folders with, by its name."""
    home = os.path.join(context.session.root, "home-folders")
    applications = os.path.join(home, "data", "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "quill-folders.desktop"), "w") as f:
        f.write(FOLDER_APP)
    os.makedirs(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ninode/directory=quill-folders.desktop\n")
    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar())
    root, manager = steps.open_manager(app)
    A.click(A.find(manager, "button", "Add"))
    A.click_in_menu(A.find(manager, "menu item", "A File or a Folder…"))
    question, showing = steps.question_window(root, "Add files or a folder?")
    A.find(question, "label", "A folder opens in Quill Folders, or in the app you choose for it.")
    A.activate_window(A.x_window_for(question))
    A.keys("Escape")
    A.gone(showing, "the question")


def a_notice_shows_no_caret(context):
    """Assistants on, and their socket's folder taken by a file: the
    Manager says so in a notice, which takes the keyboard to be read and
    shows no text caret before its first letter."""
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=context.session.root)
    with open(os.path.join(runtime, "vellquin"), "w") as f:
        f.write("not a folder\n")
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar(shortcuts=[link("Docs")]),
                      extra_env={"XDG_RUNTIME_DIR": runtime})
    _, manager = steps.open_manager(app)
    notice = wait_until(lambda: next((n for n in A.find_all(manager, "label")
                                      if (n.name or "").startswith("Assistants can")), None), "the notice")
    wait_until(lambda: A.is_focused(notice), "the notice to take the keyboard")
    x, y, width, height = screen_box(notice)
    screen = Screen(context.session)
    ground = screen.pixel(x + width - 2, y + height - 2)

    def inked(px, py):
        return sum(abs(a - b) for a, b in zip(screen.pixel(px, py), ground)) > 120
    # A caret is a line the height of the text's line at its start, down
    # into the descenders, where the notice's first letter, a capital, is
    # not.
    line = 17
    low = [(px, py) for px in range(x - 1, x + 2) for py in range(y + line * 3 // 4, y + line) if inked(px, py)]
    assert not low, "a caret drawn at the notice's start: %s" % low[:5]


if __name__ == "__main__":
    run([every_tray_icon_reads_on_a_light_and_a_dark_panel,
         the_apps_own_icon_stays_on_screen_beside_a_long_bar,
         a_long_name_and_the_warning_end_at_the_open_editors_edge,
         a_bar_longer_than_the_panel_shows_its_first_icons_and_counts_the_rest,
         a_group_dragged_onto_its_own_member_draws_no_place_and_moves_nothing,
         an_export_that_cannot_be_written_names_the_bar_and_the_file,
         the_first_launch_into_a_large_library_opens_on_the_showing_bar,
         the_files_or_folder_question_names_the_app_folders_open_in,
         a_notice_shows_no_caret], panel=True)
