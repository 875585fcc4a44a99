"""A web shortcut opened from the tray: its panel paints the page from a
loopback server, its more menu, its tabs and its back menu behave as a
person expects."""

import os
import signal
import subprocess
import time

import atspi as A
import steps
from harness import CASE_DEADLINE, run
from loopback import AD, LINK_SPOTS, ORANGE, OWN_PICTURE, LoopbackServer
from session import Failure, Screen, wait_until

MAGENTA = (255, 0, 255)
GREEN = (0, 255, 0)


def open_panel(context, path="", colour=MAGENTA):
    """The program with one web shortcut (the loopback page at path, magenta
    unless told); its tray icon clicked. Answers the program, its panel
    window and the panel's place on screen once its page shows there."""
    server = LoopbackServer()
    context.cleanups.append(server.close)
    shortcut = {"id": "00000000-0000-4000-8000-000000000010", "name": "Magenta", "isInMenuBar": True,
                "target": {"kind": "url", "url": server.url + path, "openMode": "popover"}}
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[shortcut]))
    wait_until(lambda: "Magenta" in steps.tray_titles(), "the shortcut's item in the tray")
    x, y = steps.shortcut_icon_in_tray(context.session)
    A.click_at(x, y)
    root = A.app_root(app.process.pid)
    panel = A.window(root, None)
    context.panel_window = A.x_window_for(panel)
    box = page_shown(context, colour, "the page's colour on screen")
    return app, root, panel, box, (x, y)


def painted(session, box, colour, share=0.5):
    """Whether most of the panel below its chrome is the colour."""
    x, y, width, height = box
    area = (x, y + 80, width, height - 80)
    return Screen(session).count(colour, area) > share * area[2] * area[3]


def page_shown(context, colour, what):
    """Waits until the panel shows its page in the colour where its window
    is now, and answers that place: the window manager may map the panel at
    a place of its own before the program moves it under its icon."""
    def shown():
        box = A.x_geometry(context.panel_window)
        return painted(context.session, box, colour) and box
    return wait_until(shown, what, 30)


def panel_shown(x_window):
    out = subprocess.run(["xwininfo", "-id", x_window], capture_output=True, text=True)
    return "IsViewable" in out.stdout


def a_web_shortcut_clicked_in_the_tray_paints_its_page(context):
    _, _, _, box, (icon_x, _) = open_panel(context)
    x, y, width, height = box
    screen = Screen(context.session)
    # Under its icon and whole on the screen.
    assert x <= icon_x <= x + width, (box, icon_x)
    assert x >= 0 and x + width <= screen.width and y >= 0 and y + height <= screen.height, box


def escape_in_the_more_menu_closes_the_menu_only(context):
    _, _, panel, box, _ = open_panel(context)
    A.click(A.find(panel, "button", "More"))
    A.find(panel, "menu item", "Open in Your Browser")
    A.keys("Escape")
    wait_until(lambda: not A.find_all(panel, "menu item", "Open in Your Browser"), "the menu to close")
    # The panel is still there, still showing its page.
    assert panel_shown(context.panel_window), "Escape in the menu closed the panel"
    assert painted(context.session, box, MAGENTA), "the page is gone from the panel"


def open_a_second_tab(context):
    """The panel open on its page and, in a new tab, the page its link leads
    to. Answers the panel and its place on screen."""
    _, _, panel, box, _ = open_panel(context)
    # A right click on the page's link, and its menu's "Open Link in New Tab".
    x, y, _, _ = box
    A.click_at(x + 100, y + 80, button=3)
    steps.choose_in_menu(panel, "Open Link in New Tab")
    A.find(panel, "label", "Green")
    wait_until(lambda: painted(context.session, box, GREEN), "the new tab's green page", 30)
    return panel, box


def a_tabs_close_button_closes_its_tab(context):
    panel, box = open_a_second_tab(context)
    A.click(A.find(panel, "button", "Close Tab \u201cGreen\u201d"))
    wait_until(lambda: not A.find_all(panel, "label", "Green"), "the tab to close")
    wait_until(lambda: painted(context.session, box, MAGENTA), "the first page shown again")


def ctrl_w_closes_the_shown_tab_then_the_panel(context):
    panel, box = open_a_second_tab(context)
    A.keys("ctrl+w")
    wait_until(lambda: not A.find_all(panel, "label", "Green"), "Ctrl+W to close the tab")
    wait_until(lambda: painted(context.session, box, MAGENTA), "the first page shown again")
    assert panel_shown(context.panel_window), "Ctrl+W closed the panel with its tab"
    A.keys("ctrl+w")
    wait_until(lambda: not panel_shown(context.panel_window), "Ctrl+W to close the panel")


def the_back_menu_shown_again_longer_is_whole(context):
    _, _, panel, box, _ = open_panel(context, "walk/1")
    x, y, width, height = box
    address = A.find(panel, "text", "Address")

    def follow_to(step):
        # Each click at another spot: two at one spot in quick turn are a double click.
        A.click_at(x + width // 4 + 20 * step, y + height // 2)
        wait_until(lambda: A.text_of(address).endswith("/walk/%d" % step), "the address of step %d" % step, 30)
        # Its colour on screen: a click before the page shows falls on no link.
        wait_until(lambda: painted(context.session, box, MAGENTA if step % 2 else GREEN),
                   "the page of step %d on screen" % step, 30)

    def back_menu():
        A.click(A.find(panel, "button", "Back"), button=3)
        return A.find(panel, "menu item", "Step 1")

    # The back menu with two pages, closed; then with five: the menu takes
    # its new height, its last page inside it and taken by the pointer.
    follow_to(2)
    follow_to(3)
    back_menu()
    A.keys("Escape")
    A.gone(lambda: A.find_all(panel, "menu item", "Step 1"), "the back menu")
    for step in (4, 5, 6):
        follow_to(step)
    A.click_in_menu(back_menu(), "the back menu")
    wait_until(lambda: A.text_of(address).endswith("/walk/1"), "the first step again", 30)



def magenta_target(app):
    """The web shortcut's target as the library file holds it."""
    shortcuts = (app.read_json(app.support + "/library.json") or {}).get("shortcuts", [])
    return next((s["target"] for s in shortcuts if s.get("name") == "Magenta"), {})


def the_panel_writes_a_size_only_when_the_person_resizes_it(context):
    app, root, _, box, (icon_x, icon_y) = open_panel(context)
    # Opened and closed, never resized: the close writes the visit, and no size.
    A.keys("Escape")
    wait_until(lambda: not panel_shown(context.panel_window), "the panel to close")
    app.wait_for_file(app.support + "/library.json", lambda _: "lastVisitedURL" in magenta_target(app),
                      "the visit written on the close")
    assert "popoverSize" not in magenta_target(app), magenta_target(app)

    # Opened again, in a window of its own (GTK 4.8 does not tell a screen
    # reader of a window shown again), and its left edge dragged 100 points
    # outwards.
    A.click_at(icon_x, icon_y)
    context.panel_window = A.x_window_for(A.window(root, "Magenta"))
    wait_until(lambda: panel_shown(context.panel_window), "the panel to open again")
    x, y, width, height = page_shown(context, MAGENTA, "the page again")
    A.xdotool("mousemove", "--sync", x + 3, y + height // 2)
    A.xdotool("mousedown", 1)
    # The window manager takes the drag once the app has handled the press,
    # which a busy app does late; moves before that are lost. The button
    # stays down, as a person's does, and the pointer shifts a point to and
    # fro until the window follows it.
    nudge = [0]

    def following():
        nudge[0] = 1 - nudge[0]
        A.xdotool("mousemove", "--sync", x + 1 + nudge[0], y + height // 2)
        return A.x_geometry(context.panel_window)[2] != width
    wait_until(following, "the window manager to take the drag")
    A.xdotool("mousemove", "--sync", x - 47, y + height // 2)
    A.xdotool("mousemove", "--sync", x - 97, y + height // 2)
    A.xdotool("mouseup", 1)
    wait_until(lambda: A.x_geometry(context.panel_window)[2] == width + 100, "the panel 100 points wider")
    # Back over the page, as the pointer goes after a drag.
    A.xdotool("mousemove", "--sync", x + 50, y + height // 2)
    A.keys("Escape")
    wait_until(lambda: not panel_shown(context.panel_window), "the panel to close")
    app.wait_for_file(app.support + "/library.json", lambda _: "popoverSize" in magenta_target(app),
                      "the panel's size written on the close")
    size = magenta_target(app)["popoverSize"]
    assert (size["width"], size["height"]) == (width + 100, height), (size, width, height)


def a_links_new_window_opens_at_the_popup_size(context):
    server = LoopbackServer()
    context.cleanups.append(server.close)
    shortcut = {"id": "00000000-0000-4000-8000-000000000011", "name": "Magenta", "isInMenuBar": True,
                "target": {"kind": "url", "url": server.url, "openMode": "window", "newWindowLinks": "newWindow"}}
    app = context.app(settings=steps.SEEN, files=steps.one_bar(shortcuts=[shortcut]))
    wait_until(lambda: "Magenta" in steps.tray_titles(), "the shortcut's item in the tray")
    x, y = steps.shortcut_icon_in_tray(context.session)
    before = set(A.x_windows(app.process.pid))
    A.click_at(x, y)
    main = wait_until(lambda: set(A.x_windows(app.process.pid)) - before, "the shortcut's window")
    box = A.x_geometry(next(iter(main)))

    def page_top():
        screen = Screen(context.session)
        left, top, width, height = box
        return next((row for row in range(top, top + height) if screen.pixel(left + width // 2, row) == MAGENTA),
                    None)
    top = wait_until(page_top, "the page's magenta in the window", 30)
    # The link at the top of the page, whose target is a new window.
    shown = set(A.x_windows(app.process.pid))
    A.click_at(box[0] + 60, top + 40)
    popup = next(iter(wait_until(lambda: set(A.x_windows(app.process.pid)) - shown, "the popup's window")))
    _, _, width, height = A.x_geometry(popup)
    # The default popup size (520 x 680 inside its own header bar), not the
    # smallest a window may be (380 x 300).
    assert width >= 520 and height >= 680, (width, height)
    wait_until(lambda: painted(context.session, A.x_geometry(popup), GREEN), "the second page in the popup", 30)


def near(pixel, colour, tolerance=8):
    return all(abs(pixel[i] - colour[i]) <= tolerance for i in range(3))


def a_hundred_clicks_on_links_each_open_their_page(context):
    _, _, panel, box, _ = open_panel(context, "links/1")
    address = A.find(panel, "text", "Address")
    x, y, width, height = box
    screen = Screen(context.session)
    top = next(row for row in range(y, y + height) if near(screen.pixel(x + width // 2, row), MAGENTA))
    left = next(column for column in range(x, x + width) if near(screen.pixel(column, top + 5), MAGENTA))
    # Between the four links: the page's own colour, and no link.
    gap = (left + 180, top + 120)

    def shown(step, came_from):
        colour = MAGENTA if step % 2 else GREEN
        return lambda: (A.text_of(address).endswith("/links/%d?from=%d" % (step, came_from))
                        and near(Screen(context.session).pixel(*gap), colour))

    missed = []
    for step in range(1, 101):
        link = step % len(LINK_SPOTS)
        target = (left + LINK_SPOTS[link][0] + 70, top + LINK_SPOTS[link][1] + 40)
        # As a hand goes: from the gap onto the link (its address shows in
        # the corner), and the press at once; the next page awaited.
        A.move_pointer(*gap)
        A.move_pointer((gap[0] + target[0]) // 2, (gap[1] + target[1]) // 2)
        A.move_pointer(*target)
        A.xdotool("click", 1)
        try:
            wait_until(shown(step + 1, link), "the page after click %d" % step)
        except Failure:
            missed.append(step)
            A.xdotool("click", 1)
            wait_until(shown(step + 1, link), "the page after click %d, clicked again" % step, 30)
    assert not missed, "%d of 100 clicks on a link did nothing: %s" % (len(missed), missed)


def selected(node):
    return node.getState().contains(A.pyatspi.STATE_SELECTED)


def the_keyboard_alone_reaches_the_toolbar_and_walks_the_tabs(context):
    _, _, panel, box, _ = open_panel(context)
    address = A.find(panel, "text", "Address")
    site = A.text_of(address)

    def shows(colour, what):
        wait_until(lambda: painted(context.session, box, colour), what, 30)

    # A second tab, on the second page: Ctrl+T, then its address typed.
    A.keys("ctrl+t")
    wait_until(lambda: len(A.find_all(panel, "tab")) == 2, "a second tab")
    A.keys("ctrl+l")
    A.type_text(site + "second")
    A.keys("Return")
    shows(GREEN, "the second page in the new tab")
    green = A.find(panel, "tab", "Green")
    wait_until(lambda: selected(green), "the new tab read as selected")
    assert not selected(A.find(panel, "tab", "Magenta")), "two tabs read as selected"
    # Ctrl+Tab and Ctrl+Page Up or Down go round the tabs, either way.
    for key, colour in (("ctrl+Tab", MAGENTA), ("ctrl+Next", GREEN), ("ctrl+Prior", MAGENTA),
                        ("ctrl+shift+Tab", GREEN)):
        A.keys(key)
        shows(colour, "the tab after %s" % key)
    # Alt+Left and Alt+Right walk the tab's history.
    A.keys("alt+Left")
    shows(MAGENTA, "the tab's first page after Alt+Left")
    A.keys("alt+Right")
    shows(GREEN, "the tab's second page after Alt+Right")
    # Tab from the address reaches More, whose menu opens with Space.
    A.keys("ctrl+l")
    steps.tab_to(panel, "button", "More")
    A.keys("space")
    A.find(panel, "menu item", "Open in Your Browser")
    A.keys("Escape")
    A.gone(lambda: A.find_all(panel, "menu item", "Open in Your Browser"), "the more menu")
    # Back through the toolbar to the first tab, which Return shows.
    steps.tab_to(panel, "button", "Back", key="shift+Tab")
    steps.tab_to(panel, "tab", "Magenta", key="shift+Tab")
    A.keys("Return")
    shows(MAGENTA, "the first tab chosen with the keyboard")


def luminance(pixel):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in pixel)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    first, second = luminance(a), luminance(b)
    return (max(first, second) + 0.05) / (min(first, second) + 0.05)


def text_contrast(session, node):
    """The contrast of a text's ink with its ground, as drawn: the ground is
    the colour most of the text's box has, the ink the pixel that stands
    out from it most (a stroke's core, clear of its soft edges)."""
    x, y, _, _ = A.x_geometry(A.x_window_for(node))
    box = node.queryComponent().getExtents(A.pyatspi.WINDOW_COORDS)
    screen = Screen(session)
    pixels = [screen.pixel(px, py) for py in range(y + box.y, y + box.y + box.height)
              for px in range(x + box.x, x + box.x + box.width)]
    ground = max(set(pixels), key=pixels.count)
    return max(contrast(pixel, ground) for pixel in pixels), ground


def the_find_rows_words_read_on_a_page_of_its_own_colour(context):
    """An orange page that colours the bar orange: the find row's "Not
    found", and the address at rest, read at 4.5 to 1 or more."""
    _, _, panel, _, _ = open_panel(context, "orange", ORANGE)
    A.keys("ctrl+f")
    field = A.find(panel, "text", "Find on page")
    wait_until(lambda: A.is_focused(field) or A.find_all(field, "text"), "the find field to show")
    A.type_text("zebra")
    missed = A.find(panel, "label", "Not found")
    wait_until(lambda: text_contrast(context.session, missed)[0] > 1.2, "Not found drawn")
    ratio, ground = text_contrast(context.session, missed)
    assert ratio >= 4.5, "\"Not found\" at %.2f to 1 on %s" % (ratio, ground)
    ratio, ground = text_contrast(context.session, A.find(panel, "text", "Address"))
    assert ratio >= 4.5, "the address at %.2f to 1 on %s" % (ratio, ground)


def a_typed_local_address_shows_the_pages_address_once_it_loads(context):
    """"localhost:<port>/second" typed and Return: once the page shows, the
    field reads the page's own address, http:// and all, as for any other
    load."""
    _, _, panel, box, _ = open_panel(context)
    address = A.find(panel, "text", "Address")
    port = A.text_of(address).split(":")[2].split("/")[0]
    typed = "localhost:%s/second" % port
    A.keys("ctrl+l")
    A.type_text(typed)
    wait_until(lambda: A.text_of(address) == typed, "the address typed")
    A.keys("Return")
    wait_until(lambda: painted(context.session, box, GREEN), "the second page", 30)
    wait_until(lambda: A.text_of(address) == "http://%s" % typed,
               "the field to read the page's address, not %r" % A.text_of(address))


# The notice's Reload button.
RELOAD_BLUE = (0x35, 0x84, 0xE4)


def a_page_whose_process_is_killed_shows_its_notice_at_once(context):
    app, _, panel, box, _ = open_panel(context)
    x, y, width, height = box
    page = (x, y + 40, width, height - 40)
    # A page a person has moved on to.
    address = A.find(panel, "text", "Address")
    A.keys("ctrl+l")
    A.type_text(A.text_of(address) + "second")
    A.keys("Return")
    wait_until(lambda: painted(context.session, box, GREEN), "the second page", 30)
    ended = steps.web_processes(app.process.pid)
    assert ended, "no web process under the program"
    for pid in ended:
        os.kill(pid, signal.SIGKILL)
    # The new process's start is the loaded machine's to take (seen at 20 s
    # beside a busy run): only the case's own deadline bounds it. The view
    # is named by the notice's title once that process has loaded it.
    wait_until(lambda: A.find_all(panel, "filler", "Page stopped"), "the notice loaded in a new process",
               CASE_DEADLINE)
    # Then drawn, with no input and nothing laid out again meanwhile (it
    # stayed undrawn until something moved).
    wait_until(lambda: Screen(context.session).count(RELOAD_BLUE, page) > 500, "the notice's Reload on screen")
    A.find(panel, "text", "Address")
    # Its Reload brings the page back.
    screen = Screen(context.session)
    spots = [(px, py) for py in range(page[1], page[1] + page[3], 2) for px in range(page[0], page[0] + page[2], 2)
             if screen.pixel(px, py) == RELOAD_BLUE]
    A.click_at(sum(p[0] for p in spots) // len(spots), sum(p[1] for p in spots) // len(spots))
    wait_until(lambda: painted(context.session, box, GREEN), "the page again after Reload", 30)


def a_fresh_homes_first_page_waits_for_its_blocking_rules(context):
    """A fresh home has no compiled blocking rules: the program compiles
    them as it starts, and a page opened at once waits for them, so its ad
    never reaches the server. The icon clicked as soon as it shows opens
    the panel at once, and while the page waits it shows its address, its
    Stop button and why it waits; a child of the program compiles them,
    so the program answers the click meanwhile. A second start with the same home finds
    them compiled: it loads nothing of the browser until a page is asked
    for, and compiles nothing."""
    server, shortcut, home, store = steps.a_page_in_a_home_of_its_own(context, 10)

    def opened_at_once(run):
        # The runs share the home's log: this run's lines are those after its start.
        log_path = os.path.join(home, "app.log")
        since = 0
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as f:
                since = len(f.read())
        started = time.monotonic()
        app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar(shortcuts=[shortcut]))
        wait_until(lambda: "Magenta" in steps.tray_titles(), "the shortcut's item in the tray")
        # The moment the icon shows, as a person clicks it.
        A.click_at(*steps.shortcut_icon_in_tray(context.session))
        print("   %s start: clicked %.1f s after it began" % (run, time.monotonic() - started), flush=True)
        panel = A.window(A.app_root(app.process.pid), None)
        context.panel_window = A.x_window_for(panel)
        if run == "first":
            # The panel came while a child of the program compiled the rules:
            # the engine's parse of them never held the program's main loop.
            log = app.log()[since:]
            assert "compiling the blocking rules in process " in log, log[-3000:]
            assert "compiled blocking rules in " not in log, log[-3000:]
            # Its rules are compiling: the panel shows the page waiting, and
            # says why and how long the compile has worked, never a line that stays.
            A.find(panel, "label", lambda name: name.startswith(
                "Preparing content blocking\u2026\nCompiling the ad and tracker rules: "), 15)
            address = A.text_of(A.find(panel, "text", "Address"))
            assert address == shortcut["target"]["url"], address
            A.find(panel, "button", "Stop")
            # (The app's own title and icon fetches ask for the page itself.)
            assert OWN_PICTURE not in server.requests, server.requests
        # A compile under load takes half a minute.
        wait_until(lambda: OWN_PICTURE in server.requests, "the page's own picture (%s start)" % run, 120)
        page_shown(context, MAGENTA, "the page on screen (%s start)" % run)
        assert AD not in server.requests, "the %s start's page asked for its ad: %s" % (run, server.requests)
        return app, since

    app, since = opened_at_once("first")
    log = app.log()[since:]
    assert "compiling them now" in log, log[-3000:]
    assert "compiled blocking rules in " in log, log[-3000:]
    assert "compiling them here" not in log, log[-3000:]
    lists = {name: os.stat(os.path.join(store, name)).st_mtime_ns for name in os.listdir(store)
             if name.startswith("ContentRuleList-")}
    assert len(lists) == 1, os.listdir(store)
    app.quit()
    context.apps.remove(app)

    del server.server.requests[:]
    app, since = opened_at_once("second")
    log = app.log()[since:]
    for line in ("compiling them now", "compiled blocking rules in "):
        assert line not in log, "the second start logged %r:\n%s" % (line, log[-3000:])
    # The browser loaded for the page, after the start.
    assert log.index("Vellquin started") < log.index("loaded the browser"), log[-3000:]
    assert {name: os.stat(os.path.join(store, name)).st_mtime_ns for name in os.listdir(store)
            if name.startswith("ContentRuleList-")} == lists


def a_stopped_compiler_holds_the_first_page_only_for_a_while(context):
    """A fresh home's compile whose child is stopped (SIGSTOP) holds the
    first page only until the child has done no work for a while: the page
    says it waits on the compiler meanwhile, then the child is ended, the
    page loads as after a failed compile, and Settings says why."""
    server, shortcut, home, _ = steps.a_page_in_a_home_of_its_own(context, 11)
    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar(shortcuts=[shortcut]))
    started = "compiling the blocking rules in process "
    wait_until(lambda: started in app.log(), "the compile's child", 60)
    log = app.log()
    child = int(log[log.index(started) + len(started):].split()[0])
    os.kill(child, signal.SIGSTOP)
    context.cleanups.append(lambda: os.path.exists("/proc/%d" % child) and os.kill(child, signal.SIGKILL))

    wait_until(lambda: "Magenta" in steps.tray_titles(), "the shortcut's item in the tray")
    A.click_at(*steps.shortcut_icon_in_tray(context.session))
    panel = A.window(A.app_root(app.process.pid), None)
    context.panel_window = A.x_window_for(panel)
    A.find(panel, "button", "Stop")
    A.find(panel, "label", lambda name: name.startswith(
        "Preparing content blocking\u2026\nWaiting for the rules\u2019 compiler: "), 15)
    assert OWN_PICTURE not in server.requests, server.requests

    wait_until(lambda: OWN_PICTURE in server.requests, "the page loaded once the child was ended", 60)
    page_shown(context, MAGENTA, "the page on screen")
    assert AD in server.requests, "the page loaded with rules that never compiled: %s" % server.requests
    wait_until(lambda: not os.path.exists("/proc/%d" % child), "the stopped child ended")
    ended = "the compile did no work for 20 s and was stopped."
    assert ended in app.log(), app.log()[-3000:]

    _, manager = steps.open_manager(app)
    steps.open_page(manager, "Settings")
    A.find(manager, "label", "Ads are not being blocked: The blocking rules could not be compiled: " + ended +
           " They are compiled again at the next start.")


def a_read_only_rules_folder_is_named_in_settings(context):
    """A fresh home whose folder for the compiled rules is read-only (a
    read-only bind mount): the rules compile but cannot be stored, the page
    loads as after a failed compile, and Settings names the folder and the
    reason rather than the engine's "Unspecified error"."""
    server, shortcut, home, store = steps.a_page_in_a_home_of_its_own(context, 12)
    subprocess.run(["mount", "--bind", store, store], check=True)
    context.cleanups.append(lambda: subprocess.run(["umount", "--lazy", store], check=False))
    subprocess.run(["mount", "-o", "remount,bind,ro", store], check=True)

    app = context.app(home=home, settings=steps.SEEN, files=steps.one_bar(shortcuts=[shortcut]))
    wait_until(lambda: "Magenta" in steps.tray_titles(), "the shortcut's item in the tray")
    A.click_at(*steps.shortcut_icon_in_tray(context.session))
    panel = A.window(A.app_root(app.process.pid), None)
    context.panel_window = A.x_window_for(panel)
    # A compile under load takes half a minute, and more.
    wait_until(lambda: OWN_PICTURE in server.requests, "the page loaded after the rules failed to be kept", 180)
    page_shown(context, MAGENTA, "the page on screen")
    assert AD in server.requests, "the page loaded with rules that were never kept: %s" % server.requests
    assert os.listdir(store) == [], os.listdir(store)

    _, manager = steps.open_manager(app)
    steps.open_page(manager, "Settings")
    A.find(manager, "label", "Ads are not being blocked: The blocking rules could not be stored: the folder \u201c" +
           store + "\u201d cannot be written to (Read-only file system). They are compiled again at the next start.")


if __name__ == "__main__":
    run([a_web_shortcut_clicked_in_the_tray_paints_its_page, escape_in_the_more_menu_closes_the_menu_only,
         a_tabs_close_button_closes_its_tab, ctrl_w_closes_the_shown_tab_then_the_panel,
         the_panel_writes_a_size_only_when_the_person_resizes_it, a_links_new_window_opens_at_the_popup_size,
         the_back_menu_shown_again_longer_is_whole, the_keyboard_alone_reaches_the_toolbar_and_walks_the_tabs,
         a_page_whose_process_is_killed_shows_its_notice_at_once, a_hundred_clicks_on_links_each_open_their_page,
         a_fresh_homes_first_page_waits_for_its_blocking_rules, a_stopped_compiler_holds_the_first_page_only_for_a_while,
         a_read_only_rules_folder_is_named_in_settings, the_find_rows_words_read_on_a_page_of_its_own_colour,
         a_typed_local_address_shows_the_pages_address_once_it_loads],
        panel=True)
