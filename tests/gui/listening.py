"""What a screen reader relies on in a window, checked the way Orca reads
it: the window shown and active, nothing read by a toolkit type (a box
that only holds others neither), every control named, said once and apart
from its neighbours, a role that says what it does, a
description where a page has a heading, a toggle's state, which one of a
group of choices is chosen, and Tab walking the same controls forward and
back.

`heard_faults(window, ...)` answers the faults as lines, so a case can
gather them over several windows and pages and fail once with all of them.
"""

import re

import pyatspi

import atspi as A
import steps
from session import Failure, wait_until

# A name GTK 4.8 falls back to for an unnamed object: its type's name,
# gtkmm's wrapper type or one of the program's own types.
TYPE_NAME = re.compile(r"^(gtkmm__)?(CustomObject_)?(Gtk|Gdk|Adw|WebKit|Vellquin)[A-Z]\w*$")

# Roles whose objects a screen reader passes over (a divider or a scrolled
# area may take the keyboard to move it): a name there is never read.
LAYOUT = {pyatspi.ROLE_FILLER, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SEPARATOR,
          pyatspi.ROLE_REDUNDANT_OBJECT, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_SPLIT_PANE}

# What a control that takes the keyboard may be: never a plain container or
# a picture (a text the person may select takes it, read as its words).
NOT_A_CONTROL = {pyatspi.ROLE_PANEL, pyatspi.ROLE_IMAGE}

# Controls whose insides are the toolkit's, read as the control.
WHOLE = {pyatspi.ROLE_COMBO_BOX}

# Controls a screen reader says on its way to the focus inside them: one
# of the same name that takes the keyboard in there is heard as a second
# control ("combo box", then "push button", by the same name).
SAID_AROUND = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
               pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_LINK}

# A control's neighbours: the controls in the same list, table or menu (a
# list's rows are read one after another), else in the same window.
GROUPS = {pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
          pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB_LIST}


def is_type_name(name):
    return bool(name) and bool(TYPE_NAME.match(name))


def states_of(node):
    try:
        return node.getState()
    except Exception:
        return None


def said_twice(node, name, window, what):
    """A control heard with its name twice: explained by its own name
    ("Add push button. Add."), or inside a panel of its name, which a
    screen reader says as the focus enters it ("Shortcuts panel.
    Shortcuts."). Orca passes over fillers, scroll panes and a panel whose
    one child bears its name."""
    faults = []
    try:
        if (node.description or "").strip() == name.strip():
            faults.append("%s: %s is explained by its own name" % (what, steps.describe(node)))
        # With no description, a screen reader reads the parts it is
        # described by (a menu button's own button by the menu button).
        elif not (node.description or "").strip():
            for relation in node.getRelationSet():
                if relation.getRelationType() != pyatspi.RELATION_DESCRIBED_BY:
                    continue
                said = " ".join((relation.getTarget(i).name or "") for i in range(relation.getNTargets()))
                if said.strip() == name.strip():
                    faults.append("%s: %s is explained by a part of its own name" % (what, steps.describe(node)))
        up = node.parent
        while up is not None and up != window:
            if up.getRole() == pyatspi.ROLE_PANEL and up.name == name and not (
                    up.childCount == 1 and up[0] is not None and up[0].name == up.name):
                faults.append("%s: %s is inside a panel of its name, heard twice" % (what, steps.describe(node)))
            up = up.parent
    except Exception:
        pass  # gone while read
    return faults


def group_of(node, window):
    current = node.parent
    while current is not None and current != window:
        try:
            if current.getRole() in GROUPS:
                return current
        except Exception:
            return window
        current = current.parent
    return window


def window_faults(window, what):
    """The window is a window, shown and active while it has the keyboard:
    a screen reader follows no other."""
    faults = []
    if not A.matches(window, "frame", None):
        faults.append("%s reads as %s, not a window" % (what, steps.describe(window)))
    states = states_of(window)
    for state, said in ((pyatspi.STATE_SHOWING, "showing"), (pyatspi.STATE_ACTIVE, "active")):
        if states is None or not states.contains(state):
            faults.append("%s is not %s" % (what, said))
    return faults


def tree_faults(window, what):
    """Names, roles and neighbours of everything shown in the window."""
    faults = []
    groups = {}
    for node in A.walk(window):
        try:
            name = node.name or ""
            role = node.getRole()
            inside = False
            around = None
            up = node.parent
            while up is not None and up != window:
                up_role = up.getRole()
                inside = inside or up_role in WHOLE
                # A control of the same name around it (a menu button's own
                # button), or a picker's insides; a popup a control opens is
                # read apart from it, under its own names.
                if around is None and ((up_role in SAID_AROUND and up.name == name) or up_role in WHOLE):
                    around = up
                up = up.parent
        except Exception:
            continue  # gone while read
        states = states_of(node)
        if states is None:
            continue
        focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        if focusable and around is not None:
            faults.append("%s: %s takes the keyboard inside %s: heard as two controls" % (
                what, steps.describe(node), steps.describe(around)))
        # The review keys read every object, focused or not, a part inside
        # a control and a box that only holds others too.
        if is_type_name(name):
            faults.append("%s: %s is read by its type" % (what, steps.describe(node)))
        # A scrolled area takes the keyboard where nothing in it does, and
        # is then read by its name.
        if focusable and role == pyatspi.ROLE_SCROLL_PANE and not name.strip():
            faults.append("%s: a scroll pane takes the keyboard without a name" % what)
        if focusable and name.strip():
            faults += said_twice(node, name, window, what)
        if inside or role in LAYOUT:
            continue
        if not focusable:
            continue
        if not name.strip():
            faults.append("%s: a %s takes the keyboard without a name" % (what, A.role_name(node)))
        if role in NOT_A_CONTROL:
            faults.append("%s: %s takes the keyboard but reads as no control" % (what, steps.describe(node)))
        groups.setdefault(group_of(node, window), []).append(node)
    for members in groups.values():
        seen = {}
        for node in members:
            key = (node.name or "").strip()
            if key and key in seen:
                faults.append("%s: two controls side by side both read %r (%s, %s)" % (
                    what, key, A.role_name(seen[key]), A.role_name(node)))
            seen.setdefault(key, node)
    return faults


def choice_faults(window, what):
    """Each group of controls that pick one of several (radio buttons side
    by side, a strip of tabs) says which one is chosen: exactly one of it
    is checked, or selected."""
    faults = []
    groups = {}
    for node in A.walk(window):
        try:
            role = node.getRole()
            if role in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB):
                groups.setdefault((node.parent, role), []).append(node)
        except Exception:
            continue  # gone while read
    for (parent, role), members in groups.items():
        state = pyatspi.STATE_CHECKED if role == pyatspi.ROLE_RADIO_BUTTON else pyatspi.STATE_SELECTED
        chosen = [node.name for node in members if (states_of(node) or []) and states_of(node).contains(state)]
        if len(chosen) != 1:
            faults.append("%s: of %s (in %r), %s say they are chosen" % (
                what, [node.name for node in members], getattr(parent, "name", ""), chosen or "none"))
    return faults


# What opens a popup of choices: a picker, read as a combo box, or one read
# as a button holding its own button of the same name (which tree_faults
# finds heard twice).
def is_picker(node):
    try:
        role = node.getRole()
        if role == pyatspi.ROLE_COMBO_BOX:
            return True
        return role == pyatspi.ROLE_PUSH_BUTTON and any(
            child is not None and child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name == node.name
            for child in node)
    except Exception:
        return False


def popup_faults(window, opener, what):
    """Opens what the control opens (a picker's list, a menu, a popover)
    with a click, reads its insides as the window's (a drop-down's list too,
    which the window's walk reads as the drop-down), and closes it with
    Escape."""
    # A picker's popup hangs from the layout around it, named as it is.
    holder = opener
    try:
        if opener.parent.getRole() == pyatspi.ROLE_FILLER and opener.parent.name == opener.name:
            holder = opener.parent
    except Exception:
        pass

    def shown():
        return len(list(A.walk(holder)))
    before = shown()
    A.click(opener)
    try:
        wait_until(lambda: shown() > before, "%s to open" % what)
    except Failure:
        return ["%s: %s opens nothing a screen reader sees" % (what, steps.describe(opener))]
    faults = tree_faults(holder, what)
    A.keys("Escape")
    wait_until(lambda: shown() <= before, "%s to close" % what)
    return faults


def described_faults(node, words, what):
    """The node (a page, a window, a control) carries words in its
    description, so they are read as it shows."""
    try:
        description = node.description or ""
    except Exception:
        description = ""
    missing = [w for w in words if w not in description]
    return ["%s is not explained by %s (its description: %r)" % (what, missing, description)] if missing else []


def toggle_faults(node, what):
    """A control that toggles is read as one, with its state."""
    faults = []
    if node.getRole() not in (pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
                              getattr(pyatspi, "ROLE_SWITCH", pyatspi.ROLE_TOGGLE_BUTTON)):
        faults.append("%s reads as %s, not a toggle" % (what, steps.describe(node)))
    return faults


def stop_of(node):
    return (A.role_name(node), node.name) if node is not None else None


def reachable_controls(window):
    """The shown controls of window that can take the keyboard."""
    def reachable(node):
        try:
            states = node.getState()
            return states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SENSITIVE)
        except Exception:
            return False
    return [node for node in A.walk(window) if reachable(node)]


def tab_walk(window, key, limit=80):
    """Presses key from where the focus is until it comes back there (or
    leaves the window's controls for good); answers each stop in order.
    A window whose one control takes the keyboard is a walk of that stop
    alone, read from the tree: the key keeps the focus there, and no
    silence tells that from a focus slow to move."""
    start = A.focused(window)
    stops = [stop_of(start)]
    if start is not None and [stop_of(node) for node in reachable_controls(window)] == stops:
        return stops
    now = start
    for _ in range(limit):
        A.keys(key)
        wait_until(lambda: stop_of(A.focused(window)) != stop_of(now), "the focus to move with %s" % key)
        now = A.focused(window)
        if stop_of(now) == stops[0]:
            return stops
        stops.append(stop_of(now))
    raise Failure("%s never came back to %s: %s" % (key, stops[0], stops))


def tab_faults(window, what, must_reach=()):
    """Tab and Shift+Tab each reach every control once, the same set, the
    one the reverse of the other; must_reach are among them."""
    forward = tab_walk(window, "Tab")
    backward = tab_walk(window, "shift+Tab")
    faults = []
    if set(forward) != set(backward):
        faults.append("%s: Tab reaches %s but not Shift+Tab; Shift+Tab %s but not Tab" % (
            what, sorted(set(forward) - set(backward), key=str), sorted(set(backward) - set(forward), key=str)))
    elif forward[1:] != list(reversed(backward[1:])):
        faults.append("%s: Shift+Tab goes %s, not Tab's order %s backwards" % (what, backward, forward))
    for wanted in must_reach:
        if not any(stop and stop[1] == wanted for stop in forward):
            faults.append("%s: Tab never reaches %r (it stops at %s)" % (what, wanted, forward))
    return faults


def heard_faults(window, what, must_reach=None):
    """Everything above for one window as it shows now; with must_reach
    (a list, maybe empty), the Tab walk too."""
    faults = window_faults(window, what) + tree_faults(window, what) + choice_faults(window, what)
    if must_reach is not None:
        faults += tab_faults(window, what, must_reach)
    return faults
