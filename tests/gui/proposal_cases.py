"""An assistant's proposal, sent through vellquin-mcp as an assistant sends
it, reviewed on the review screen and decided with its own buttons; a
document opened with the program. The desktop has a tray, so the Manager
shows only when something asks for it."""

import json
import os
import subprocess

import atspi as A
import mcp
import steps
from harness import run
from session import DEFAULT_TIMEOUT, wait_until

def link(name):
    return {"name": name, "target": {"kind": "url", "url": "https://%s.example/" % name.lower()}}


def review_screen(root, title):
    """The Manager, raised with the proposal's review on it."""
    window = A.window(root, None)
    A.find(window, "label", title)
    return window


def open_document(app, names):
    """A document adding links of these names to the showing bar, handed to
    the running program as the file manager's Open With does."""
    path = os.path.join(app.home, "small.vellquin")
    with open(path, "w") as f:
        json.dump({"formatVersion": 1, "source": "A colleague",
                   "bars": [{"destination": {"kind": "active"}, "shortcuts": [link(n) for n in names]}]}, f)
    subprocess.run([app.program, path], env=app.env, check=True, timeout=DEFAULT_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def shows_review(root, apply):
    """The Manager titled "Review", the proposal's Apply button on its page."""
    window = A.window(root, "Review")
    A.find(window, "button", apply)
    return window


def the_review_shows_for_the_first_proposal_and_every_later_one(context):
    # Never shown: the first thing the Manager shows is the document's review.
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    open_document(app, ["Docs"])
    root = A.app_root(app.process.pid)
    window = shows_review(root, "Add 1")
    A.activate_window(A.x_window_for(window))
    # It has the keyboard: Escape cancels it.
    A.keys("Escape")
    wait_until(lambda: not A.find_all(window, "button", "Add 1"), "the review cancelled with Escape")

    # Showing another page: the bar, picked in the sidebar.
    A.click(A.find(A.find(window, None, "Sidebar"), "list item", "Work, showing"))
    window = A.window(root, "Work")
    open_document(app, ["Wiki", "Blog"])
    window = shows_review(root, "Add 2")
    A.click(A.find(window, "button", "Cancel"))
    wait_until(lambda: not A.find_all(window, "button", "Add 2"), "the review cancelled")

    # Hidden, closed as the window manager's close button does.
    A.click(A.find(A.find(window, None, "Sidebar"), "list item", "Work, showing"))
    window = A.window(root, "Work")
    A.activate_window(A.x_window_for(window))
    A.keys("alt+F4")
    wait_until(lambda: not A.has_window(root, "Work", visible_only=True), "the Manager hidden")
    open_document(app, ["News"])
    shows_review(root, "Add 1")

    # A second start, and an assistant's proposal over the socket first.
    app.quit()
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    assistant = mcp.Assistant(context.mcp, app.env)
    try:
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("Mail")]})
        # With a tray and no window shown the program is not yet among the
        # accessible applications.
        root = A.app_root(app.process.pid)
        window = shows_review(root, "Add 1")
        A.activate_window(A.x_window_for(window))
        # It has the keyboard as a document's review does: Escape declines it.
        A.keys("Escape")
        answer = assistant.answer(call)
        assert '"status" : "declined"' in answer["content"][0]["text"], answer

        # Another while the Manager shows the bar: the same.
        window = A.window(root, "Work")
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("Maps")]})
        window = shows_review(root, "Add 1")
        A.activate_window(A.x_window_for(window))
        A.keys("Escape")
        answer = assistant.answer(call)
        assert '"status" : "declined"' in answer["content"][0]["text"], answer

        # And one declined with its button.
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("News")]})
        window = shows_review(root, "Add 1")
        A.click(A.find(window, "button", "Cancel"))
        answer = assistant.answer(call)
        assert '"status" : "declined"' in answer["content"][0]["text"], answer
    finally:
        assistant.close()


def only_the_checked_changes_land(context):
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    assistant = mcp.Assistant(context.mcp, app.env)
    try:
        # Three links proposed; the person unchecks Wiki and applies.
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("Docs"), link("Wiki"), link("Blog")]})
        root = A.app_root(app.process.pid)
        review = review_screen(root, "Add 3 shortcuts")
        A.activate_window(A.x_window_for(review))
        wiki = A.find(review, "check box", "Wiki")
        assert A.is_checked(wiki)
        A.click(wiki)
        wait_until(lambda: not A.is_checked(A.find(review, "check box", "Wiki")), "Wiki unchecked")
        A.click(A.find(review, "button", "Add 2"))
        answer = assistant.answer(call)
        assert '"status" : "applied"' in answer["content"][0]["text"], answer
        assert '"Wiki"' in answer["content"][0]["text"].split('"leftOut"')[1].split("]")[0], answer

        def landed(document):
            return sorted(s["name"] for s in document.get("shortcuts", [])) == ["Blog", "Docs"]
        app.wait_for_file(app.support + "/library.json", landed, "Docs and Blog, not Wiki")

        # A renaming declined with Cancel changes nothing.
        call = assistant.call_tool("rename_bar", {"bar": "Work", "name": "Office"})
        review = review_screen(root, "Rename the bar “Work” to “Office”")
        A.click(A.find(review, "button", "Cancel"))
        answer = assistant.answer(call)
        assert '"status" : "declined"' in answer["content"][0]["text"], answer
        assert [bar["name"] for bar in app.read_json(app.library_path())["bars"]] == ["Work"]

        # With the keyboard alone: Tab to a change, Space unchecks it, Tab
        # to the button that applies the rest and Return.
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("News"), link("Mail")]})
        review = review_screen(root, "Add 2 shortcuts")
        A.activate_window(A.x_window_for(review))
        mail = steps.tab_to(review, "check box", "Mail")
        A.keys("space")
        wait_until(lambda: not A.is_checked(mail), "Mail unchecked")
        steps.tab_to(review, "button", "Add 1")
        A.keys("Return")
        answer = assistant.answer(call)
        assert '"status" : "applied"' in answer["content"][0]["text"], answer
        app.wait_for_file(app.support + "/library.json",
                          lambda d: sorted(s["name"] for s in d.get("shortcuts", [])) == ["Blog", "Docs", "News"],
                          "News, not Mail")
    finally:
        assistant.close()


def an_applied_document_returns_the_window_to_the_bar_it_filled(context):
    """A document opened with the program and applied with its own button:
    the window goes back to the bar that took it, showing what it added,
    never to an empty "Nothing to review"."""
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    open_document(app, ["Docs"])
    root = A.app_root(app.process.pid)
    window = shows_review(root, "Add 1")
    A.click(A.find(window, "button", "Add 1"))
    app.wait_for_file(app.support + "/library.json",
                      lambda d: [s.get("name") for s in d.get("shortcuts", [])] == ["Docs"], "Docs")
    window = A.window(root, "Work")
    A.find(A.find(window, None, "Shortcuts"), "list item", "Docs")
    assert not A.find_all(window, "label", "Nothing to review")

    # By keys: Return applies from the line the review opens on, and the
    # keyboard lands on the line added, which says what was done.
    open_document(app, ["Wiki"])
    window = shows_review(root, "Add 1")
    A.activate_window(A.x_window_for(window))
    wait_until(lambda: A.focused(window) is not None, "the review holding the keyboard")
    A.keys("Return")
    app.wait_for_file(app.support + "/library.json",
                      lambda d: [s.get("name") for s in d.get("shortcuts", [])] == ["Docs", "Wiki"], "Docs and Wiki")
    window = A.window(root, "Work")
    wiki = steps.wait_for_focus(window, "list item", "Wiki", "the keyboard on the line added")
    assert wiki.description.startswith("1 added."), wiki.description
    # Escape declines, and the keyboard lands back on the bar saying so.
    open_document(app, ["Blog"])
    window = shows_review(root, "Add 1")
    A.activate_window(A.x_window_for(window))
    wait_until(lambda: A.focused(window) is not None, "the review holding the keyboard")
    A.keys("Escape")
    window = A.window(root, "Work")
    line = wait_until(lambda: (lambda f: f if f is not None and A.role_name(f) == "list item" else None)(A.focused(window)),
                      "the keyboard back on a line of the bar")
    assert line.description.startswith("Declined; nothing changed."), line.description


def a_change_a_read_only_folder_refuses_is_answered_not_saved(context):
    """The support folder made read-only under the running program: an
    assistant's shortcut the person applies is answered "not saved" in the
    store's words, never "applied"; it stays on the bar, the Manager says
    so with Try Again, and once the folder can be written again Try Again
    writes it and a restart keeps it."""
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    # The accounts' file the program writes as it starts, before the folder
    # turns: else its refusal's notice may move the review under the click.
    app.wait_for_file(app.support + "/sessions.json", lambda d: "sessions" in d, "the accounts written")
    if not steps.read_only(context, app.support):
        print("   skipped: this user cannot mount")
        return
    assistant = mcp.Assistant(context.mcp, app.env)
    try:
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("Docs")]})
        root = A.app_root(app.process.pid)
        window = shows_review(root, "Add 1")
        A.click(A.find(window, "button", "Add 1"))
        text = assistant.answer(call)["content"][0]["text"]
        assert '"status" : "not saved"' in text, text
        assert ("Not saved: The file \u201clibrary.json\u201d couldn\u2019t be saved because its folder "
                "can\u2019t be written.") in json.loads(text)["message"], text
        window = A.window(root, "Work")
        A.find(A.find(window, None, "Shortcuts"), "list item", "Docs")
        try_again = A.find(window, "button", "Try Again")
        assert [s.get("name") for s in app.read_json(app.support + "/library.json")["shortcuts"]] == []

        steps.unmount(app.support)
        A.click(try_again)
        app.wait_for_file(app.support + "/library.json",
                          lambda d: [s.get("name") for s in d.get("shortcuts", [])] == ["Docs"], "Docs")
        wait_until(lambda: not A.find_all(window, "button", "Try Again"), "the notice gone")
    finally:
        assistant.close()
    app.restart()
    assert [s.get("name") for s in app.read_json(app.support + "/library.json")["shortcuts"]] == ["Docs"]


if __name__ == "__main__":
    run([the_review_shows_for_the_first_proposal_and_every_later_one, only_the_checked_changes_land,
         an_applied_document_returns_the_window_to_the_bar_it_filled,
         a_change_a_read_only_folder_refuses_is_answered_not_saved], panel=True)
